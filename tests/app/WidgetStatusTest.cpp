// The status line under the port panel and the job queue behind the test pages: why an open
// failed, which port is open, a long write with progress and cancel on a printer that stopped
// reading, a connection the printer drops, and the window's texts in English and Chinese.
// TCP ports reach a virtual printer on 127.0.0.1; boxes and file dialogs are answered by
// stand-ins.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppTestEnvironment.h"
#include "ErrorSentences.h"
#include "FunctionTestCatalogue.h"
#include "FunctionTests.h"
#include "JobQueue.h"
#include "PortDescription.h"
#include "TestDialogs.h"
#include "VirtualPrinter.h"
#include "Widget.h"
#include "vkprinter.h"

namespace {

// One message box as it would have been shown; the icon is not kept.
struct ShownBox {
    QString title;
    QString text;
    QString detail;
};
// File-global so the free function recordBox can reach it; the fixture clears it in SetUp and
// several tests assert on its size.
std::vector<ShownBox> shownBoxes;

// Recorded in place of showing a box, so a test never blocks on a modal dialog.
void recordBox(QMessageBox::Icon, const QString& title, const QString& text,
               const QString& detail)
{
    shownBoxes.push_back({title, text, detail});
}

// The path every file dialog answers with; a test sets it before triggering the dialog.
QString chosenFile;
QString answerFileDialog(DialogPresenter::FileMode, QWidget*, const QString&, const QString&,
                         const QString&)
{
    return chosenFile;
}

std::string str(const QString& text) { return text.toStdString(); }

// Drives a shown, English window whose message boxes and file dialogs go to the callbacks above.
class WidgetStatus : public ::testing::Test {
protected:
    // The English window, as an operator outside a Chinese locale sees it.
    void SetUp() override
    {
        // Removing the installed translator switches the window to its source texts, which is what
        // the English expectations in these tests compare against.
        QCoreApplication::removeTranslator(&installedTranslator());
        dialogs->onMessage = recordBox;
        dialogs->onFile = answerFileDialog;
        shownBoxes.clear();
        ASSERT_TRUE(scratch.isValid());
        // Built after the callbacks are set, so the window passes its boxes and dialogs to dialogs
        // from the start.
        widget = std::make_unique<Widget>(dialogs);
        widget->show();
    }

    void TearDown() override
    {
        // The window is closed before it is destroyed, and the translator is installed again so
        // later tests in the same process see the Chinese texts.
        widget->close();
        widget.reset();
        QCoreApplication::installTranslator(&installedTranslator());
    }

    template <class T>
    T* child(const char* name)
    {
        T* found = widget->findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no widget named " << name;
        return found;
    }

    // The status line under the port panel, which the tests read for open results and job
    // progress.
    QString status() { return child<QLabel>("labelPortStatus")->text(); }

    bool open()
    {
        child<QAbstractButton>("btnOpenPort")->click();
        // Clicks Open and waits, processing events, until the window stops opening; true means the
        // attempt ended within 15 s, not that the port is open.
        return QTest::qWaitFor([&] { return !widget->isOpening(); }, 15000);
    }

    bool openTcp(unsigned short port)
    {
        // The TCP radio first, so the address and port fields belong to the chosen kind before
        // Open reads them.
        child<QRadioButton>("rbTcp")->click();
        child<QComboBox>("cbxNetPrinterIP")->setEditText("127.0.0.1");
        child<QLineEdit>("lineEditTcpPort")->setText(QString::number(port));
        return open();
    }

    bool panelUsable()
    {
        // The panel counts as usable only when both the group and the Open button are shown and
        // enabled.
        return child<QWidget>("groupBoxEnumSelectPort")->isVisible() &&
               child<QWidget>("groupBoxEnumSelectPort")->isEnabled() &&
               child<QWidget>("btnOpenPort")->isVisible() &&
               child<QWidget>("btnOpenPort")->isEnabled();
    }

    // Clicks an item of the Normal page by group and item position.
    void clickFunctionTest(int groupRow, int itemRow)
    {
        // The item list is read after the group's click signal; its handler runs synchronously in
        // the same thread, so the items then belong to the chosen group.
        auto* groups = child<QListWidget>("listWidgetFunctionTest");
        auto* items = child<QListWidget>("listWidgetDetailTest");
        groups->setCurrentRow(groupRow);
        // Signals are emitted directly instead of simulating the mouse, so the lists need no
        // layout or hit test.
        emit groups->itemClicked(groups->item(groupRow));
        emit items->itemClicked(items->item(itemRow));
    }

    // The temporary folder and everything written into it is removed when the fixture ends.
    QTemporaryDir scratch;
    std::unique_ptr<Widget> widget;
    // Created with the fixture, before SetUp runs, so SetUp can set its callbacks before building
    // the window.
    std::shared_ptr<TestDialogs> dialogs = std::make_shared<TestDialogs>();
};

// A port number on loopback where nothing listens any more.
unsigned short closedLoopbackPort()
{
    // Port 0 lets the system pick a free port; stopping the printer then leaves that port with no
    // listener, so a connect to it is refused.
    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp(0);
    printer.Stop();
    return port;
}

}  // namespace

