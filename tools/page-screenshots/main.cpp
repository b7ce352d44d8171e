// page-screenshots <output folder>: saves the PrinterTest window before a port is open
// (start.png) and each page of its test panel with a file port open (<tab object name>.png).
// Drives the window only through its own controls, so the pictures show what an operator sees.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cstdio>

#include "BuiltInResources.h"
#include "MessageBoxPresenter.h"
#include "Widget.h"

namespace {

// A modal box would wait for a click that never comes under Xvfb; remember it and fail instead.
QString boxShown;

void recordBox(QMessageBox::Icon, const QString& title, const QString& text)
{
    if (boxShown.isEmpty()) boxShown = title + ": " + text;
}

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

int run(Widget& widget, const QDir& folder)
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
    auto* tabs = child<QTabWidget>(widget, "tabWidgetContent", error);
    if (!error.isEmpty()) return fail(error);
    rbFile->click();
    fileName->setText(scratch.filePath("screenshots.bin"));
    open->click();
    // The window is disabled while the worker opens the port.
    if (!QTest::qWaitFor([&] { return widget.isEnabled(); }, 15000))
        return fail("the port-opening worker never answered");
    if (!boxShown.isEmpty()) return fail("opening the file port failed: " + boxShown);
    if (!tabs->isVisible()) return fail("the test panel did not show after opening the port");

    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i)) continue;
        tabs->setCurrentIndex(i);
        settle();
        if (!save(widget, folder, tabs->widget(i)->objectName(), error)) return fail(error);
    }
    if (!boxShown.isEmpty()) return fail("the window reported: " + boxShown);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Declaration order gives the destruction order: window, translator, application.
    QApplication app(argc, argv);
    if (argc != 2) return fail("usage: page-screenshots <output folder>");
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) return fail("cannot make " + folder.path());
    QTranslator translator;
    const BuiltInResourcesResult resources = installBuiltInResources(translator);
    if (!resources.catalogueLoaded || resources.fontId < 0)
        return fail("the built-in Chinese catalogue or font could not be installed");
    MessageBoxPresenter::replace(recordBox);

    Widget widget;
    const int result = run(widget, folder);
    widget.close();  // stops the searches and closes the port, as the operator's close does
    return result;
}
