// The window with a port: opening on the worker, the received-bytes display, closing (by the
// window and by the printer), the Text and Cmd pages, the port lists and the printer search
// results. File ports write to a scratch folder; TCP ports reach a virtual printer on
// 127.0.0.1. Message boxes and file dialogs are answered by stand-ins, so no test waits for a
// click.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controller.h"
#include "QtDialogPresenter.h"
#include "TestDialogs.h"
#include "VirtualPrinter.h"
#include "Widget.h"
#include "vkprinter.h"

namespace {

using namespace std::chrono_literals;

// One message box as the window asked for it. recordBox stores these instead of showing anything,
// so a test can count and inspect them after the fact.
struct Box {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QString detail;
};
// Shared by every test in the file. SetUp clears it, and the encoding test clears it again for
// each row, so a size of 1 there refers to that row alone.
std::vector<Box> shownBoxes;

// Installed as dialogs->onMessage in SetUp. It returns at once, so code that would raise a box
// goes on without waiting for a click.
void recordBox(QMessageBox::Icon icon, const QString& title, const QString& text,
               const QString& detail)
{
    shownBoxes.push_back({icon, title, text, detail});
}

// The arguments of one file-dialog request, kept so the SelectFile test can check mode, parent,
// caption, folder and filter one by one.
struct FileDialogRequest {
    DialogPresenter::FileMode mode;
    QWidget* parent;
    QString caption;
    QString folder;
    QString filter;
};
// The test clears it before each click and answerFileDialog appends to it, so its size is the
// number of dialogs a single click asked for.
std::vector<FileDialogRequest> fileDialogAsked;
// Returned by every file dialog. Left empty it means a cancel; set to a path it means a choice, as
// the SelectFile rows use it.
QString fileDialogAnswer;

// Installed as dialogs->onFile in SetUp. It records the request and returns fileDialogAnswer
// without showing anything.
QString answerFileDialog(DialogPresenter::FileMode mode, QWidget* parent, const QString& caption,
                         const QString& folder, const QString& filter)
{
    fileDialogAsked.push_back({mode, parent, caption, folder, filter});
    return fileDialogAnswer;
}

// Turns text into std::string so gtest failure messages print the text itself instead of an object
// dump.
std::string str(const QString& text) { return text.toStdString(); }

// A file that cannot be opened reads as "<unreadable>". A missing file therefore never matches an
// expected empty content, while an existing empty file gives an empty array.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Space-separated lowercase hex, e.g. "1b 40 0a", so a mismatch shows exactly which byte differs.
std::string hex(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

// Hands the first modal dialog that shows up to `inspect`, then ends it with the result code
// inspect returns. A dialog can become the active modal widget before its exec() loop runs,
// and ending it then would leave exec() waiting on a hidden dialog; so the end is repeated
// until the dialog is gone (its exec() returned and it was destroyed). Should no dialog show
// within a minute, every open one is rejected: a broken test fails instead of hanging.
void whenModalShows(std::function<int(QDialog*)> inspect)
{
    // The timer has no parent; finish() hands it to deleteLater, so it lives until the polling
    // ends.
    auto* timer = new QTimer;
    // Shared through a shared_ptr by each copy of the lambda. ticks counts 20 ms polls, result is
    // what inspect returned, and dialog is a QPointer that becomes null once the dialog object is
    // destroyed.
    struct State {
        int ticks = 0;
        bool inspected = false;
        int result = QDialog::Rejected;
        QPointer<QDialog> dialog;
    };
    auto state = std::make_shared<State>();
    // Runs every 20 ms, including inside the dialog's own exec() loop. That nested loop is what
    // lets this code reach a dialog that blocks its caller.
    QObject::connect(timer, &QTimer::timeout, [timer, state, inspect] {
        auto finish = [timer] {
            timer->stop();
            timer->deleteLater();
        };
        // Only the first visible modal QDialog is passed to inspect; later ticks just keep ending
        // that same dialog.
        if (!state->inspected) {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (modal && modal->isVisible()) {
                state->inspected = true;
                state->dialog = modal;
                state->result = inspect(modal);
            }
        }
        if (state->inspected) {
            // A null QPointer means the dialog was destroyed, so its exec() has returned and the
            // polling can stop.
            if (!state->dialog) {
                finish();
                return;
            }
            state->dialog->done(state->result);
        }
        // Ticks keep counting after inspection, so a dialog that was found but is never destroyed
        // also reaches this limit and fails the test.
        if (++state->ticks > 3000) {  // 60 s of 20 ms
            finish();
            ADD_FAILURE() << "no modal dialog showed up, or it would not end";
            // Rejecting every top-level QDialog lets a blocked exec() return, so the test can
            // report its failure instead of hanging.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->reject();
        }
    });
    // Started before the code under test opens its dialog, so the caller arms this first and then
    // triggers the dialog.
    timer->start(20);
}

class WidgetPort : public ::testing::Test {
protected:
    // The hooks are set and shownBoxes is cleared before the Widget is built, so any box the
    // window raises while it is constructed is also counted.
    void SetUp() override
    {
        dialogs->onMessage = recordBox;
        dialogs->onFile = answerFileDialog;
        shownBoxes.clear();
        // An ASSERT in SetUp ends the test right there when the temporary folder could not be
        // made.
        ASSERT_TRUE(scratch.isValid());
        widget = std::make_unique<Widget>(dialogs);
        widget->show();
        // Made after show(), so the spy counts only closes that happen during the test body.
        closedSignals = std::make_unique<QSignalSpy>(widget.get(), &Widget::onPortClosedSignal);
        // Records each doOpenPort the controller emits. Argument 0 is the VKIOPortConfiguration
        // the window built, which the tests read back.
        requests = std::make_unique<QSignalSpy>(widget->portController(), &Controller::doOpenPort);
    }

    void TearDown() override
    {
        widget->close();  // closes whatever port is still open
        // The spies are dropped before the window, so neither outlives the object it watches.
        requests.reset();
        closedSignals.reset();
        widget.reset();
    }

    template <class T>
    T* child(const char* name)
    {
        // findChild searches all descendants recursively by objectName.
        T* found = widget->findChild<T*>(QString::fromLatin1(name));
        // Marks the test failed and names the missing widget, so a renamed object shows up as that
        // message.
        if (!found) ADD_FAILURE() << "no " << T::staticMetaObject.className() << " named " << name;
        return found;
    }

    // click() emits the button's signals the way a user click would, so the window's slot runs
    // before this returns.
    void click(const char* button) { child<QAbstractButton>(button)->click(); }

    // Clicks OpenPort and waits for the worker's answer: the window is disabled until then.
    // Returns the record the window sent.
    VKIOPortConfiguration openPort()
    {
        // The count is taken before the click, so exactly one new request is expected even when
        // the open fails.
        const int before = requests->count();
        click("btnOpenPort");
        // Checked right after click returns, before any event is processed: the window has to be
        // in its waiting state already.
        EXPECT_TRUE(widget->isOpening()) << "the window must wait for the worker";
        EXPECT_FALSE(child<QWidget>("btnOpenPort")->isEnabled()) << "no second open meanwhile";
        // qWaitFor processes events while it waits, which lets the worker's answer reach the
        // window. It gives up after 15 s.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !widget->isOpening(); }, 15000))
            << "the worker never answered";
        EXPECT_EQ(requests->count(), before + 1);
        // A default record is returned when no request was ever emitted, so callers never read
        // from an empty spy.
        return requests->isEmpty() ? VKIOPortConfiguration()
                                   : requests->last().at(0).value<VKIOPortConfiguration>();
    }

    // The File radio is chosen before the name is set, and the path is then opened through the
    // same flow openPort checks.
    void openFilePort(const QString& path)
    {
        child<QRadioButton>("rbFile")->click();
        child<QLineEdit>("lineEditFileName")->setText(path);
        openPort();
    }

    // setEditText accepts a host that is not among the combo's items.
    void openTcpPort(const QString& host, const QString& portText)
    {
        child<QRadioButton>("rbTcp")->click();
        child<QComboBox>("cbxNetPrinterIP")->setEditText(host);
        child<QLineEdit>("lineEditTcpPort")->setText(portText);
        openPort();
    }

    // The two window states, checked whole: every panel and button as the state wants it.
    bool showsOpenPort()
    {
        // Both state checks also require the window to be enabled, so a window still waiting for
        // the worker matches neither state.
        return !child<QWidget>("groupBoxEnumSelectPort")->isVisible() &&
               !child<QWidget>("btnEnumPort")->isVisible() &&
               !child<QWidget>("btnOpenPort")->isVisible() &&
               child<QWidget>("btnClosePort")->isVisible() &&
               child<QWidget>("groupBoxFunctionTest")->isVisible() && widget->isEnabled();
    }
    // The exact mirror of showsOpenPort. A window that switched only part of its panels matches
    // neither check.
    bool showsNoPort()
    {
        return child<QWidget>("groupBoxEnumSelectPort")->isVisible() &&
               child<QWidget>("btnEnumPort")->isVisible() &&
               child<QWidget>("btnOpenPort")->isVisible() &&
               !child<QWidget>("btnClosePort")->isVisible() &&
               !child<QWidget>("groupBoxFunctionTest")->isVisible() && widget->isEnabled();
    }

    // The send mode is picked before the text is set and sent, so this send uses it.
    void sendCmd(bool hexMode, const QString& text)
    {
        child<QRadioButton>(hexMode ? "radioButtonHexSend" : "radioButtonAsciiSend")->click();
        child<QPlainTextEdit>("plainTextEditSendCmd")->setPlainText(text);
        click("btnSendCmd");
        // The send runs as a job on the window's queue. Waiting until the queue is idle means the
        // bytes are out before the caller closes the port.
        EXPECT_TRUE(widget->jobQueue()->waitUntilIdle(30000)) << "the send never ended";
    }

    // The full contents of the receive pane; the TCP test compares it whole.
    QString received() { return child<QPlainTextEdit>("plainTextEditRecvCmd")->toPlainText(); }

    // QTemporaryDir deletes its folder and every file written into it when the fixture is
    // destroyed.
    QTemporaryDir scratch;
    std::unique_ptr<Widget> widget;
    std::unique_ptr<QSignalSpy> closedSignals;
    std::unique_ptr<QSignalSpy> requests;
    // Initialized with the member, before SetUp runs. The Widget receives this same pointer, so
    // hooks set in SetUp apply to the window's requests.
    std::shared_ptr<TestDialogs> dialogs = std::make_shared<TestDialogs>();
};

}  // namespace

// Each row opens a fresh file, prints and closes, so the file holds exactly one print's bytes.
TEST_F(WidgetPort, FilePortPrintsTheTextPageAndClosesOnce) {
    struct Row {
        QString text;  // null: the page's own sample text
    };
    const Row rows[] = {
        /* 0 */ {QString()},
        /* 1 */ {QString("")},  // the commands around the text still go out
        /* 2 */ {QString::fromUtf8(u8"Total 12,50 €\n打印")},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const QString path = scratch.filePath(QString("text%1.bin").arg(i));
        // A null text leaves the page as it is. Row 0 therefore prints whatever the page already
        // holds, and the next line reads that back either way.
        if (!rows[i].text.isNull())
            child<QPlainTextEdit>("plainTextEditText")->setPlainText(rows[i].text);
        const QString text = child<QPlainTextEdit>("plainTextEditText")->toPlainText();
        const int closedBefore = closedSignals->count();

        openFilePort(path);
        ASSERT_TRUE(showsOpenPort()) << "row " << i;
        // The File radio yields portType 128 in the record the window sent.
        EXPECT_EQ(requests->last().at(0).value<VKIOPortConfiguration>().portType, 128)
            << "row " << i;
        click("btnPrintText");
        ASSERT_TRUE(widget->jobQueue()->waitUntilIdle(30000)) << "row " << i;
        click("btnClosePort");
        EXPECT_TRUE(showsNoPort()) << "row " << i;
        QTest::qWait(50);  // anything queued by the close would arrive now
        // Exactly one close signal per close. A second one coming from queued work would already
        // have arrived during the wait above.
        EXPECT_EQ(closedSignals->count(), closedBefore + 1) << "row " << i;
        EXPECT_TRUE(showsNoPort()) << "row " << i;

        // FS &, ESC 9 1, the UTF-8 text, ESC d 3.
        const QByteArray expected = QByteArray("\x1c\x26\x1b\x39\x01") + text.toUtf8() +
                                    QByteArray("\x1b\x64\x03");
        // For row 1 only the commands remain: "1c 26 1b 39 01 1b 64 03".
        EXPECT_EQ(hex(fileBytes(path)), hex(expected)) << "row " << i;
    }
    // No row of this test may raise a message box.
    EXPECT_TRUE(shownBoxes.empty());
}

// The Text page's printer encoding: GBK in multi-byte mode, AUTO through the printer's code
// pages (ESC t per run, FS . to leave the multi-byte mode), and a text the choice cannot hold
// sends nothing and says which character.
TEST_F(WidgetPort, TextPageEncodingsChooseTheBytes) {
    struct Row {
        const char* encoding;
        QString text;
        QByteArray expected;  // before ESC d 3; empty: refused
    };
    // The byte counts are given explicitly so the arrays keep their embedded zero bytes; row 0's 9
    // bytes include a 0x00 that would otherwise end a C string.
    const Row rows[] = {
        /* 0 */ {"GBK", QString::fromUtf8(u8"打印"),
                 QByteArray("\x1c\x26\x1b\x39\x00\xb4\xf2\xd3\xa1", 9)},
        /* 1 */ {"AUTO", QString::fromUtf8(u8"Café 5€"),
                 QByteArray("Caf" "\x1c\x2e\x1b\x74\x10" "\xe9 5\x80", 12)},
        /* 2 */ {"CP437", QString::fromUtf8(u8"\U0001F600"), QByteArray()},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // Cleared for each row, so a size of 1 below means this row's refusal and nothing earlier.
        shownBoxes.clear();
        const QString path = scratch.filePath(QString("encoding%1.bin").arg(i));
        child<QPlainTextEdit>("plainTextEditText")->setPlainText(rows[i].text);
        auto* encodings = child<QComboBox>("cbxTextEncoding");
        // findText gives -1 for an encoding that is not listed, and setting index -1 clears the
        // choice; the ASSERT then catches the missing entry.
        encodings->setCurrentIndex(encodings->findText(rows[i].encoding));
        ASSERT_EQ(encodings->currentText(), QString(rows[i].encoding)) << "row " << i;
        openFilePort(path);
        ASSERT_TRUE(showsOpenPort()) << "row " << i;
        click("btnPrintText");
        ASSERT_TRUE(widget->jobQueue()->waitUntilIdle(30000)) << "row " << i;
        QTest::qWait(50);  // the job's box reaches the GUI thread
        click("btnClosePort");
        // The open creates the file, so a refusal expects it to exist and be empty. A missing file
        // would read as "<unreadable>" and fail the check.
        if (rows[i].expected.isEmpty()) {
            EXPECT_EQ(hex(fileBytes(path)), hex(QByteArray())) << "row " << i;
            ASSERT_EQ(shownBoxes.size(), 1u) << "row " << i;
            // The box's detail has to name the character as its code point.
            EXPECT_TRUE(shownBoxes[0].detail.contains("U+1F600")) << "row " << i;
        } else {
            // The ESC d 3 bytes are appended only for rows that were printed.
            EXPECT_EQ(hex(fileBytes(path)), hex(rows[i].expected + QByteArray("\x1b\x64\x03")))
                << "row " << i;
            EXPECT_TRUE(shownBoxes.empty()) << "row " << i;
        }
    }
}

TEST_F(WidgetPort, CmdPageWritesHexAndLocalBytes) {
    struct Row {
        bool hexMode;
        QString text;
        QByteArray bytes;
    };
    // The expected bytes come from the same toLocal8Bit call, so the row holds under whatever
    // locale the test runs in.
    const QString local = QString::fromUtf8(u8"Grüße 打印\nline 2");
    // Row 2 shows that a lone trailing digit becomes its own byte (4 gives 04). Row 3 shows that
    // spaces, line breaks and commas all separate bytes (1 B2 gives 01 b2). Row 5 sends the
    // hex-looking text as plain characters.
    const Row rows[] = {
        /* 0 */ {true, "1b 40 0a", QByteArray("\x1b\x40\x0a")},
        /* 1 */ {true, "xyz", QByteArray()},  // nothing to send is no failure
        /* 2 */ {true, "1B 4", QByteArray("\x1b\x04", 2)},
        /* 3 */ {true, "1 B2\nff,80", QByteArray("\x01\xb2\xff\x80", 4)},
        /* 4 */ {false, local, local.toLocal8Bit()},  // unchanged, no line end added
        /* 5 */ {false, "1b 40", QByteArray("1b 40")},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const QString path = scratch.filePath(QString("cmd%1.bin").arg(i));
        openFilePort(path);
        ASSERT_TRUE(showsOpenPort()) << "row " << i;
        sendCmd(rows[i].hexMode, rows[i].text);
        click("btnClosePort");
        // The file is read after the close, when the port has let go of it.
        EXPECT_EQ(hex(fileBytes(path)), hex(rows[i].bytes)) << "row " << i;
        // A row with nothing to send, like "xyz", must not raise a box either.
        EXPECT_TRUE(shownBoxes.empty()) << "row " << i;
    }
}

TEST_F(WidgetPort, AShortWriteShowsWriteFailedAndKeepsThePortOpen) {
    // /dev/full takes what fits in the file buffer and refuses the rest.
    openFilePort("/dev/full");
    ASSERT_TRUE(showsOpenPort());
    // 64 KiB of 'A', sent in text mode, so the write cannot complete.
    sendCmd(false, QString(64 * 1024, 'A'));
    // Exactly one box for the one failed send.
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(str(shownBoxes[0].title), "Warning");
    EXPECT_EQ(str(shownBoxes[0].text), "Write failed");
    // A failed write leaves the window in its open-port state.
    EXPECT_TRUE(showsOpenPort());
}

TEST_F(WidgetPort, TcpPrinterRepliesShowInHexAndTextAndADropClosesThePort) {
    VirtualPrinter printer;
    // A result of 0 means the printer could not listen, and LastError tells why.
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0) << printer.LastError();
    openTcpPort("127.0.0.1", QString::number(port));
    ASSERT_TRUE(showsOpenPort());
    // The connection is accepted before the printer transmits, so its first bytes have a reader.
    ASSERT_TRUE(printer.WaitForConnectionsAccepted(1, 5s));

