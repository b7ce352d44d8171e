// Closing during a write that waits: on a print server stopped (SIGSTOP) during the first
// write of a Text page, and on a TCP printer that stopped reading during a long write (its
// close then waits for the printer to read and hang up, within the port's bound). Close port
// and closing the window must not wait with them: the window keeps processing events, says
// "Closing …" while the close runs, then shows the closed port or goes away within a few
// seconds; and once the server runs again, nothing of the abandoned ticket prints.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "PrivateCupsd.h"
#include "TestDialogs.h"
#include "VirtualPrinter.h"
#include "Widget.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kQueue = "vk_close";
// What "a few seconds" allows: the port's own 5 s bound on a stalled server, plus slack for
// a machine shared with other builds.
constexpr int kClosedWithinMs = 8000;

enum class Peer { StoppedPrintServer, PrinterNotReading };
QString bigFile;
QString answerFileDialog(DialogPresenter::FileMode, QWidget*, const QString&, const QString&,
                         const QString&)
{
    return bigFile;
}

std::string str(const QString& text) { return text.toStdString(); }

QString text(const char* english) { return QCoreApplication::translate("Widget", english); }

// Counts the ticks of a 50 ms timer: they only come while the event loop runs.
struct Ticks {
    QTimer timer;
    int count = 0;
    Ticks()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
        timer.start(50);
    }
};