TEST_F(WidgetStatus, FailedOpensSayWhyAndLeaveThePanelUsable) {
    VirtualPrinter terminal;
    const std::string pty = terminal.OpenPseudoTerminal();
    ASSERT_FALSE(pty.empty()) << terminal.LastError();
    // Zero would mean the virtual printer could not listen at all.
    const unsigned short refused = closedLoopbackPort();
    ASSERT_NE(refused, 0);
    struct Row {
        const char* name;
        std::function<void()> choose;
        QStringList words;  // each must occur in the status line
    };
    // Each row sets up a port that cannot open and lists words the status line must contain.
    const Row rows[] = {
        /* 0 */ {"refused TCP port",
                 [&] {
                     child<QRadioButton>("rbTcp")->click();
                     child<QComboBox>("cbxNetPrinterIP")->setEditText("127.0.0.1");
                     child<QLineEdit>("lineEditTcpPort")->setText(QString::number(refused));
                 },
                 {"127.0.0.1:" + QString::number(refused), "refused"}},
        /* 1 */ {"missing serial device",
                 [&] {
                     child<QRadioButton>("rbCom")->click();
                     child<QComboBox>("cbxComPort")->setEditText("/dev/ttyVKmissing9");
                 },
                 {"/dev/ttyVKmissing9", "does not exist"}},
        /* 2 */ {"file in a missing folder",
                 [&] {
                     child<QRadioButton>("rbFile")->click();
                     child<QLineEdit>("lineEditFileName")
                         ->setText(scratch.filePath("no-such-folder/out.bin"));
                 },
                 {"no-such-folder", "does not exist"}},
        /* 3 */ {"serial setting the system cannot do",
                 [&] {
                     child<QRadioButton>("rbCom")->click();
                     child<QComboBox>("cbxComPort")->setEditText(QString::fromStdString(pty));
                     // Index 1 is 1.5 stop bits, a setting the system refuses on the
                     // pseudo-terminal.
                     child<QComboBox>("cbxComStopbits")->setCurrentIndex(1);  // 1.5
                 },
                 {"1.5 stop bits"}},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        rows[r].choose();
        // open() only says the worker answered; the words and the panel checks below decide
        // whether the failure was reported.
        ASSERT_TRUE(open()) << "row " << r << ": the worker never answered";
        for (const QString& word : rows[r].words)
            EXPECT_TRUE(status().contains(word))
                << "row " << r << " " << rows[r].name << ": \"" << str(status())
                << "\" lacks \"" << str(word) << "\"";
        EXPECT_TRUE(panelUsable()) << "row " << r << " " << rows[r].name;
        EXPECT_FALSE(child<QWidget>("btnCancelJob")->isVisible()) << "row " << r;
        // Stop bits go back to 1 after each row, so the 1.5 choice cannot affect the next open.
        child<QComboBox>("cbxComStopbits")->setCurrentIndex(0);
    }
    // Every row failed, yet no box may have appeared.
    EXPECT_TRUE(shownBoxes.empty()) << "a failed open says why on the status line, not in a box";
}

namespace {

// A loopback port whose listener never accepts and whose queue is full: further connects get
// no answer at all, like a silent address.
class SilentListener {
public:
    // Port 0 lets the system choose; getsockname reads back the chosen port. Any failing step
    // returns with port_ still 0, which the test asserts against.
    SilentListener()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // Backlog 0 asks for the smallest accept queue the system allows.
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // Fill the accept queue; the connects beyond it wait for an answer that never comes.
        for (int i = 0; i < 3; ++i) {
            // Non-blocking, so each connect returns at once instead of waiting on the full queue.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers_.push_back(fd);
        }
        // Gives the handshakes time to settle so the queue is full before the test's own connect.
        QThread::msleep(100);
    }
    ~SilentListener()
    {
        // The filler sockets and the listener live until the test ends, so the address stays
        // silent throughout.
        for (int fd : fillers_)
            ::close(fd);
        if (listener_ >= 0)
            ::close(listener_);
    }
    unsigned short port() const { return port_; }

private:
    int listener_ = -1;
    unsigned short port_ = 0;
    std::vector<int> fillers_;
};

}  // namespace

// Opens against the silent listener, cancels while still connecting, then opens a working port.
TEST_F(WidgetStatus, ConnectingSaysSoAndCancelGivesThePanelBack) {
    SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    child<QRadioButton>("rbTcp")->click();
    child<QComboBox>("cbxNetPrinterIP")->setEditText("127.0.0.1");
    child<QLineEdit>("lineEditTcpPort")->setText(QString::number(silent.port()));
    child<QAbstractButton>("btnOpenPort")->click();
    // 300 ms is long enough for a refused or accepted connect to have answered on loopback, so
    // still opening means no answer came.
    QTest::qWait(300);
    ASSERT_TRUE(widget->isOpening()) << "the connect was answered: " << str(status());
    // The status ends with a space and an ellipsis character, not three dots.
    EXPECT_EQ(str(status()), "Connecting to 127.0.0.1:" + std::to_string(silent.port()) + " …");
    EXPECT_TRUE(child<QWidget>("btnCancelJob")->isVisible());
    EXPECT_FALSE(child<QWidget>("btnOpenPort")->isEnabled());

    child<QAbstractButton>("btnCancelJob")->click();
    // Cancel ends the opening state immediately, without waiting for the connect to give up.
    EXPECT_FALSE(widget->isOpening());
    EXPECT_TRUE(panelUsable()) << "Cancel gives the panel back at once";
    EXPECT_TRUE(status().startsWith("Cancelled")) << str(status());

    // The next open waits for the abandoned connect to end, then works; the abandoned one
    // never takes over the window.
    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp(0);
    ASSERT_NE(port, 0) << printer.LastError();
    // This open succeeds only after the abandoned connect has ended, and its result must replace
    // the cancelled one.
    ASSERT_TRUE(openTcp(port));
    EXPECT_EQ(str(status()), "Open: TCP 127.0.0.1:" + std::to_string(port));
    EXPECT_TRUE(child<QWidget>("btnClosePort")->isVisible());
}