    // 17 bytes 00..10: a line break after the sixteenth and after the last.
    std::vector<std::uint8_t> seventeen;
    // Bytes 0x00 through 0x10 inclusive, 17 in all.
    for (int b = 0; b <= 0x10; ++b) seventeen.push_back(static_cast<std::uint8_t>(b));
    // Uppercase, space-separated, 16 bytes to a line. The seventeenth byte, 10, gets a line of its
    // own, and each line ends in a newline.
    const QString hexText = "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10\n";
    ASSERT_TRUE(printer.Transmit(seventeen));
    // Waits only for the length, then compares the text exactly on the next line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return received().size() >= hexText.size(); }, 5000));
    EXPECT_EQ(str(received()), str(hexText));

    // Text mode appends to what is there and stops at a zero byte.
    child<QRadioButton>("radioButtonAsciiRecv")->click();
    // 0x41 and 0x42 show as "AB"; the zero byte ends the text, so 0x43 never appears.
    ASSERT_TRUE(printer.Transmit({0x41, 0x42, 0x00, 0x43}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received().size() > hexText.size(); }, 5000));
    // The extra 100 ms gives any late character, such as the C, time to show up before the exact
    // comparison.
    QTest::qWait(100);
    // The text is appended straight after the hex lines, with no line break added.
    EXPECT_EQ(str(received()), str(hexText + "AB"));

    // The printer takes a command and hangs up: the window goes back to choosing a port.
    printer.DropConnectionAfter(2);
    sendCmd(true, "1b 40");
    // No button is clicked: the close is driven by the printer hanging up, and the test waits up
    // to 10 s for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsNoPort(); }, 10000));
    // Exactly one close signal in the whole test, the one from the drop.
    EXPECT_EQ(closedSignals->count(), 1);
    const std::vector<std::uint8_t> got = printer.Received();
    // The printer got the two command bytes and nothing else.
    EXPECT_EQ(got, (std::vector<std::uint8_t>{0x1b, 0x40}));
    EXPECT_TRUE(shownBoxes.empty());
}

