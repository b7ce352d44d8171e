// The Normal page's printer functions: the catalogue, the character-set block, the query
// boxes, the input dialogs (answered by a stand-in presenter) and the two file sends, run on file
// ports and on the virtual test printer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "AppTestEnvironment.h"
#include "FilePortBytes.h"
#include "FunctionTestCatalogue.h"
#include "FunctionTests.h"
#include "RQInputDialog.h"
#include "VirtualPrinter.h"
#include "Widget.h"

namespace {

// Answers the dialog in place of its modal loop, for as long as it is alive.
class DialogAnswer {
public:
    // The runner receives the dialog itself and returns the code its exec would have given. The
    // InputTests answers fill fields or click buttons through it before returning.
    explicit DialogAnswer(TestDialogs::InputHandler runner) { dialogs_->onInput = std::move(runner); }

private:
    ScopedTestDialogs dialogs_;
};

// The file name chooseFile hands back as the operator's choice. Each FileTests row sets it before
// running its test.
QString chosenFile;
// Both are overwritten on every file dialog, so after a row they hold that row's caption and
// filter. If a test never asks for a file, they keep the previous row's values.
QString lastCaption;
QString lastFilter;
// Stands in for the file dialog: it records the caption and filter, ignores the mode, parent and
// fourth argument, and returns chosenFile.
QString chooseFile(DialogPresenter::FileMode, QWidget*, const QString& caption, const QString&,
                   const QString& filter)
{
    lastCaption = caption;
    lastFilter = filter;
    return chosenFile;
}

}  // namespace

TEST(FunctionTestCatalogue, GroupsAndItemsInTableOrderWithTranslatedNames) {
    const QList<FunctionTestGroup> groups = buildFunctionTestGroups();
    struct Row {
        const char* group;
        int items;
        const char* firstItem;
    };
    // Names are English source texts compared after tr, so the table holds with or without a
    // loaded catalogue. The first item is matched only as a prefix, because "Cash drawer " gets a
    // number appended.
    const Row rows[] = {
        /* 0 */ {"Basic", 3, "Self-test page"},
        /* 1 */ {"Query", 3, "Printer buffer"},
        /* 2 */ {"Hardware", 9, "Cash drawer "},
        /* 3 */ {"Black mark", 9, "Black mark mode on"},
        /* 4 */ {"Label mode", 4, "Label mode on"},
        /* 5 */ {"Sample tickets", 6, "Standard mode, 58 mm ticket"},
        /* 6 */ {"Print file", 2, "Bin File"},
    };
    // Asserted rather than expected, because the loop below indexes all seven groups.
    ASSERT_EQ(groups.size(), 7);
    for (int r = 0; r < 7; ++r) {
        const FunctionTestGroup& group = groups[r];
        EXPECT_EQ(group.name, QObject::tr(rows[r].group)) << "row " << r;
        EXPECT_EQ(group.itemNames.size(), rows[r].items) << "row " << r;
        // The tests map is keyed by item name, so a repeated name would merge two entries and
        // leave it smaller than itemNames.
        EXPECT_EQ(group.tests.size(), rows[r].items) << "row " << r << ": names must be unique";
        EXPECT_TRUE(group.itemNames.value(0).startsWith(QObject::tr(rows[r].firstItem)))
            << "row " << r;
        // Every listed name must reach a test function; an unmapped name would give nullptr here.
        for (const QString& item : group.itemNames)
            EXPECT_NE(group.tests.value(item), nullptr) << "row " << r << " " << item.toStdString();
    }
    const QString drawer = QObject::tr("Cash drawer ");
    // The drawer items are the translated prefix plus a digit, e.g. "Cash drawer 1" and "Cash
    // drawer 2".
    EXPECT_EQ(groups[2].itemNames.mid(0, 2), QStringList({drawer + "1", drawer + "2"}));
    // The translated names are checked only when the installed catalogue loaded; otherwise the
    // translated texts equal the source texts and this part is skipped.
    if (installedResources().catalogueLoaded) {
        EXPECT_EQ(groups[0].name.toStdString(), "基本");
        EXPECT_EQ(groups[6].itemNames.value(1).toStdString(), "文本文件");
    }
    // The lookup takes a group index and an item name. Group 7 lies past the last group and
    // "nothing" is no item, so both give nullptr.
    EXPECT_EQ(findFunctionTest(groups, 0, groups[0].itemNames[2]), &testFontCheck);
    EXPECT_EQ(findFunctionTest(groups, 7, groups[0].itemNames[2]), nullptr);
    EXPECT_EQ(findFunctionTest(groups, 0, "nothing"), nullptr);
    // The tests that ask first have a preparer; the others none.
    int preparers = 0;
    for (const FunctionTestGroup& group : groups)
        preparers += group.preparers.size();
    // The total counts preparers in all seven groups together, not per group.
    EXPECT_EQ(preparers, 8);
    // Item 6 of the Hardware group is the print speed test, whose preparer asks for the speed.
    EXPECT_EQ(groups[2].preparers.value(groups[2].itemNames[6]), &prepareSetPrintSpeed);
    // An unknown item cannot be prepared, while font check prepares successfully.
    EXPECT_FALSE(prepareFunctionTest(groups, 0, "nothing"));
    EXPECT_TRUE(prepareFunctionTest(groups, 0, groups[0].itemNames[2]));
}