// The TCP description is the host and port; the serial one adds baud rate, frame and flow control.
TEST_F(WidgetStatus, OpenPortIsNamedWithItsSettings) {
    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp(0);
    ASSERT_NE(port, 0) << printer.LastError();
    ASSERT_TRUE(openTcp(port));
    EXPECT_EQ(str(status()), "Open: TCP 127.0.0.1:" + std::to_string(port));
    child<QAbstractButton>("btnClosePort")->click();
    // Closing replaces the open description with a fixed sentence.
    EXPECT_EQ(str(status()), "Port closed.");

    VirtualPrinter terminal;
    const std::string pty = terminal.OpenPseudoTerminal();
    ASSERT_FALSE(pty.empty()) << terminal.LastError();
    child<QRadioButton>("rbCom")->click();
    child<QComboBox>("cbxComPort")->setEditText(QString::fromStdString(pty));
    child<QComboBox>("cbxComBaudrate")->setCurrentText("9600");
    ASSERT_TRUE(open());
    // 9600 is set explicitly; "8N1 XON/XOFF" comes from the window's default data bits, parity,
    // stop bits and flow control.
    EXPECT_EQ(str(status()), "Open: " + pty + " 9600 8N1 XON/XOFF");
}

// portTarget gives the address as opened; portDescription adds the kind and serial settings to it.
TEST(PortDescription, NamesThePortAndItsSettings) {
    using Port = VKIOPortConfiguration;
    // Builds a configuration of the given kind with text in the field that kind reads; a type that
    // matches none of the four (0 here) writes the file path.
    const auto record = [](int type, const char* text, std::function<void(Port&)> more) {
        Port port;
        port.portType = type;
        Port::setText(type == Port::kCom   ? port.comName
                      : type == Port::kTcp ? port.tcpHost
                      : type == Port::kLpt ? port.lptName
                      : type == Port::kPrn ? port.prnName
                                           : port.filePath,
                      text);
        if (more)
            more(port);
        return port;
    };
    // Returns a setter that copies the five serial settings into a configuration, for use as
    // record's last argument.
    const auto serial = [](int baud, int data, int parity, int stop, int flow) {
        return [=](Port& p) {
            p.comBaudRate = baud;
            p.comDataBits = data;
            p.comParity = parity;
            p.comStopBits = stop;
            p.comFlowControl = flow;
        };
    };
    struct Row {
        Port port;
        const char* target;
        const char* description;
    };
    // From the rows: parity 0, 2, 4 print N, E, S; stop bits 0, 2, 1 print 1, 2, 1.5; flow 1 and 2
    // print XON/XOFF and RTS/CTS, 0 prints nothing; a bare device name such as ttyS1 gets the
    // /dev/ prefix.
    const Row rows[] = {
        /* 0 */ {record(Port::kTcp, "192.168.1.50", [](Port& p) { p.tcpPort = 9100; }),
                 "192.168.1.50:9100", "TCP 192.168.1.50:9100"},
        /* 1 */ {record(Port::kTcp, "printer", [](Port& p) { p.tcpPort = 70000; }),
                 "printer:4464", "TCP printer:4464"},  // the low 16 bits, as opened
        /* 2 */ {record(Port::kCom, "/dev/ttyUSB0", serial(115200, 8, 0, 0, 1)), "/dev/ttyUSB0",
                 "/dev/ttyUSB0 115200 8N1 XON/XOFF"},
        /* 3 */ {record(Port::kCom, "ttyS1", serial(9600, 7, 2, 2, 2)), "/dev/ttyS1",
                 "/dev/ttyS1 9600 7E2 RTS/CTS"},
        /* 4 */ {record(Port::kCom, "ttyS1", serial(19200, 8, 4, 1, 0)), "/dev/ttyS1",
                 "/dev/ttyS1 19200 8S1.5"},
        /* 5 */ {record(Port::kLpt, "lp0", nullptr), "/dev/lp0", "/dev/lp0"},
        /* 6 */ {record(Port::kPrn, "Receipts", nullptr), "Receipts", "Printer queue Receipts"},
        /* 7 */ {record(Port::kFile, "/tmp/out.bin", nullptr), "/tmp/out.bin",
                 "File /tmp/out.bin"},
        /* 8 */ {record(0, "", nullptr), "", ""},
    };
    // The descriptions are compared as English; only EXPECTs follow, so the translator is always
    // installed again at the end.
    QCoreApplication::removeTranslator(&installedTranslator());
    for (size_t r = 0; r < std::size(rows); ++r) {
        EXPECT_EQ(str(portTarget(rows[r].port)), rows[r].target) << "row " << r;
        EXPECT_EQ(str(portDescription(rows[r].port)), rows[r].description) << "row " << r;
    }
    QCoreApplication::installTranslator(&installedTranslator());
}