TEST_F(WidgetPort, TcpPortTextTakesTheLow16BitsAndAFailedOpenChangesNothing) {
    VirtualPrinter printer;
    // 70000 is 0x11170, and its low 16 bits are 0x1170, which is 4464.
    ASSERT_EQ(printer.ListenTcp(4464), 4464) << printer.LastError();  // 70000 & 0xFFFF
    struct Row {
        const char* portText;
        int recordPort;
        bool opens;
    };
    // The record keeps 70000 even though the connection goes to 4464. A text that is not entirely
    // a number, like "print" or "70000x", puts 0 in the record.
    const Row rows[] = {
        /* 0 */ {"70000", 70000, true},
        /* 1 */ {"print", 0, false},  // port 0: nothing listens there
        /* 2 */ {"70000x", 0, false},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // Set to "stale" before each open; every row then expects the open to have emptied it,
        // whether or not the open succeeds.
        child<QLineEdit>("lineEditListenedBT2Address")->setText("stale");
        openTcpPort("127.0.0.1", rows[i].portText);
        const VKIOPortConfiguration sent = requests->last().at(0).value<VKIOPortConfiguration>();
        // The TCP radio yields portType 2.
        EXPECT_EQ(sent.portType, 2) << "row " << i;
        EXPECT_STREQ(sent.tcpHost, "127.0.0.1") << "row " << i;
        EXPECT_EQ(sent.tcpPort, rows[i].recordPort) << "row " << i;
        // Emptied on every row, including the failed ones.
        EXPECT_TRUE(child<QLineEdit>("lineEditListenedBT2Address")->text().isEmpty()) << "row " << i;
        if (rows[i].opens) {
            EXPECT_TRUE(showsOpenPort()) << "row " << i;
            EXPECT_TRUE(printer.WaitForConnectionsAccepted(1, 5s)) << "row " << i;
            click("btnClosePort");
        } else {
            // As before the click: same state, same choices, no message.
            EXPECT_TRUE(showsNoPort()) << "row " << i;
            // A failed open leaves the kind, host and port text as they were, so the operator can
            // correct and retry.
            EXPECT_TRUE(child<QRadioButton>("rbTcp")->isChecked()) << "row " << i;
            EXPECT_EQ(str(child<QComboBox>("cbxNetPrinterIP")->currentText()), "127.0.0.1")
                << "row " << i;
            EXPECT_EQ(str(child<QLineEdit>("lineEditTcpPort")->text()), rows[i].portText)
                << "row " << i;
        }
    }
    // A failed open here raises no message box.
    EXPECT_TRUE(shownBoxes.empty());
}