TEST(FontCheck, WritesThe741ByteBlockInOneWrite) {
    const QByteArray block = fontCheckBlock();
    ASSERT_EQ(block.size(), 741);
    struct Landmark {
        int offset;
        QByteArray bytes;
    };
    // These are landmarks at fixed offsets, not the whole block. An offset written as a sum is a
    // row start plus a position inside that row: 24 + 31 = 55 is where the first row ends.
    const Landmark marks[] = {
        /* 0 */ {0, QByteArray("\x1b\x40\x1b\x21\x00", 5)},
        /* 1 */ {5, QByteArray("\x1b\x70\x00\xff\xff\x1b\x70\x01\xff\xff", 10)},
        /* 2 */ {15, QByteArray("\x1b\x4a\x10\x0d\x1c\x2e\x1b\x74\x01\x21", 10)},
        /* 3 */ {24 + 31, QByteArray("\x0a\x0d\x40", 3)},  // end of the first row
        /* 4 */ {125, QByteArray("\x1c\x2e\x80", 3)},
        /* 5 */ {263, QByteArray("\x1b\x4a\x20\x0a\x1b\x21\x01\x0a\x21", 9)},
        /* 6 */ {505, QByteArray("\xff\x0a\x0d\x1c\x26\xa1\xa1\xa1\xfe\xa2\xa1", 11)},
        /* 7 */ {510 + 60, QByteArray("\xb0\xa1\xb1\xa1", 4)},
        /* 8 */ {726,
                 QByteArray("\xfe\xa1\x1b\x4a\x60\x0d\x0a\x0d\x0a\x0d\x0a\x1b\x69\x1b\x40", 15)},
    };
    // Bytes are compared as spaced hex text, so a failure shows readable bytes instead of raw
    // control characters.
    for (size_t r = 0; r < std::size(marks); ++r)
        EXPECT_EQ(hexOf(block.mid(marks[r].offset, marks[r].bytes.size())), hexOf(marks[r].bytes))
            << "row " << r;

    // Kept alive so that any box the font check shows is recorded and caught by the last check.
    BoxRecorder boxes;
    // The whole file written on a fresh file port must equal the block byte for byte.
    EXPECT_EQ(hexOf(bytesOf(testFontCheck)), hexOf(block));
    EXPECT_EQ(BoxRecorder::texts(), "");
}

TEST(QueryTexts, StatusLinesFollowTheBits) {
    struct Row {
        unsigned status;  // s1 in the low byte
        const char* text;
    };
    // The low byte is printed first, so 0x12121216 reads "16 12 12 12". Rows 0 and 1 differ only
    // in the top byte and show different status lines.
    const Row rows[] = {
        /* 0 */ {0x12121216, "Query Success 16 12 12 12\r\nPaper not takeout\r\n"},
        /* 1 */ {0x16121216, "Query Success 16 12 12 16\r\n"},
        /* 2 */ {0x0c00000a,
                 "Query Success 0A 00 00 0C\r\nDrawer opened\r\nPrinter offline\r\n"
                 "Paper near end\r\n"},
        /* 3 */ {0x046c6c04,
                 "Query Success 04 6C 6C 04\r\nCover up\r\nFeed key pressed\r\nNo paper\r\n"
                 "Error occured\r\nCutter error\r\nUnrecoverable error\r\n"
                 "Degree or voltage overrange\r\n"},
        /* 4 */ {0xffffffffu, "Query Failed\r\n"},
    };
    // 0xffffffff becomes -1 as an int, which prints "Query Failed" instead of four bytes.
    for (size_t r = 0; r < std::size(rows); ++r)
        EXPECT_EQ(printerStatusText(static_cast<int>(rows[r].status)).toStdString(), rows[r].text)
            << "row " << r;
}