TEST_F(WidgetStatus, SerialSettingsTheSystemCannotDoAreNotOffered) {
    struct Row {
        const char* box;
        int index;
    };
    // Data bits index 0 (4) and stop bits index 1 (1.5) are the items the system cannot do.
    for (const Row& row : {Row{"cbxComDatabits", 0}, Row{"cbxComStopbits", 1}}) {
        auto* box = child<QComboBox>(row.box);
        const QModelIndex item = box->model()->index(row.index, 0);
        // A disabled model item stays in the list but cannot be chosen.
        EXPECT_FALSE(box->model()->flags(item) & Qt::ItemIsEnabled) << row.box;
        EXPECT_FALSE(item.data(Qt::ToolTipRole).toString().isEmpty())
            << row.box << ": the reason is shown";
    }
}

TEST_F(WidgetStatus, EnumeratePortsKeepsATypedName) {
    auto* serial = child<QComboBox>("cbxComPort");
    serial->setEditText("/dev/ttyVKtyped0");
    // Enumerating refills the list but must not overwrite a name typed into the box.
    child<QAbstractButton>("btnEnumPort")->click();
    EXPECT_EQ(str(serial->currentText()), "/dev/ttyVKtyped0");
}

TEST_F(WidgetStatus, ClearEmptiesTheReceivedPane) {
    auto* received = child<QPlainTextEdit>("plainTextEditRecvCmd");
    received->setPlainText("41 42 43\n");
    child<QAbstractButton>("btnClearRecv")->click();
    EXPECT_TRUE(received->toPlainText().isEmpty());
}