TEST_F(WidgetPort, EachPortKindSendsItsOwnFields) {
    // Every kind's fields are filled before any row, so each row can show that only its own kind's
    // fields reach the record.
    child<QComboBox>("cbxComPort")->setEditText("ttyVK9");
    child<QComboBox>("cbxComBaudrate")->setCurrentText("9600");
    child<QComboBox>("cbxComDatabits")->setCurrentText("7");
    // Parity and stop bits are set by index, and the record carries those indexes (2) as they are.
    child<QComboBox>("cbxComParity")->setCurrentIndex(2);
    child<QComboBox>("cbxComStopbits")->setCurrentIndex(2);
    child<QComboBox>("cbxUsbPort")->setEditText("/dev/usb/lpVK9");
    child<QComboBox>("cbxLptPort")->setEditText("lpVK9");
    child<QComboBox>("cbxDriverPort")->setEditText("no-such-queue");
    child<QComboBox>("cbxBt2Address")->setEditText("00:11:22:33:44:55");
    child<QComboBox>("cbxBt4Address")->setEditText("66:77:88:99:AA:BB");
    child<QAbstractButton>("chkBt4HighSpeed")->setChecked(true);
    child<QComboBox>("cbxUsbVidPid")->setEditText("VID:0x0FE6,PID:0x811E");

    using Check = std::function<void(const VKIOPortConfiguration&, size_t)>;
    struct Row {
        const char* radio;
        int portType;
        Check check;
    };
    const Row rows[] = {
        /* 0 */ {"rbCom", 1,
                 [](const VKIOPortConfiguration& p, size_t i) {
                     EXPECT_STREQ(p.comName, "ttyVK9") << "row " << i;
                     EXPECT_EQ(p.comBaudRate, 9600) << "row " << i;
                     EXPECT_EQ(p.comDataBits, 7) << "row " << i;
                     EXPECT_EQ(p.comParity, 2) << "row " << i;
                     EXPECT_EQ(p.comStopBits, 2) << "row " << i;
                     // Flow control is never touched by the test, so the 1 comes from the window's
                     // initial setting.
                     EXPECT_EQ(p.comFlowControl, 1) << "row " << i;
                 }},
        /* 1 */ {"rbUsb", 4,
                 [](const VKIOPortConfiguration& p, size_t i) {
                     EXPECT_STREQ(p.usbPath, "/dev/usb/lpVK9") << "row " << i;
                 }},
        /* 2 */ {"rbLpt", 8,
                 [](const VKIOPortConfiguration& p, size_t i) {
                     EXPECT_STREQ(p.lptName, "lpVK9") << "row " << i;
                 }},
        /* 3 */ {"rbDriver", 64,
                 [](const VKIOPortConfiguration& p, size_t i) {
                     EXPECT_STREQ(p.prnName, "no-such-queue") << "row " << i;
                 }},
        /* 4 */ {"rbBt2", 512,
                 [](const VKIOPortConfiguration& p, size_t i) {
                     EXPECT_STREQ(p.bt2Address, "00:11:22:33:44:55") << "row " << i;
                 }},
        /* 5 */ {"rbListenBt2", 1024,
                 [](const VKIOPortConfiguration& p, size_t i) {
                     // The 30000 ms timeout is not set here; it is what the window puts in for the
                     // listening kind.
                     EXPECT_EQ(p.listenBt2TimeoutMs, 30000) << "row " << i;
                 }},
        /* 6 */ {"rbBt4", 2048,
                 [](const VKIOPortConfiguration& p, size_t i) {
                     EXPECT_STREQ(p.bt4Address, "66:77:88:99:AA:BB") << "row " << i;
                     EXPECT_TRUE(p.bt4HighSpeed) << "row " << i;
                 }},
        /* 7 */ {"rbUsbVidPid", 4096,
                 [](const VKIOPortConfiguration& p, size_t i) {
                     EXPECT_STREQ(p.usbVidPid, "VID:0x0FE6,PID:0x811E") << "row " << i;
                 }},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // Hidden rows can still be chosen; the record follows the checked button.
        child<QRadioButton>(rows[i].radio)->setChecked(true);
        // openPort checks the waiting state and the single request for every kind.
        const VKIOPortConfiguration sent = openPort();
        EXPECT_EQ(sent.portType, rows[i].portType) << "row " << i;
        rows[i].check(sent, i);
        // tcpHost is a character array, so a zero first byte means the window left it empty for
        // this kind.
        EXPECT_EQ(sent.tcpHost[0], '\0') << "row " << i << ": only the kind's fields are filled";
        // Whatever the transport made of it, the window ends in one of its two states.
        if (showsOpenPort()) click("btnClosePort");
        // After the optional close, every row must end in the no-port state.
        EXPECT_TRUE(showsNoPort()) << "row " << i;
    }
    EXPECT_TRUE(shownBoxes.empty());
}