TEST(QueryTexts, ResultCodesOfBufferAndPrintResult) {
    struct Row {
        int code;
        const char* buffer;
        const char* printResult;
    };
    // The port codes -1 to -3 read the same in both texts. Past those, the buffer text only tells
    // 0 ("Empty") from anything else. The print result names -102 and -103 and falls back to
    // "Print failed" for any other code, positive 7 included.
    const Row rows[] = {
        /* 0 */ {0, "Empty", "Print success"},
        /* 1 */ {-1, "Port closed", "Port closed"},
        /* 2 */ {-2, "Write failed", "Write failed"},
        /* 3 */ {-3, "Read failed", "Read failed"},
        /* 4 */ {-4, "Not empty", "Print failed"},
        /* 5 */ {-102, "Not empty", "Printer offline"},
        /* 6 */ {-103, "Not empty", "No paper"},
        /* 7 */ {7, "Not empty", "Print failed"},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        EXPECT_EQ(bufferEmptyText(rows[r].code).toStdString(), rows[r].buffer) << "row " << r;
        EXPECT_EQ(printResultText(rows[r].code).toStdString(), rows[r].printResult) << "row " << r;
    }
}

TEST(QueryBoxes, VirtualPrinterAnswersAndNoPort) {
    VirtualPrinter printer;
    // A zero port means listening failed; LastError then tells why.
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0) << printer.LastError();
    // These status bytes, low first, give row 0's "16 12 12 12" and its extra line.
    printer.SetStatusBytes({{0x16, 0x12, 0x12, 0x12}});
    printer.SetPrintResult(VirtualPrinter::kPrinted);
    // The file port is not used here, because the queries must read answers back from the virtual
    // printer.
    PrinterHandle* handle = Port_OpenTcp("127.0.0.1", port, 3000);
    ASSERT_NE(handle, nullptr);

    struct Row {
        PrinterHandle* handle;
        FunctionTest test;
        const char* title;
        const char* text;
    };
    // Rows 3 to 5 use no port: they keep the same titles but show the failure texts from the
    // tables above.
    const Row rows[] = {
        /* 0 */ {handle, testQueryPrinterStatus, "Printer status",
                 "Query Success 16 12 12 12\r\nPaper not takeout\r\n"},
        /* 1 */ {handle, testQueryPrinterBufferEmpty, "Printer buffer", "Empty"},
        /* 2 */ {handle, testQueryPrintResult, "Print result", "Print success"},
        /* 3 */ {nullptr, testQueryPrinterStatus, "Printer status", "Query Failed\r\n"},
        /* 4 */ {nullptr, testQueryPrinterBufferEmpty, "Printer buffer", "Port closed"},
        /* 5 */ {nullptr, testQueryPrintResult, "Print result", "Port closed"},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        // A fresh recorder per row clears earlier boxes, so each row must show exactly one box of
        // its own.
        BoxRecorder boxes;
        rows[r].test(rows[r].handle);
        ASSERT_EQ(BoxRecorder::boxes().size(), 1u) << "row " << r;
        const RecordedBox& box = BoxRecorder::boxes()[0];
        EXPECT_EQ(box.icon, QMessageBox::Information) << "row " << r;
        // The title is the query's translated name; the result text is never translated.
        EXPECT_EQ(box.title, QCoreApplication::translate("FunctionTests", rows[r].title))
            << "row " << r;
        EXPECT_EQ(box.text.toStdString(), rows[r].text) << "row " << r;
    }
    Port_Close(handle);
}

// Each action test gets no port. texts() equalling a single "Write failed" also proves that
// exactly one box was shown.
TEST(ActionTests, NoPortShowsWriteFailedOnceEach) {
    const FunctionTest tests[] = {
        /* 0 */ testPrintSelfTestPage, /* 1 */ testFontCheck, /* 2 */ testKickOutDrawer2,
        /* 3 */ testBeep,              /* 4 */ testPrintOnBlackMark, /* 5 */ testFeedLabel,
    };
    for (size_t r = 0; r < std::size(tests); ++r) {
        BoxRecorder boxes;
        tests[r](nullptr);
        EXPECT_EQ(BoxRecorder::texts(), "Write failed") << "row " << r;
    }
}