// The printer stops reading: a 32 MiB "Bin File" shows progress, the window keeps answering,
// Cancel ends the job within a second, and the port then still works.
TEST_F(WidgetStatus, LongWriteToAStoppedPrinterShowsProgressAndCancels) {
    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp(0);
    ASSERT_NE(port, 0) << printer.LastError();
    printer.SetRecording(false);
    // The file dialog of the Bin File test answers with this 32 MiB file.
    chosenFile = scratch.filePath("big.bin");
    {
        QFile file(chosenFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // resize extends the new file with zero bytes to 33554432 bytes.
        ASSERT_TRUE(file.resize(32 * 1024 * 1024));
    }
    ASSERT_TRUE(openTcp(port));
    // The connection must be accepted before reading stops, otherwise the open itself could stall.
    ASSERT_TRUE(printer.WaitForConnectionsAccepted(1, std::chrono::seconds(5)));
    printer.SetReading(false);

    clickFunctionTest(6, 0);  // Print file / Bin File
    auto* progress = child<QProgressBar>("progressBarJob");
    // Waits until the job reports progress, i.e. its size is known and some bytes went out.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return progress->isVisible() && progress->maximum() > 0 && progress->value() > 0; },
        20000))
        << "no progress shown";
    // The socket buffers fill and the write then waits for the printer.
    QTest::qWait(1500);
    // After the pause the value stays below the maximum, because the printer takes nothing more.
    const int stalledAt = progress->value();
    EXPECT_LT(stalledAt, progress->maximum()) << "a stopped printer cannot take 32 MiB";
    EXPECT_TRUE(status().contains("Bin File")) << str(status());

    // The window answers meanwhile: a queued event runs at once, a click takes effect.
    QElapsedTimer answer;
    answer.start();
    bool ran = false;
    // A zero-delay timer runs on the next event-loop pass, so a delay over a second means the GUI
    // thread was busy writing.
    QTimer::singleShot(0, [&] { ran = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 5000));
    EXPECT_LT(answer.elapsed(), 1000) << "the event loop was blocked";
    child<QRadioButton>("radioButtonAsciiRecv")->click();
    EXPECT_TRUE(child<QRadioButton>("radioButtonAsciiRecv")->isChecked());

    QElapsedTimer cancel;
    cancel.start();
    child<QAbstractButton>("btnCancelJob")->click();
    // cancelAll clears the queue state at once, even before the write in the job thread has
    // returned.
    EXPECT_FALSE(widget->jobQueue()->busy());
    EXPECT_TRUE(status().startsWith("Cancelled")) << str(status());
    // The job itself returns within a slice of the write.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !child<QWidget>("btnCancelJob")->isVisible(); },
                                5000));
    std::atomic<bool> done{false};
    // The probe runs only after the cancelled job frees the queue's single job thread, so its
    // completion time bounds how long the cancel took.
    widget->jobQueue()->submit("probe", [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    // The limit of 2.5 s allows the 1 s the cancelled write may take plus scheduling slack.
    EXPECT_LT(cancel.elapsed(), 2500) << "the cancelled write held the queue (limit 1 s + slack)";
    EXPECT_TRUE(shownBoxes.empty()) << "a cancelled job shows no box";

    // The printer reads again: the port still takes commands.
    printer.SetReading(true);
    // Hex send mode so "1B 40" goes out as two bytes.
    child<QRadioButton>("radioButtonHexSend")->click();
    child<QPlainTextEdit>("plainTextEditSendCmd")->setPlainText("1B 40");
    child<QAbstractButton>("btnSendCmd")->click();
    // Waits up to 60 s: the socket buffers still hold data from the cancelled job that the printer
    // now reads.
    ASSERT_TRUE(widget->jobQueue()->waitUntilIdle(60000));
    EXPECT_TRUE(shownBoxes.empty()) << str(shownBoxes.empty() ? QString() : shownBoxes[0].detail);
    EXPECT_TRUE(child<QWidget>("btnClosePort")->isVisible());
}

// A query waits for its reply: the bar counts the seconds down; a cancelled query's result
// box never shows, and the next job runs within about a second, long before the query's own
// time-out would have passed.
TEST_F(WidgetStatus, QueryCountsDownAndACancelledQueryShowsNothing) {
    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp(0);
    ASSERT_NE(port, 0) << printer.LastError();
    // A silent printer accepts the query but never answers, so the query waits for its time-out.
    printer.SetSilent(true);
    ASSERT_TRUE(openTcp(port));
    clickFunctionTest(1, 1);  // Query / Printer status
    auto* progress = child<QProgressBar>("progressBarJob");
    // The bar's format switches to a countdown once the query waits for its reply.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->format().endsWith("s left"); }, 5000))
        << str(progress->format());
    // The query waits 3 s, so depending on when it is sampled the bar reads 3 or 2 seconds left.
    EXPECT_TRUE(progress->format() == "3 s left" || progress->format() == "2 s left")
        << str(progress->format());
    QElapsedTimer cancel;
    cancel.start();
    child<QAbstractButton>("btnCancelJob")->click();
    // The bar hides at once on Cancel, even while the job thread is still inside the query.
    EXPECT_FALSE(progress->isVisible());
    std::atomic<bool> next{false};
    widget->jobQueue()->submit("next", [&] { next = true; });
    // The next job can only start when the cancelled query has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.load(); }, 10000));
    // At least 2 s of the query's 3 s were left: only Port_Cancel frees the job thread sooner.
    EXPECT_LT(cancel.elapsed(), 1500) << "the cancelled query held the job thread";
    QTest::qWait(100);
    // The short pause lets any late result of the cancelled query arrive before the checks.
    EXPECT_TRUE(child<QWidget>("btnClosePort")->isVisible()) << "the port stays open";
    EXPECT_TRUE(shownBoxes.empty()) << "the cancelled query's box showed";
}

TEST_F(WidgetStatus, FailedWriteAddsTheReasonUnderWriteFailed) {
    // /dev/full takes what fits in the file buffer and refuses the rest, saying why.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    child<QRadioButton>("rbFile")->click();
    child<QLineEdit>("lineEditFileName")->setText("/dev/full");
    ASSERT_TRUE(open());
    ASSERT_TRUE(child<QWidget>("btnClosePort")->isVisible()) << str(status());
    child<QRadioButton>("radioButtonAsciiSend")->click();
    // 64 KiB of 'A', more than fits the file buffer, so the write is refused part way.
    child<QPlainTextEdit>("plainTextEditSendCmd")->setPlainText(QString(64 * 1024, 'A'));
    child<QAbstractButton>("btnSendCmd")->click();
    ASSERT_TRUE(widget->jobQueue()->waitUntilIdle(30000));
    // One box: the Write failed warning, with the system's reason as the detail.
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(str(shownBoxes[0].title), "Warning");
    EXPECT_EQ(str(shownBoxes[0].text), "Write failed");
    EXPECT_FALSE(shownBoxes[0].detail.isEmpty()) << "the reason goes under the text";
    EXPECT_TRUE(child<QWidget>("btnClosePort")->isVisible()) << "the port stays open";
}

TEST_F(WidgetStatus, PrinterDroppingTheConnectionIsSaidOnce) {
    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp(0);
    ASSERT_NE(port, 0) << printer.LastError();
    // The spy counts emissions of the port-lost signal from here on.
    QSignalSpy lost(widget.get(), &Widget::portLostSignal);
    ASSERT_TRUE(openTcp(port));
    ASSERT_TRUE(printer.WaitForConnectionsAccepted(1, std::chrono::seconds(5)));
    // After one more connection event the printer drops the link, so the send that follows meets a
    // closed connection.
    printer.DropConnectionAfter(1);
    child<QRadioButton>("radioButtonHexSend")->click();
    child<QPlainTextEdit>("plainTextEditSendCmd")->setPlainText("1B 40");
    child<QAbstractButton>("btnSendCmd")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status().startsWith("Connection lost"); }, 15000))
        << str(status());
    // Longer than the prefix alone, so a reason follows the colon.
    EXPECT_GT(status().size(), QString("Connection lost: ").size()) << "with a reason";
    ASSERT_TRUE(QTest::qWaitFor([&] { return child<QWidget>("btnOpenPort")->isVisible(); },
                                5000));
    // A second emission would have arrived in this half second; the count must still be one.
    QTest::qWait(500);
    EXPECT_EQ(lost.count(), 1);
    // No later message, such as a close sentence, may replace the lost-connection line.
    EXPECT_TRUE(status().startsWith("Connection lost")) << "not replaced: " << str(status());
    EXPECT_TRUE(panelUsable());
}