TEST_F(WidgetPort, AFileNameTooLongForItsFieldOpensNothing) {
    // Two path lengths around the field's 300 bytes, in a folder of their own so that a
    // shortened name would show up as a stray file there.
    const QString folder = scratch.filePath(QString(200, 'd'));
    // mkpath creates the folder with its 200-character name inside the scratch folder.
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Row {
        int pathBytes;
        bool opens;
    };
    // The rows place the limit at 299 path bytes: a 300-byte path and a longer one are both
    // refused.
    const Row rows[] = {
        /* 0 */ {299, true},
        /* 1 */ {300, false},
        /* 2 */ {420, false},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // Path bytes minus the folder's bytes minus one for the slash. For example, a 230-byte
        // folder and the 299 row give a name of 68 characters.
        const int nameLength = rows[i].pathBytes - static_cast<int>(folder.toLocal8Bit().size()) - 1;
        ASSERT_GT(nameLength, 0) << "row " << i;
        // Each row uses its own letter (a, b, c), so the names never repeat and a file left by one
        // row cannot pass for another's.
        const QString path = folder + "/" + QString(nameLength, QChar('a' + static_cast<int>(i)));
        // Guards the arithmetic: a scratch path with multi-byte characters would make the byte
        // count differ, and the row stops here.
        ASSERT_EQ(path.toLocal8Bit().size(), rows[i].pathBytes) << "row " << i;
        openFilePort(path);
        const VKIOPortConfiguration sent = requests->last().at(0).value<VKIOPortConfiguration>();
        // A refused file name is sent with portType 0.
        EXPECT_EQ(sent.portType, rows[i].opens ? 128 : 0) << "row " << i;
        EXPECT_EQ(showsOpenPort(), rows[i].opens) << "row " << i;
        // One file when the open succeeds and none otherwise, so a shortened name that still
        // created a file is caught.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), rows[i].opens ? 1 : 0) << "row " << i;
        if (rows[i].opens) {
            click("btnClosePort");
            // Removing the file keeps the next row's count starting from zero.
            ASSERT_TRUE(QFile::remove(path)) << "row " << i;
        }
        EXPECT_TRUE(showsNoPort()) << "row " << i;
    }
    EXPECT_TRUE(shownBoxes.empty());
}

