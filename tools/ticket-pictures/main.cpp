// ticket-pictures <port> <ticket> <screenshot.png>: opens TCP 127.0.0.1:<port> in the
// PrinterTest window, runs the sample ticket named <ticket> from the PrintTicket group by
// clicking it, saves a screenshot of the window and closes the port, so the printer on that
// port sees a whole job. Drives the window only through its own controls.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include "BuiltInResources.h"
#include "DialogPresenter.h"
#include "Widget.h"

namespace {

QString boxShown;

void recordBox(QMessageBox::Icon, const QString& title, const QString& text, const QString&)
{
    if (boxShown.isEmpty()) boxShown = title + ": " + text;
}

// Given to the window: a box is remembered, never shown modally.
class RecordingDialogs : public DialogPresenter {
public:
    void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text,
                     const QString& detail) override
    {
        recordBox(icon, title, text, detail);
    }
    QString askFileName(FileMode, QWidget*, const QString&, const QString&,
                        const QString&) override
    {
        return QString();
    }
    int runInputDialog(QDialog&) override { return QDialog::Rejected; }
};

int fail(const QString& message)
{
    std::fprintf(stderr, "ticket-pictures: %s\n", qPrintable(message));
    return 1;
}

void settle() { QTest::qWait(300); }

bool clickItem(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    list->scrollToItem(found.first());
    list->setCurrentItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    return true;
}

int run(Widget& widget, const QString& port, const QString& ticket, const QString& screenshot)
{
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget, 10000)) return fail("the window never showed");
    settle();
    auto* rbTcp = widget.findChild<QAbstractButton*>("rbTcp");
    auto* address = widget.findChild<QComboBox*>("cbxNetPrinterIP");
    auto* portEdit = widget.findChild<QLineEdit*>("lineEditTcpPort");
    auto* open = widget.findChild<QAbstractButton*>("btnOpenPort");
    auto* close = widget.findChild<QAbstractButton*>("btnClosePort");
    auto* groups = widget.findChild<QListWidget*>("listWidgetFunctionTest");
    auto* items = widget.findChild<QListWidget*>("listWidgetDetailTest");
    if (!rbTcp || !address || !portEdit || !open || !close || !groups || !items)
        return fail("the window lacks one of its port or test controls");
    rbTcp->click();
    address->setEditText("127.0.0.1");
    portEdit->setText(port);
    open->click();
    if (!QTest::qWaitFor([&] { return widget.isEnabled(); }, 15000))
        return fail("the port-opening worker never answered");
    if (!boxShown.isEmpty()) return fail("opening the port failed: " + boxShown);
    // Show the page with the function tests, as the operator does before clicking them.
    if (auto* tabs = widget.findChild<QTabWidget*>("tabWidgetContent")) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(groups)) tabs->setCurrentIndex(i);
    }
    settle();
    if (!clickItem(groups, QCoreApplication::translate("QObject", "Sample tickets")))
        return fail("no PrintTicket group");
    settle();
    if (!clickItem(items, QCoreApplication::translate("QObject", qPrintable(ticket))))
        return fail("no ticket named " + ticket);
    // The ticket is printed by the window's job thread: wait until it is done.
    if (!widget.jobQueue()->waitUntilIdle(60000)) return fail("the ticket was never printed");
    settle();
    if (!boxShown.isEmpty()) return fail("the window reported: " + boxShown);
    if (!widget.grab().save(screenshot, "PNG")) return fail("cannot write " + screenshot);
    std::printf("%s\n", qPrintable(screenshot));
    close->click();
    settle();
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 4) return fail("usage: ticket-pictures <port> <ticket> <screenshot.png>");
    QTranslator translator;
    const BuiltInResourcesResult resources = installBuiltInResources(translator);
    if (!resources.catalogueLoaded || resources.fontId < 0)
        return fail("the built-in Chinese catalogue or font could not be installed");
    Widget widget(std::make_shared<RecordingDialogs>());
    const int result = run(widget, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                           QString::fromLocal8Bit(argv[3]));
    widget.close();
    return result;
}