class WidgetClose : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Boxes are ignored: a TestDialogs without an outer presenter drops them.
        dialogs->onFile = answerFileDialog;
        ASSERT_TRUE(scratch.isValid());
    }

    void TearDown() override
    {
        if (cupsd)
            cupsd->Resume();  // a failed test must not leave it stopped
        if (widget) {
            widget->close();
            widget.reset();
        }
        printer.reset();
        server.reset();
        cupsd.reset();
    }

    // The server first: the window's threads read it from the environment.
    void startServerAndWindow()
    {
        if (!PrivateCupsd::Installed())
            GTEST_SKIP() << "cupsd is not installed";
        cupsd = std::make_unique<PrivateCupsd>();
        std::string failure;
        ASSERT_TRUE(cupsd->Start(failure)) << failure;
        ASSERT_TRUE(cupsd->AddJobFileQueue(kQueue)) << cupsd->lpadminLog();
        server = std::make_unique<CupsServerScope>(cupsd->socketPath());
        startWindow();
    }

    void startWindow()
    {
        widget = std::make_unique<Widget>(dialogs);
        widget->show();
    }

    template <class T>
    T* child(const char* name)
    {
        T* found = widget->findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no widget named " << name;
        return found;
    }

    QString status() { return child<QLabel>("labelPortStatus")->text(); }

    bool showsPort()
    {
        return child<QWidget>("btnClosePort")->isVisible() &&
               !child<QWidget>("btnOpenPort")->isVisible();
    }
    bool showsNoPort()
    {
        return child<QWidget>("btnOpenPort")->isVisible() &&
               child<QWidget>("btnOpenPort")->isEnabled() &&
               !child<QWidget>("btnClosePort")->isVisible() &&
               !child<QWidget>("groupBoxFunctionTest")->isVisible();
    }

    void openQueue()
    {
        child<QRadioButton>("rbDriver")->click();
        child<QComboBox>("cbxDriverPort")->setEditText(kQueue);
        child<QAbstractButton>("btnOpenPort")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !widget->isOpening(); }, 15000));
        ASSERT_TRUE(showsPort()) << str(status());
    }

    // The window with a TCP port open to a virtual printer that has stopped reading.
    void openTcpToAPrinterThatStopsReading()
    {
        startWindow();
        printer = std::make_unique<VirtualPrinter>();
        const unsigned short port = printer->ListenTcp(0);
        ASSERT_NE(port, 0) << printer->LastError();
        printer->SetRecording(false);
        child<QRadioButton>("rbTcp")->click();
        child<QComboBox>("cbxNetPrinterIP")->setEditText("127.0.0.1");
        child<QLineEdit>("lineEditTcpPort")->setText(QString::number(port));
        child<QAbstractButton>("btnOpenPort")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !widget->isOpening(); }, 15000));
        ASSERT_TRUE(showsPort()) << str(status());
        ASSERT_TRUE(printer->WaitForConnectionsAccepted(1, 5s));
        printer->SetReading(false);
    }

    // Opens the port and starts a job whose write waits for the peer; returns once it waits.
    void startStalledWrite(Peer peer)
    {
        if (peer == Peer::StoppedPrintServer) {
            startServerAndWindow();
            if (IsSkipped() || HasFatalFailure()) return;
            openQueue();
            if (HasFatalFailure()) return;
            cupsd->Pause();
            child<QAbstractButton>("btnPrintText")->click();  // its first write waits
            waitForRunning(child<QAbstractButton>("btnPrintText")->text());
            return;
        }
        bigFile = scratch.filePath("big.bin");
        {
            QFile file(bigFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(32 * 1024 * 1024));
        }
        openTcpToAPrinterThatStopsReading();
        if (HasFatalFailure()) return;
        // Print file / Bin File: 32 MiB the socket buffers cannot hold.
        auto* groups = child<QListWidget>("listWidgetFunctionTest");
        auto* items = child<QListWidget>("listWidgetDetailTest");
        groups->setCurrentRow(6);
        emit groups->itemClicked(groups->item(6));
        emit items->itemClicked(items->item(0));
        waitForRunning(items->item(0)->text());
    }

    void waitForRunning(const QString& title)
    {
        const QString running = text("Running: %1").arg(title);
        ASSERT_TRUE(QTest::qWaitFor([&] { return status() == running; }, 5000)) << str(status());
        QTest::qWait(500);  // into the write that waits
        ASSERT_TRUE(widget->jobQueue()->busy()) << "the write did not wait";
    }

    // Nothing printed once the server runs again and has had time to settle its jobs.
    void expectNothingPrintsAfterResume()
    {
        if (!cupsd)
            return;
        cupsd->Resume();
        std::this_thread::sleep_for(1500ms);
        const auto printed = cupsd->PrintedJobs();
        EXPECT_TRUE(printed.empty()) << printed.size() << " job(s) printed from an abandoned "
                                     << "ticket, the first of " << printed.front().size()
                                     << " bytes";
    }

    QTemporaryDir scratch;
    std::unique_ptr<PrivateCupsd> cupsd;
    std::unique_ptr<CupsServerScope> server;
    std::unique_ptr<VirtualPrinter> printer;
    std::unique_ptr<Widget> widget;
    std::shared_ptr<TestDialogs> dialogs = std::make_shared<TestDialogs>();
};

class WidgetClosePeers : public WidgetClose, public ::testing::WithParamInterface<Peer> {};

}  // namespace

TEST_P(WidgetClosePeers, ClosePortDuringAWaitingWriteKeepsTheWindowAnswering)
{
    startStalledWrite(GetParam());
    if (IsSkipped() || HasFatalFailure()) return;

    Ticks ticks;
    QElapsedTimer clock;
    clock.start();
    child<QAbstractButton>("btnClosePort")->click();
    EXPECT_LT(clock.elapsed(), 1000) << "the click waited for the close";
    if (widget->isClosingPort()) {
        EXPECT_EQ(str(status()), str(text("Closing …")));
        EXPECT_TRUE(showsPort()) << "the port shows until it has closed";
        EXPECT_FALSE(child<QWidget>("btnClosePort")->isEnabled()) << "a second close meanwhile";
        EXPECT_FALSE(child<QWidget>("groupBoxFunctionTest")->isEnabled()) << "new work meanwhile";
        const int ticksBefore = ticks.count;
        QTest::qWait(300);
        EXPECT_GE(ticks.count - ticksBefore, 3) << "the event loop did not run while closing";
    }
    // Otherwise the port's close ended the waiting write (the job is given up) and returned
    // at once: nothing to show.

    EXPECT_TRUE(QTest::qWaitFor([&] { return showsNoPort(); }, kClosedWithinMs))
        << "still closing after " << clock.elapsed() << " ms: " << str(status());
    EXPECT_EQ(str(status()), str(text("Port closed.")));
    EXPECT_FALSE(widget->isClosingPort());
    // The job ended with its failing write, before the close returned or soon after.
    EXPECT_TRUE(widget->jobQueue()->waitUntilIdle(1000));

    expectNothingPrintsAfterResume();
}

