// page-screenshots <output folder>: saves the PrinterTest window in English before a port is
// open (start.png), after a failed open (open-failed.png), each page of its test panel with a
// file port open (<tab object name>.png), a long job in progress on a printer that stopped
// reading (job-progress.png), and the start state and Normal page in Chinese (*-zh_CN.png).
// Drives the window only through its own controls, so the pictures show what an operator sees.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <chrono>
#include <cstdio>
#include <memory>

#include "BuiltInResources.h"
#include "DialogPresenter.h"
#include "VirtualPrinter.h"
#include "Widget.h"

namespace {

// A modal box would wait for a click that never comes under Xvfb; remember it and fail instead.
QString boxShown;

void recordBox(QMessageBox::Icon, const QString& title, const QString& text, const QString&)
{
    if (boxShown.isEmpty()) boxShown = title + ": " + text;
}

// The "Bin File" test asks for its file; this answers.
QString binFile;
QString answerFileDialog(DialogPresenter::FileMode, QWidget*, const QString&, const QString&,
                         const QString&)
{
    return binFile;
}

// Given to the windows: no dialog ever waits for a click.
class StandInDialogs : public DialogPresenter {
public:
    void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text,
                     const QString& detail) override
    {
        recordBox(icon, title, text, detail);
    }
    QString askFileName(FileMode mode, QWidget* parent, const QString& caption,
                        const QString& folder, const QString& filter) override
    {
        return answerFileDialog(mode, parent, caption, folder, filter);
    }
    int runInputDialog(QDialog&) override { return QDialog::Rejected; }
};

int fail(const QString& message)
{
    std::fprintf(stderr, "page-screenshots: %s\n", qPrintable(message));
    return 1;
}

// Layouts, style sheets and fonts are applied over several event rounds after a change.
void settle() { QTest::qWait(300); }

bool save(QWidget& widget, const QDir& folder, const QString& name, QString& error)
{
    const QString path = folder.filePath(name + ".png");
    if (!widget.grab().save(path, "PNG")) {
        error = "cannot write " + path;
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

template <class T>
T* child(Widget& widget, const char* name, QString& error)
{
    T* found = widget.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        error = QString("the window has no %1 named %2")
                    .arg(QString::fromLatin1(T::staticMetaObject.className()), QString::fromLatin1(name));
    return found;
}

bool openAndWait(Widget& widget, QAbstractButton* open)
{
    open->click();
    return QTest::qWaitFor([&] { return !widget.isOpening(); }, 15000);
}

int runEnglish(Widget& widget, const QDir& folder)
{
    QString error;
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget, 10000)) return fail("the window never showed");
    settle();
    if (!save(widget, folder, "start", error)) return fail(error);

    QTemporaryDir scratch;
    if (!scratch.isValid()) return fail("cannot make a temporary folder");
    auto* rbFile = child<QAbstractButton>(widget, "rbFile", error);
    auto* fileName = child<QLineEdit>(widget, "lineEditFileName", error);
    auto* open = child<QAbstractButton>(widget, "btnOpenPort", error);
    auto* close = child<QAbstractButton>(widget, "btnClosePort", error);
    auto* tabs = child<QTabWidget>(widget, "tabWidgetContent", error);
    if (!error.isEmpty()) return fail(error);

    // A file in a folder that does not exist: the status line says why.
    rbFile->click();
    fileName->setText(scratch.filePath("missing-folder/data.bin"));
    if (!openAndWait(widget, open)) return fail("the port-opening worker never answered");
    settle();
    if (!save(widget, folder, "open-failed", error)) return fail(error);

    fileName->setText(scratch.filePath("screenshots.bin"));
    if (!openAndWait(widget, open)) return fail("the port-opening worker never answered");
    if (!boxShown.isEmpty()) return fail("opening the file port failed: " + boxShown);
    if (!tabs->isVisible()) return fail("the test panel did not show after opening the port");

    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i)) continue;
        tabs->setCurrentIndex(i);
        settle();
        if (!save(widget, folder, tabs->widget(i)->objectName(), error)) return fail(error);
    }
    if (!boxShown.isEmpty()) return fail("the window reported: " + boxShown);
    close->click();

    // A printer on loopback that stops reading, and a 32 MiB file for it.
    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp(0);
    if (port == 0) return fail("the virtual printer could not listen");
    printer.SetRecording(false);
    binFile = scratch.filePath("big.bin");
    QFile big(binFile);
    if (!big.open(QIODevice::WriteOnly) || !big.resize(32 * 1024 * 1024))
        return fail("cannot make " + binFile);
    big.close();
    child<QRadioButton>(widget, "rbTcp", error)->click();
    child<QComboBox>(widget, "cbxNetPrinterIP", error)->setEditText("127.0.0.1");
    child<QLineEdit>(widget, "lineEditTcpPort", error)->setText(QString::number(port));
    if (!error.isEmpty()) return fail(error);
    if (!openAndWait(widget, open) || !printer.WaitForConnectionsAccepted(1, std::chrono::seconds(5)))
        return fail("the virtual printer could not be opened");
    printer.SetReading(false);
    tabs->setCurrentWidget(widget.findChild<QWidget*>("tabContentNormal"));
    auto* groups = child<QListWidget>(widget, "listWidgetFunctionTest", error);
    auto* items = child<QListWidget>(widget, "listWidgetDetailTest", error);
    auto* progress = child<QProgressBar>(widget, "progressBarJob", error);
    if (!error.isEmpty()) return fail(error);
    const int fileGroup = groups->count() - 1;
    groups->setCurrentRow(fileGroup);
    emit groups->itemClicked(groups->item(fileGroup));
    items->setCurrentRow(0);
    emit items->itemClicked(items->item(0));
    if (!QTest::qWaitFor([&] { return progress->isVisible() && progress->value() > 0; }, 20000))
        return fail("no progress showed");
    QTest::qWait(1500);  // the socket buffers are full: the write waits
    if (!save(widget, folder, "job-progress", error)) return fail(error);
    child<QAbstractButton>(widget, "btnCancelJob", error)->click();
    printer.SetReading(true);
    QTest::qWait(1000);
    close->click();
    return 0;
}