TEST_F(WidgetPort, EnumPortListsExactlyWhatTheSdkFinds) {
    struct Row {
        const char* box;
        // Each SDK call takes a buffer, its size in bytes, and an int pointer; the test passes
        // null for the pointer.
        int (*call)(char16_t*, int, int*);
        int bufferBytes;
    };
    const Row rows[] = {
        /* 0 */ {"cbxComPort", Port_EnumCom, 8192},
        /* 1 */ {"cbxUsbPort", Port_EnumUsb, 8192},
        /* 2 */ {"cbxLptPort", Port_EnumLpt, 8192},
        /* 3 */ {"cbxDriverPort", Port_EnumPrn, 8192},
        /* 4 */ {"cbxUsbVidPid", Port_EnumUsbVidPid, 200},
    };
    // The hand-typed text is set before the enumeration runs, so the later check shows that the
    // enumeration leaves it alone.
    for (const Row& row : rows) child<QComboBox>(row.box)->setEditText("typed-by-hand");
    click("btnEnumPort");
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // What this machine has, read straight from the SDK (often nothing at all).
        std::vector<char16_t> buffer(static_cast<size_t>(rows[i].bufferBytes) / 2, u'\0');
        QStringList expected;
        // A nonzero result is read as a list of zero-terminated strings that ends at an empty one.
        // For "ttyS0\0ttyS1\0\0", at goes 0, then 6, then 12, where the zero stops the loop.
        if (rows[i].call(buffer.data(), rows[i].bufferBytes, nullptr) != 0) {
            for (size_t at = 0; at < buffer.size() && buffer[at] != u'\0';) {
                // fromUtf16 with no length reads up to the next zero.
                const QString text = QString::fromUtf16(&buffer[at]);
                expected << text;
                at += static_cast<size_t>(text.size()) + 1;
            }
        }
        QComboBox* box = child<QComboBox>(rows[i].box);
        QStringList items;
        for (int k = 0; k < box->count(); ++k) items << box->itemText(k);
        // The items must match the SDK's list exactly, in the same order and number.
        EXPECT_EQ(items, expected) << "row " << i << " " << rows[i].box;
        // A name typed by hand that the enumeration does not list stays in the field.
        EXPECT_EQ(box->currentText(), QString("typed-by-hand")) << "row " << i << " " << rows[i].box;
    }
}