TEST(JobQueueOrder, RunsOneAtATimeInOrderAndCancelDropsTheWaiting) {
    JobQueue queue;
    // The GUI thread only reads order after waitUntilIdle returns, so the job thread and the test
    // never touch it at once.
    std::vector<int> order;  // written on the job thread only while the GUI thread waits
    std::atomic<bool> release{false};
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    // Makes job n; job 0 spins until release, so jobs 1 to 3 are submitted while it runs and must
    // wait behind it.
    auto job = [&](int n) {
        return [&, n] {
            const int now = ++running;
            mostAtOnce = std::max(mostAtOnce.load(), now);
            while (n == 0 && !release.load())
                QThread::msleep(5);
            order.push_back(n);
            --running;
        };
    };
    for (int n = 0; n < 4; ++n)
        queue.submit(QString::number(n), job(n));
    // Released only after all four are queued, so the order checked below is the queue's, not the
    // submission timing.
    release = true;
    ASSERT_TRUE(queue.waitUntilIdle(10000));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    // With one job thread, running never passes 1.
    EXPECT_EQ(mostAtOnce.load(), 1);

    order.clear();
    release = false;
    queue.submit("0", job(0));
    queue.submit("1", job(1));
    // 50 ms lets job 0 start spinning while job 1 waits in the queue.
    QTest::qWait(50);
    // Cancel drops job 1, which never started; job 0 is already running and finishes once
    // released.
    queue.cancelAll();
    EXPECT_FALSE(queue.busy());
    release = true;
    std::atomic<bool> last{false};
    // A job submitted after the cancel must still run.
    queue.submit("last", [&] { last = true; });
    ASSERT_TRUE(queue.waitUntilIdle(10000));
    EXPECT_TRUE(last.load());
    // Only job 0 wrote into order, so job 1 was dropped rather than delayed.
    EXPECT_EQ(order, (std::vector<int>{0})) << "the waiting job was dropped";
}

namespace {

// Every text the operator can read in the window: buttons, labels, tabs, list and combo items
// (line edits and text panes hold the operator's data, not the window's words).
QStringList windowTexts(Widget& widget)
{
    // Collects every visible word of the window plus the function-test names from their catalogue.
    QStringList texts;
    // Tab scroll buttons and buttons without a name are skipped; only named buttons belong to the
    // window's own texts.
    for (QAbstractButton* b : widget.findChildren<QAbstractButton*>())
        if (!b->text().isEmpty() && b->objectName() != "qt_tabwidget_scrollbutton" &&
            !b->objectName().isEmpty())
            texts << b->text();
    for (QLabel* l : widget.findChildren<QLabel*>())
        if (!l->text().isEmpty() && l->objectName() != "labelPortStatus")
            texts << l->text();
    for (QTabWidget* t : widget.findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i)
            texts << t->tabText(i);
    for (QGroupBox* g : widget.findChildren<QGroupBox*>())
        if (!g->title().isEmpty())
            texts << g->title();
    // Editable boxes are left out because their items are machine data, such as port names.
    for (QComboBox* c : widget.findChildren<QComboBox*>())
        if (!c->isEditable())
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
    for (const FunctionTestGroup& group : buildFunctionTestGroups()) {
        texts << group.name;
        texts << group.itemNames;
    }
    return texts;
}

// Program identifiers: joined words (camelCase), underscores.
bool looksLikeIdentifier(const QString& text)
{
    // Lower case followed by upper case (e.g. "nO" in "btnOpenPort") or any underscore counts as a
    // program identifier.
    static const QRegularExpression joined(QStringLiteral("[a-z][A-Z]"));
    return text.contains(QLatin1Char('_')) || joined.match(text).hasMatch();
}

// English left in the Chinese window: two Latin letters in a row, apart from names of things.
bool looksUntranslated(QString text)
{
    // Longest first, so CODEBAR goes before CODE. The printer encodings are the SDK's names.
    static const QStringList names = {"CODEBAR", "AUTO", "CODE", "USB", "TCP", "BT2", "BT4",
                                      "UPC",     "EAN",  "ITF",  "KiB", "mm",  "UTF", "GBK",
                                      "WPC",     "ISO",  "CP"};
    // The allowed names are deleted before the letter check, e.g. "CODE128" becomes "128" and
    // "UPC-A" becomes "-A", neither of which has two Latin letters in a row.
    for (const QString& name : names)
        text.remove(name);
    // Two or more ASCII letters in a row count as untranslated English.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    return latin.match(text).hasMatch();
}

}  // namespace

TEST(WindowLanguage, EnglishAndChineseWindowsShowNoIdentifierAndNoUntranslatedText) {
    // The English window is checked first, without the translator.
    QCoreApplication::removeTranslator(&installedTranslator());
    {
        Widget english;
        const QStringList texts = windowTexts(english);
        // More than 60 texts, so an empty or half-built window cannot pass.
        ASSERT_GT(texts.size(), 60);
        for (const QString& text : texts)
            EXPECT_FALSE(looksLikeIdentifier(text)) << "English: \"" << str(text) << "\"";
        // A known English text proves the window really is English.
        EXPECT_TRUE(texts.contains("Enumerate ports"));
        english.close();
    }
    // The translator goes back in for the Chinese window and stays installed for later tests.
    QCoreApplication::installTranslator(&installedTranslator());
    {
        Widget chinese;
        const QStringList texts = windowTexts(chinese);
        for (const QString& text : texts) {
            EXPECT_FALSE(looksLikeIdentifier(text)) << "Chinese: \"" << str(text) << "\"";
            EXPECT_FALSE(looksUntranslated(text)) << "Chinese: \"" << str(text) << "\"";
        }
        // A known Chinese text proves the catalogue was applied.
        EXPECT_TRUE(texts.contains(QString::fromUtf8("枚举端口")));
        chinese.close();
    }
}