int runChinese(Widget& widget, const QDir& folder)
{
    QString error;
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget, 10000)) return fail("the window never showed");
    settle();
    if (!save(widget, folder, "start-zh_CN", error)) return fail(error);
    QTemporaryDir scratch;
    child<QAbstractButton>(widget, "rbFile", error)->click();
    child<QLineEdit>(widget, "lineEditFileName", error)->setText(scratch.filePath("zh.bin"));
    auto* open = child<QAbstractButton>(widget, "btnOpenPort", error);
    auto* tabs = child<QTabWidget>(widget, "tabWidgetContent", error);
    if (!error.isEmpty()) return fail(error);
    if (!openAndWait(widget, open)) return fail("the port-opening worker never answered");
    tabs->setCurrentWidget(widget.findChild<QWidget*>("tabContentNormal"));
    settle();
    if (!save(widget, folder, "tabContentNormal-zh_CN", error)) return fail(error);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Declaration order gives the destruction order: windows, translator, application.
    QApplication app(argc, argv);
    if (argc != 2) return fail("usage: page-screenshots <output folder>");
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) return fail("cannot make " + folder.path());
    const auto dialogs = std::make_shared<StandInDialogs>();

    QTranslator english;
    const BuiltInResourcesResult plain =
        installBuiltInResources(english, QLocale(QLocale::English, QLocale::UnitedStates));
    if (plain.catalogueLoaded || plain.fontId < 0)
        return fail("English texts expected, and the built-in font");
    {
        Widget widget(dialogs);
        const int result = runEnglish(widget, folder);
        widget.close();  // stops the searches and closes the port, as the operator's close does
        if (result != 0) return result;
    }

    QTranslator chinese;
    const BuiltInResourcesResult zh =
        installBuiltInResources(chinese, QLocale(QLocale::Chinese, QLocale::China));
    if (!zh.catalogueLoaded) return fail("the built-in Chinese catalogue could not be installed");
    Widget widget(dialogs);
    const int result = runChinese(widget, folder);
    widget.close();
    return result;
}