TEST(InputTests, AnswersBecomeTheirCommands) {
    using Answer = std::function<int(QDialog&)>;
    // Rejecting stands for the operator cancelling, after which the tests below must write
    // nothing.
    const Answer cancel = [](QDialog&) { return int(QDialog::Rejected); };
    // Sets the spin value as if typed, then accepts.
    const auto intAnswer = [](int value) {
        return Answer([value](QDialog& d) {
            static_cast<QInputDialog&>(d).setIntValue(value);
            return int(QDialog::Accepted);
        });
    };
    // Fills the three heat fields by object name and clicks OK or Cancel, so the dialog's own
    // input handling runs.
    const auto heatAnswer = [](const char* dots, const char* on, const char* off, bool ok) {
        return Answer([=](QDialog& d) {
            auto& dialog = static_cast<RQInputDialog&>(d);
            dialog.findChild<QLineEdit*>("lineEditHeatDots")->setText(dots);
            dialog.findChild<QLineEdit*>("lineEditHeatOnTime")->setText(on);
            dialog.findChild<QLineEdit*>("lineEditHeatOffTime")->setText(off);
            (ok ? dialog.okButton() : dialog.cancelButton())->click();
            return int(QDialog::Rejected);  // only `accepted` counts
        });
    };
    // Several expected sequences end with a self-test page after the setting.
    const auto selfTest = [](PrinterHandle* h) { Pos_PrintSelfTestPage(h); };
    struct Row {
        FunctionTest test;
        Answer answer;
        std::function<void(PrinterHandle*)> expected;
    };
    // The cut and print positions are multiplied by 8 before they reach the printer: -5 becomes
    // -40 and 12 becomes 96. The find length 250 passes through unchanged. Row 6 shows that
    // non-numeric heat fields become 0 while "1200" is kept.
    const Row rows[] = {
        /* 0 */ {testSetBlackMarkPaperCutPosition, intAnswer(-5),
                 [](PrinterHandle* h) { Pos_SetBlackMarkPaperCutPosition(h, -40); }},
        /* 1 */ {testSetBlackMarkPaperPrintPosition, intAnswer(12),
                 [](PrinterHandle* h) { Pos_SetBlackMarkPaperPrintPosition(h, 96); }},
        /* 2 */ {testSetBlackMarkFindLength, intAnswer(250),
                 [](PrinterHandle* h) { Pos_SetBlackMarkMaxFindLength(h, 250); }},
        /* 3 */ {testSetPrintSpeed, intAnswer(150),
                 [&](PrinterHandle* h) { Pos_SetPrintSpeed(h, 150); selfTest(h); }},
        /* 4 */ {testSetPrintDensity,
                 [](QDialog& d) {
                     // The density is chosen by its shown item text, so the text must match the
                     // translated combo item exactly.
                     static_cast<QInputDialog&>(d).setTextValue(
                         "1. " + QCoreApplication::translate("FunctionTests", "Normal"));
                     return int(QDialog::Accepted);
                 },
                 [&](PrinterHandle* h) { Pos_SetPrintDensity(h, 1); selfTest(h); }},
        /* 5 */ {testSetPrintHeatPara, heatAnswer("80", "800", "20", true),
                 [&](PrinterHandle* h) { Pos_SetPrintHeatPara(h, 80, 800, 20); selfTest(h); }},
        /* 6 */ {testSetPrintHeatPara, heatAnswer("abc", "1200", "x5", true),
                 [&](PrinterHandle* h) { Pos_SetPrintHeatPara(h, 0, 1200, 0); selfTest(h); }},
        /* 7 */ {testSetPrintHeatPara, heatAnswer("80", "800", "20", false),
                 [](PrinterHandle*) {}},
        /* 8 */ {testSetBlackMarkPaperCutPosition, cancel, [](PrinterHandle*) {}},
        /* 9 */ {testSetPrintDensity, cancel, [](PrinterHandle*) {}},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        BoxRecorder boxes;
        DialogAnswer answer(rows[r].answer);
        // Both sides run on separate fresh file ports, so only the written bytes are compared, not
        // the calls.
        EXPECT_EQ(hexOf(bytesOf(rows[r].test)), hexOf(bytesOf(rows[r].expected))) << "row " << r;
        EXPECT_EQ(BoxRecorder::texts(), "") << "row " << r;
    }
}