TEST_F(WidgetPort, FoundDevicesAreAddedOnceByAddressAndOnceByName) {
    struct Row {
        const char* ip;
        const char* name;
        QStringList items;  // cbxNetPrinterIP afterwards
    };
    // Row 1 repeats row 0 and adds nothing. Row 2 has a name equal to its address, so it is added
    // once. Row 3's "kitchen" differs from "Kitchen" only in case and is still added. Row 4, with
    // an empty address and a blank name, adds nothing.
    const Row rows[] = {
        /* 0 */ {"192.168.1.20", "Kitchen", {"192.168.1.20", "Kitchen"}},
        /* 1 */ {"192.168.1.20", "Kitchen", {"192.168.1.20", "Kitchen"}},  // found again
        /* 2 */ {"192.168.1.21", "192.168.1.21",  // no name: the address stands for it
                 {"192.168.1.20", "Kitchen", "192.168.1.21"}},
        /* 3 */ {"192.168.1.22", "kitchen",
                 {"192.168.1.20", "Kitchen", "192.168.1.21", "192.168.1.22", "kitchen"}},
        /* 4 */ {"", "  ", {"192.168.1.20", "Kitchen", "192.168.1.21", "192.168.1.22", "kitchen"}},
    };
    QComboBox* box = child<QComboBox>("cbxNetPrinterIP");
    // Emptied first, so the list holds only what these calls add.
    box->clear();
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // As the search thread's signal would, queued or not.
        ASSERT_TRUE(QMetaObject::invokeMethod(
            widget.get(), "netPrinterDiscovered", Q_ARG(QString, "127.0.0.1"),
            Q_ARG(QString, "00-11-22-AA-BB-CC"), Q_ARG(QString, rows[i].ip),
            Q_ARG(QString, rows[i].name)))
            << "row " << i;
        QStringList items;
        for (int k = 0; k < box->count(); ++k) items << box->itemText(k);
        EXPECT_EQ(items, rows[i].items) << "row " << i << ": " << str(items.join(','));
    }

    // Bluetooth devices go by address into their own lists.
    for (const char* slot : {"btDeviceDiscovered", "bleDeviceDiscovered"}) {
        // Each slot gets the same address twice; the list must still end with one entry.
        for (int twice = 0; twice < 2; ++twice)
            ASSERT_TRUE(QMetaObject::invokeMethod(widget.get(), slot, Q_ARG(QString, "Printer"),
                                                  Q_ARG(QString, "00:11:22:33:44:55")));
    }
    for (const char* name : {"cbxBt2Address", "cbxBt4Address"}) {
        QComboBox* list = child<QComboBox>(name);
        // One entry each shows the second report of the same address was not added again.
        EXPECT_EQ(list->count(), 1) << name;
        EXPECT_EQ(str(list->itemText(0)), "00:11:22:33:44:55") << name;
    }
}

