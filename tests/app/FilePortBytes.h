// Helpers of the function-test, ticket and page suites: what a sequence of calls writes to a
// file port, and the message boxes shown meanwhile (recorded, never modal).
#ifndef VK_TESTS_APP_FILEPORTBYTES_H
#define VK_TESTS_APP_FILEPORTBYTES_H

#include <QByteArray>
#include <QFile>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include "TestDialogs.h"
#include "vkprinter.h"

struct RecordedBox {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QString detail;  // the reason under the text, if any
};

// Records every box shown through it while alive: it is in scope for the printer functions
// called directly, and a Widget given presenter() shows its boxes there too.
class BoxRecorder {
public:
    BoxRecorder()
    {
        boxes().clear();
        dialogs_->onMessage = record;
    }
    std::shared_ptr<TestDialogs> presenter() const { return dialogs_.presenter(); }
    static std::vector<RecordedBox>& boxes()
    {
        static std::vector<RecordedBox> shown;
        return shown;
    }
    // The texts of the boxes shown, joined by "|".
    static std::string texts()
    {
        std::string joined;
        for (const RecordedBox& box : boxes())
            joined += (joined.empty() ? "" : "|") + box.text.toStdString();
        return joined;
    }

private:
    static void record(QMessageBox::Icon icon, const QString& title, const QString& text,
                       const QString& detail)
    {
        boxes().push_back({icon, title, text, detail});
    }
    ScopedTestDialogs dialogs_;
};

inline QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Runs calls on a fresh file port and returns every byte it wrote.
inline QByteArray bytesOf(const std::function<void(PrinterHandle*)>& calls)
{
    static int serial = 0;
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QString("calls%1.bin").arg(++serial)).toLocal8Bit();
    PrinterHandle* handle = Port_OpenFile(path.constData());
    if (!handle)
        return QByteArray("<no file port>");
    calls(handle);
    Port_Close(handle);
    return readWholeFile(QString::fromLocal8Bit(path));
}

inline std::string hexOf(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

inline const char16_t* u16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

#endif