TEST(InputTests, DialogsAreSetUpAsTheOperatorSeesThem) {
    QString seen;
    // Records what each dialog shows, then rejects it, so none of the tests below writes a
    // command.
    DialogAnswer answer([&](QDialog& d) {
        if (auto* input = qobject_cast<QInputDialog*>(&d)) {
            // Format: title|label|value|min..max|items;. An integer dialog has no items, which
            // leaves "|;" at the end.
            seen += QString("%1|%2|%3|%4..%5|%6;")
                        .arg(input->windowTitle(), input->labelText())
                        .arg(input->intValue())
                        .arg(input->intMinimum())
                        .arg(input->intMaximum())
                        .arg(input->comboBoxItems().join(","));
        } else if (auto* rq = qobject_cast<RQInputDialog*>(&d)) {
            // Format: title WxH ok x,y text;. The OK button's position and text are recorded
            // alongside the size.
            seen += QString("%1 %2x%3 ok %4,%5 %6;")
                        .arg(rq->windowTitle())
                        .arg(rq->width())
                        .arg(rq->height())
                        .arg(rq->okButton()->x())
                        .arg(rq->okButton()->y())
                        .arg(rq->okButton()->text());
        }
        return int(QDialog::Rejected);
    });
    // No port is needed, because every dialog is rejected before anything is sent.
    testSetBlackMarkFindLength(nullptr);
    testSetPrintSpeed(nullptr);
    testSetPrintDensity(nullptr);
    testSetPrintHeatPara(nullptr);
    const auto tr = [](const char* text) {
        return QCoreApplication::translate("FunctionTests", text);
    };
    const QString ok = QCoreApplication::translate("RQInputDialog", "OK");
    // The heat dialog's size is copied from seen itself, because its width varies with the label
    // texts.
    EXPECT_EQ(seen.toStdString(),
              (tr("Black mark") + "|" + tr("Longest search (mm):") + "|300|1..500|;" +
               tr("Print speed") + "|" + tr("Speed (mm/s):") + "|20|1..300|;" + tr("Print density") +
               "|" + tr("Density:") + "|0|0..99|0. " + tr("Light") + ",1. " + tr("Normal") +
               ",2. " + tr("Dark") + ";" + tr("Heating") + " ")
                      .toStdString() +
                  seen.section(' ', -4, -4).toStdString() + " ok 20,140 " + ok.toStdString() +
                  ";");
    // The heat dialog grows with its labels, never below its first size.
    const QStringList size = seen.section(' ', -4, -4).split('x');
    // The width may exceed 240, but the height is fixed.
    EXPECT_GE(size.value(0).toInt(), 240);
    EXPECT_EQ(size.value(1).toInt(), 200);
}