TEST_F(WidgetPort, SearchButtonsComeBackWhenTheirSearchEnds) {
    // The start-up search already ran (and found nothing in this private network).
    for (const char* name : {"btnSearchNetPrinter", "btnSearchBT2Printer", "btnSearchBT4Printer"})
        EXPECT_TRUE(QTest::qWaitFor([&] { return child<QWidget>(name)->isEnabled(); }, 10000))
            << name;
    // After EnumPort, each of the three search buttons has to become enabled again within 10 s.
    click("btnEnumPort");
    for (const char* name : {"btnSearchNetPrinter", "btnSearchBT2Printer", "btnSearchBT4Printer"})
        EXPECT_TRUE(QTest::qWaitFor([&] { return child<QWidget>(name)->isEnabled(); }, 10000))
            << name;
}

TEST_F(WidgetPort, SelectFileTakesTheChosenPathOrChangesNothing) {
    struct Row {
        QString answer;  // empty: the operator cancels
    };
    const Row rows[] = {
        /* 0 */ {QString()},
        /* 1 */ {scratch.filePath("chosen.bin")},
    };
    // The text from before any click, which the cancel row must leave in place.
    const QString before = child<QLineEdit>("lineEditFileName")->text();
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // Row 0's null string is empty, so that row plays a cancel.
        fileDialogAnswer = rows[i].answer;
        fileDialogAsked.clear();
        click("btnSelectFile");
        // One click asks for exactly one dialog.
        ASSERT_EQ(fileDialogAsked.size(), 1u) << "row " << i;
        const FileDialogRequest& asked = fileDialogAsked[0];
        EXPECT_EQ(asked.mode, DialogPresenter::FileMode::Save) << "row " << i;
        EXPECT_EQ(asked.parent, widget.get()) << "row " << i;
        // translate gives whatever translation is loaded, so the check holds in any language.
        EXPECT_EQ(asked.caption, QCoreApplication::translate("Widget", "Select File"))
            << "row " << i;
        EXPECT_TRUE(asked.folder.isEmpty()) << "row " << i;
        EXPECT_EQ(asked.filter, QCoreApplication::translate("Widget", "Bin File(*.bin)"))
            << "row " << i;
        const bool chosen = !rows[i].answer.isEmpty();
        EXPECT_EQ(child<QLineEdit>("lineEditFileName")->text(), chosen ? rows[i].answer : before)
            << "row " << i;
        // Row 0 runs first, so the cancel is checked against the window's initial choice of kind.
        EXPECT_EQ(child<QRadioButton>("rbFile")->isChecked(), chosen) << "row " << i;
    }
    EXPECT_FALSE(QFile::exists(rows[1].answer)) << "the file is made by the open, not the choice";
}

TEST(QtDialogPresenter, WriteFailedIsAModalWarningWithoutParent) {
    bool seen = false;
    // Armed before the box opens, because presentWriteFailed blocks in the box's exec() until it
    // is ended.
    whenModalShows([&](QDialog* modal) -> int {
        auto* box = qobject_cast<QMessageBox*>(modal);
        seen = box != nullptr;
        EXPECT_TRUE(box);
        // A modal that is not a message box is rejected, so the call below still returns and the
        // failure is reported.
        if (!box) return QDialog::Rejected;
        EXPECT_EQ(str(box->windowTitle()), "Warning");
        EXPECT_EQ(str(box->text()), "Write failed");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->parentWidget(), nullptr);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        // The box ends with Ok, the only button it should offer.
        return QMessageBox::Ok;
    });
    QtDialogPresenter real;
    DialogPresenter::Scope scope(real);
    presentWriteFailed();  // the real box: returns once it is ended
    // seen is true only when the first modal to show was a QMessageBox.
    EXPECT_TRUE(seen);
}