TEST(WindowLanguage, ChineseDialogsGetQtsOwnTextsInChineseToo) {
    // The tests run in a Chinese locale (see main): dialog buttons must not stay English.
    ASSERT_TRUE(installedResources().catalogueLoaded);
    // Qt's own catalogue supplies the texts of standard dialog buttons.
    EXPECT_TRUE(installedResources().qtCatalogueLoaded);
    // Texts in the QPlatformTheme context are looked up in that catalogue; an untranslated one
    // comes back unchanged.
    EXPECT_NE(str(QCoreApplication::translate("QPlatformTheme", "OK")), "OK");
    EXPECT_NE(str(QCoreApplication::translate("QPlatformTheme", "Cancel")), "Cancel");
}

TEST(WindowLanguage, OnlyChineseLocalesGetTheChineseCatalogue) {
    EXPECT_TRUE(wantsChineseCatalogue(QLocale(QLocale::Chinese, QLocale::China)));
    EXPECT_TRUE(wantsChineseCatalogue(QLocale(QLocale::Chinese, QLocale::Taiwan)));
    EXPECT_FALSE(wantsChineseCatalogue(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_FALSE(wantsChineseCatalogue(QLocale(QLocale::German, QLocale::Germany)));
    // The C locale counts as not Chinese.
    EXPECT_FALSE(wantsChineseCatalogue(QLocale::c()));
}

// The heat dialog in both languages: every label shows its whole text.
TEST(WindowLanguage, HeatDialogLabelsAreNotCutOff) {
    // Labels narrower than their size hint are recorded by text for the failure message.
    std::vector<std::string> cut;
    ScopedTestDialogs dialogs;
    // Runs when the heat dialog would be shown: the labels are measured, then the dialog is
    // rejected, which makes the call return false.
    dialogs->onInput = [&](QDialog& dialog) {
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->width() < label->sizeHint().width())
                cut.push_back(str(label->text()));
        return int(QDialog::Rejected);
    };
    // Once in English, once in Chinese, so both languages' label lengths are measured.
    QCoreApplication::removeTranslator(&installedTranslator());
    EXPECT_FALSE(prepareSetPrintHeatPara());
    QCoreApplication::installTranslator(&installedTranslator());
    EXPECT_FALSE(prepareSetPrintHeatPara());
    EXPECT_TRUE(cut.empty()) << cut.front();
}

namespace {

// The English window for its lifetime, even when an assertion leaves the test early.
class EnglishWindow {
public:
    // Constructor and destructor pair the removal and reinstall, so an early return from an ASSERT
    // still restores the Chinese texts.
    EnglishWindow() { QCoreApplication::removeTranslator(&installedTranslator()); }
    ~EnglishWindow() { QCoreApplication::installTranslator(&installedTranslator()); }
};

}  // namespace

// Every failure code has its own sentence in both languages; the Chinese window leads with its
// sentence and keeps the library's (which names the port) as the detail, the English window
// shows the library's alone.
TEST(WindowLanguage, FailureReasonsAreInTheWindowsLanguageWithTheLibrarysSentenceBeside) {
    // The Chinese sentences come from the catalogue, so without it every check below would fail.
    ASSERT_TRUE(installedResources().catalogueLoaded);
    const QString library = QStringLiteral("cannot open /dev/ttyS9: no such device");
    QStringList chinese;
    // Every code from VK_ERR_INVALID_ARGUMENT to VK_ERR_OUT_OF_MEMORY needs a non-empty,
    // translated sentence not shared with another code.
    for (int code = VK_ERR_INVALID_ARGUMENT; code <= VK_ERR_OUT_OF_MEMORY; ++code) {
        const QString sentence = errorSentence(code);
        EXPECT_FALSE(sentence.isEmpty()) << "code " << code;
        EXPECT_FALSE(looksUntranslated(sentence)) << "code " << code << ": " << str(sentence);
        EXPECT_FALSE(chinese.contains(sentence)) << "code " << code << " shares a sentence";
        chinese << sentence;
        const FailureReason reason = failureReason(code, library);
        EXPECT_EQ(reason.sentence, sentence) << "code " << code;
        EXPECT_EQ(reason.detail, library) << "code " << code;
        // lines() is the sentence, a newline, then the library's text.
        EXPECT_EQ(reason.lines(), sentence + "\n" + library) << "code " << code;
    }
    // A code newer than the table still gets a sentence in the window's language.
    EXPECT_FALSE(looksUntranslated(errorSentence(999))) << str(errorSentence(999));
    // A code outside the table gets a generic sentence that names the number.
    EXPECT_TRUE(errorSentence(999).contains("999"));
    // No error gives no sentence.
    EXPECT_TRUE(failureReason(VK_ERR_NONE, QString()).sentence.isEmpty());

    EnglishWindow english;
    for (int code = VK_ERR_INVALID_ARGUMENT; code <= VK_ERR_OUT_OF_MEMORY; ++code) {
        // In English the sentences must contain Latin words, so the English table is used.
        EXPECT_TRUE(looksUntranslated(errorSentence(code))) << "code " << code;
        const FailureReason reason = failureReason(code, library);
        // In English the library's text becomes the sentence itself and no detail is added.
        EXPECT_EQ(reason.sentence, library) << "code " << code;
        EXPECT_TRUE(reason.detail.isEmpty()) << "code " << code;
    }
    // With no library text the window's own sentence is used even in English.
    EXPECT_EQ(str(failureReason(VK_ERR_NOT_FOUND, QString()).sentence),
              str(errorSentence(VK_ERR_NOT_FOUND)))
        << "no sentence from the library: the window's own";
}

// The query results stay English in the box text in both languages (exact, as specified); the
// Chinese window translates each line for the detail, the English one adds none.
TEST(WindowLanguage, QueryResultLinesGetAChineseTranslationLineByLine) {
    // English result texts from the query formatters, each checked for a Chinese translation with
    // the same number of lines.
    QStringList results;
    // Every status line once: 0x0C686C08 sets all conditions but "not taken out", which 0x04 shows.
    for (int status : {0x0C686C08, 0x00000004, -1})
        results << printerStatusText(status);
    // Buffer and print results for success and each listed failure code.
    for (int code : {0, -1, -2, -3, -4, -102, -103})
        results << bufferEmptyText(code) << printResultText(code);
    for (const QString& english : results) {
        const QString translated = resultTextTranslation(english);
        EXPECT_FALSE(translated.isEmpty()) << str(english);
        EXPECT_FALSE(looksUntranslated(translated)) << str(translated);
        // The English lines end with "\r\n" and may leave an empty tail, so empty parts are
        // skipped; the translation uses plain '\n'.
        EXPECT_EQ(translated.split('\n').size(),
                  english.split("\r\n", Qt::SkipEmptyParts).size())
            << str(english) << " -> " << str(translated);
    }
    // The translated status starts with the four status bytes in hex, from the lowest, 0x16, to
    // the highest, 0x12.
    EXPECT_TRUE(resultTextTranslation(printerStatusText(0x12121216)).startsWith(
        QString::fromUtf8("查询成功 16 12 12 12")));

    EnglishWindow english;
    // In English no translation is produced.
    for (const QString& text : results)
        EXPECT_TRUE(resultTextTranslation(text).isEmpty()) << str(text);
}

// What the operator reads after a failed call, through the real paths: the Write failed box,
// a failed query's box and the status line of a failed open.
TEST(WindowLanguage, FailedCallsAreExplainedInChineseWithTheLibrarysSentenceBeside) {
    // The boxes are recorded instead of shown, and the window below gets the same presenter.
    ScopedTestDialogs dialogs;
    dialogs->onMessage = recordBox;
    shownBoxes.clear();
    // Writing on a null handle fails with -1 and leaves a library error text to read back.
    ASSERT_EQ(Port_Write(nullptr, "x", 1, 100), -1);
    const std::string library = Port_GetLastErrorText();
    ASSERT_FALSE(library.empty());
    presentWriteFailed();
    // A query on a null handle fails too, producing the second box.
    testQueryPrinterBufferEmpty(nullptr);
    const std::string queryLibrary = Port_GetLastErrorText();
    ASSERT_EQ(shownBoxes.size(), 2u);
    for (size_t i = 0; i < shownBoxes.size(); ++i) {
        // The detail's first line is the Chinese sentence, its last the library's text.
        const QStringList lines = shownBoxes[i].detail.split('\n');
        ASSERT_GE(lines.size(), 2) << str(shownBoxes[i].detail);
        EXPECT_FALSE(looksUntranslated(lines.front())) << str(shownBoxes[i].detail);
        EXPECT_EQ(str(lines.back()), i == 0 ? library : queryLibrary)
            << "the library's sentence stays as the detail";
    }
    EXPECT_EQ(str(shownBoxes[0].text), "Write failed");
    // A null handle maps to VK_ERR_INVALID_HANDLE, whose sentence follows the "写入失败：" prefix.
    EXPECT_EQ(str(shownBoxes[0].detail.section('\n', 0, 0)),
              str(QString::fromUtf8("写入失败：") + errorSentence(VK_ERR_INVALID_HANDLE)));
    // A failed query on a null handle is reported as a closed port.
    EXPECT_EQ(str(shownBoxes[1].text), "Port closed");

    {
        EnglishWindow english;
        shownBoxes.clear();
        ASSERT_EQ(Port_Write(nullptr, "x", 1, 100), -1);
        presentWriteFailed();
        ASSERT_EQ(shownBoxes.size(), 1u);
        // The English detail is the library's text alone, with no Chinese line above it.
        EXPECT_EQ(str(shownBoxes[0].detail), library) << "English: the library's sentence alone";
    }

    const unsigned short refused = closedLoopbackPort();
    ASSERT_NE(refused, 0);
    Widget widget(dialogs.presenter());
    widget.show();
    widget.findChild<QRadioButton*>("rbTcp")->click();
    widget.findChild<QComboBox*>("cbxNetPrinterIP")->setEditText("127.0.0.1");
    widget.findChild<QLineEdit*>("lineEditTcpPort")->setText(QString::number(refused));
    widget.findChild<QAbstractButton*>("btnOpenPort")->click();
    // Waits until the open attempt against the refused port has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !widget.isOpening(); }, 15000));
    const QLabel* status = widget.findChild<QLabel*>("labelPortStatus");
    EXPECT_FALSE(looksUntranslated(status->text())) << str(status->text());
    EXPECT_TRUE(status->text().contains("127.0.0.1:" + QString::number(refused)))
        << str(status->text());
    // The Chinese status line carries the window's own sentence for a refused connection and the
    // address.
    EXPECT_TRUE(status->text().contains(errorSentence(VK_ERR_CONNECTION_REFUSED)))
        << str(status->text());
    // The library's English text stays reachable as the label's tooltip.
    EXPECT_TRUE(status->toolTip().contains("refused")) << str(status->toolTip());
    widget.close();
}