TEST(FileTests, BinAndTxtFilesReachThePrinter) {
    QTemporaryDir dir;
    // Writes the file and returns its path; a failed write would surface as a byte mismatch in
    // that row.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return dir.filePath(name);
    };
    // The zero byte in the middle must be sent too, since the expected call writes all 8 bytes.
    const QByteArray binary("\x1b\x40\x00\xff\x1d\x56\x42\x00", 8);
    const QString text = QString::fromUtf8(u8"Kassenbon Grüße\n打印测试");
    // The calls a text file must turn into: multi-byte mode, encoding 1, the text as UTF-16, three
    // line feeds and a beep.
    const auto txtCalls = [](const QString& t) {
        return [t](PrinterHandle* h) {
            Pos_SetMultiByteMode(h);
            Pos_SetMultiByteEncoding(h, 1);
            Pos_PrintTextUTF8(h, u16(t));
            Pos_FeedLines(h, 3);
            Pos_Beep(h, 3, 300);
        };
    };
    struct Row {
        FunctionTest test;
        QString file;  // empty: cancelled
        std::function<void(PrinterHandle*)> expected;
        const char* filter;
    };
    // An empty file, a missing file and a cancelled choice all write nothing and, by the last
    // check in the loop, show no box.
    const Row rows[] = {
        /* 0 */ {testBinFile, write("a.bin", binary),
                 [&](PrinterHandle* h) { Port_Write(h, binary.constData(), 8, 1000); },
                 "Bin files (*.bin);;All Files (*.*)"},
        /* 1 */ {testBinFile, write("empty.bin", QByteArray()), [](PrinterHandle*) {},
                 "Bin files (*.bin);;All Files (*.*)"},
        /* 2 */ {testBinFile, dir.filePath("missing.bin"), [](PrinterHandle*) {},
                 "Bin files (*.bin);;All Files (*.*)"},
        /* 3 */ {testBinFile, QString(), [](PrinterHandle*) {},
                 "Bin files (*.bin);;All Files (*.*)"},
        // A byte-order mark decides the encoding whatever the locale.
        /* 4 */ {testTxtFile, write("bom.txt", QByteArray("\xef\xbb\xbf") + text.toUtf8()),
                 txtCalls(text), "Text files (*.txt);;All Files (*.*)"},
        /* 5 */ {testTxtFile, QString(), [](PrinterHandle*) {},
                 "Text files (*.txt);;All Files (*.*)"},
    };
    // The file hook stays in place for the whole test, across all rows and the final no-port
    // check.
    ScopedTestDialogs files;
    files->onFile = chooseFile;
    for (size_t r = 0; r < std::size(rows); ++r) {
        BoxRecorder boxes;
        chosenFile = rows[r].file;
        EXPECT_EQ(hexOf(bytesOf(rows[r].test)), hexOf(bytesOf(rows[r].expected))) << "row " << r;
        // Even cancelled rows opened the file dialog, with this caption and the row's filter.
        EXPECT_EQ(lastCaption, QCoreApplication::translate("FunctionTests", "Open File"))
            << "row " << r;
        EXPECT_EQ(lastFilter, QCoreApplication::translate("FunctionTests", rows[r].filter))
            << "row " << r;
        EXPECT_EQ(BoxRecorder::texts(), "") << "row " << r;
    }
    // A readable file with no port shows a single "Write failed" box.
    chosenFile = dir.filePath("a.bin");
    BoxRecorder boxes;
    testBinFile(nullptr);
    EXPECT_EQ(BoxRecorder::texts(), "Write failed");
}

// The two lists of the Normal page, clicked in the window on an open file port.
TEST(FunctionTestLists, GroupClickListsItemsOnceAndItemClickRunsItsTest) {
    QTemporaryDir dir;
    BoxRecorder boxes;
    Widget widget(boxes.presenter());
    widget.show();
    // Choosing the file port first makes the file name field and open button apply to a file.
    widget.findChild<QRadioButton*>("rbFile")->click();
    const QString path = dir.filePath("lists.bin");
    widget.findChild<QLineEdit*>("lineEditFileName")->setText(path);
    widget.findChild<QAbstractButton*>("btnOpenPort")->click();
    // Opening runs asynchronously, so the test waits up to 15 s for it to finish before checking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !widget.isOpening(); }, 15000));
    // The close button appears only once the port is open.
    ASSERT_TRUE(widget.findChild<QWidget*>("btnClosePort")->isVisible()) << "port did not open";

    auto* groups = widget.findChild<QListWidget*>("listWidgetFunctionTest");
    auto* details = widget.findChild<QListWidget*>("listWidgetDetailTest");
    ASSERT_EQ(groups->count(), 7);
    EXPECT_EQ(groups->item(2)->text(), QObject::tr("Hardware"));
    // Clicking the same group twice must still list nine items; the detail list is replaced, not
    // appended to.
    for (int click = 0; click < 2; ++click) {
        // Emitting itemClicked does not move the selection, so the row is made current first, as a
        // real click would.
        groups->setCurrentRow(2);
        emit groups->itemClicked(groups->item(2));
        EXPECT_EQ(details->count(), 9) << "click " << click;
    }
    EXPECT_EQ(details->item(2)->text(), QObject::tr("Beep"));
    emit details->itemClicked(details->item(2));  // Beep
    groups->setCurrentRow(0);
    emit groups->itemClicked(groups->item(0));
    ASSERT_EQ(details->count(), 3);
    emit details->itemClicked(details->item(2));  // FontCheck
    // Tests run as queued jobs, so the test waits for the queue to drain before closing, or the
    // file could lack bytes.
    ASSERT_TRUE(widget.jobQueue()->waitUntilIdle(30000));
    widget.findChild<QAbstractButton*>("btnClosePort")->click();
    widget.close();

    // The expected file is the beep followed by the font check block, in click order.
    const QByteArray beep = bytesOf([](PrinterHandle* h) { Pos_Beep(h, 3, 300); });
    EXPECT_EQ(hexOf(readWholeFile(path)), hexOf(beep + fontCheckBlock()));
    EXPECT_EQ(BoxRecorder::texts(), "");
}