TEST_P(WidgetClosePeers, ClosingTheWindowDuringAWaitingWriteEndsWithinSeconds)
{
    startStalledWrite(GetParam());
    if (IsSkipped() || HasFatalFailure()) return;

    QElapsedTimer clock;
    clock.start();
    widget->close();
    EXPECT_LT(clock.elapsed(), 1000) << "closing the window waited for the port";
    // Still up means still closing, and saying so.
    if (widget->isVisible()) {
        EXPECT_EQ(str(status()), str(text("Closing …")));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !widget->isVisible(); }, kClosedWithinMs))
        << "the window stayed up for " << clock.elapsed() << " ms";
    // Gone at last, with its job thread and its close.
    widget.reset();
    EXPECT_LT(clock.elapsed(), kClosedWithinMs) << "the window took this long to go";

    expectNothingPrintsAfterResume();
}

INSTANTIATE_TEST_SUITE_P(, WidgetClosePeers,
                         ::testing::Values(Peer::StoppedPrintServer, Peer::PrinterNotReading),
                         [](const ::testing::TestParamInfo<Peer>& info) {
                             return info.param == Peer::StoppedPrintServer
                                        ? std::string("StoppedPrintServer")
                                        : std::string("PrinterNotReading");
                         });

// A close that does not wait keeps the window as it was: no "Closing …" flashes by, and the
// closed port shows as soon as the click returns.
TEST_F(WidgetClose, AQuickCloseShowsTheClosedPortAtOnce)
{
    startServerAndWindow();
    if (IsSkipped() || HasFatalFailure()) return;
    openQueue();
    if (HasFatalFailure()) return;
    child<QAbstractButton>("btnClosePort")->click();
    EXPECT_TRUE(showsNoPort());
    EXPECT_EQ(str(status()), str(text("Port closed.")));
    EXPECT_TRUE(cupsd->PrintedJobs().empty()) << "a port without a ticket printed something";
}

// A close that waits for the printer to take the end of a finished job (a TCP printer that
// stopped reading after the job went into the system's buffers) shows "Closing …" and keeps
// the window answering until the close gives up.
TEST_F(WidgetClose, AClosingWaitForThePrinterShowsClosingAndKeepsTheWindowAnswering)
{
    openTcpToAPrinterThatStopsReading();
    if (HasFatalFailure()) return;
    child<QAbstractButton>("btnPrintText")->click();  // small: the system's buffers take it
    ASSERT_TRUE(QTest::qWaitFor([&] { return !widget->jobQueue()->busy(); }, 5000));

    Ticks ticks;
    QElapsedTimer clock;
    clock.start();
    child<QAbstractButton>("btnClosePort")->click();
    EXPECT_LT(clock.elapsed(), 1000) << "the click waited for the close";
    ASSERT_TRUE(widget->isClosingPort()) << "the close did not wait for the printer";
    EXPECT_EQ(str(status()), str(text("Closing …")));
    const int ticksBefore = ticks.count;
    QTest::qWait(500);
    EXPECT_GE(ticks.count - ticksBefore, 5) << "the event loop did not run while closing";
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsNoPort(); }, kClosedWithinMs))
        << "still closing after " << clock.elapsed() << " ms: " << str(status());
    EXPECT_EQ(str(status()), str(text("Port closed.")));
}
