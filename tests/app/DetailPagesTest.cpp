// The Barcode, QRCode, Image and BarcodeLabel pages: the label run's layout and its CODE 128
// width estimate, the picture preparation, and each page clicked in the window on a file port
// (pictures decoded back to their dots).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "BarcodeLabelRun.h"
#include "DetailPages.h"
#include "FilePortBytes.h"
#include "VirtualPrinter.h"
#include "Widget.h"
#include "printer/RasterTestDecoders.h"

namespace {

// The exact run the label builder must produce for the default inputs, used both by the builder
// test and by the click on the label page. The four BARCODE and TEXT pairs sit 216 dots apart (-1,
// 215, 431, 647), and the counter line holds the default content.
const char kDefaultRun[] =
    "SIZE 108 mm, 15 mm\r\n"
    "SET COUNTER @1 1\r\nCLS\r\n@1=\"111111000001\"\r\n"
    "BARCODE -1,16,\"128\",32,1,0,2,4,@1\r\n"
    "TEXT -1,78,\"TSS24.BF2\",0,1,1,\"\xd1\xf9\xc0\xfd\xc7\xa9\"\r\n"
    "BARCODE 215,16,\"128\",32,1,0,2,4,@1\r\n"
    "TEXT 215,78,\"TSS24.BF2\",0,1,1,\"\xd1\xf9\xc0\xfd\xc7\xa9\"\r\n"
    "BARCODE 431,16,\"128\",32,1,0,2,4,@1\r\n"
    "TEXT 431,78,\"TSS24.BF2\",0,1,1,\"\xd1\xf9\xc0\xfd\xc7\xa9\"\r\n"
    "BARCODE 647,16,\"128\",32,1,0,2,4,@1\r\n"
    "TEXT 647,78,\"TSS24.BF2\",0,1,1,\"\xd1\xf9\xc0\xfd\xc7\xa9\"\r\n"
    "PRINT 2,1\r\n";

// The path the file chooser returns next. An empty string acts as a cancelled dialog.
QString chosenPicture;
// The caption and filter the window last asked the chooser for, checked after the picture test.
QString chooserCaption;
QString chooserFilter;
// Installed as the presenter's onFile so no dialog opens. It records the caption and filter,
// ignores the mode, parent and third string, and hands back chosenPicture.
QString choosePicture(DialogPresenter::FileMode, QWidget*, const QString& caption,
                      const QString&, const QString& filter)
{
    chooserCaption = caption;
    chooserFilter = filter;
    return chosenPicture;
}

// Each test gets a shown Widget whose message boxes go to a BoxRecorder, plus a temporary
// directory for file ports and pictures.
class PagesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every file port writes into this directory, so without it no click result could be read.
        ASSERT_TRUE(dir.isValid());
        widget = std::make_unique<Widget>(boxes.presenter());
        widget->show();
    }
    void TearDown() override
    {
        widget->close();
        // Resetting here destroys the widget before the members are torn down; otherwise boxes,
        // declared after widget, would be destroyed first while the widget still uses its
        // presenter.
        widget.reset();
    }
    template <class T>
    T* child(const char* name)
    {
        // Lookup is by object name over all descendants. A miss records a failure and returns null
        // rather than aborting, since the ASSERT macros only work in functions returning void.
        T* found = widget->findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no widget named " << name;
        return found;
    }
    void setText(const char* lineEdit, const QString& text)
    {
        child<QLineEdit>(lineEdit)->setText(text);
    }

    // Opens a fresh file port, clicks the button and returns what reached the file.
    QByteArray clickOnFilePort(const char* button)
    {
        // The counter gives every call a new file (page1.bin, page2.bin, ...), so the bytes read
        // back come only from this click.
        const QString path = dir.filePath(QString("page%1.bin").arg(++serial));
        child<QRadioButton>("rbFile")->click();
        setText("lineEditFileName", path);
        child<QAbstractButton>("btnOpenPort")->click();
        // Opening runs on the worker thread, so the test keeps the event loop spinning for up to
        // 15 s until the widget stops reporting that it is opening.
        if (!QTest::qWaitFor([&] { return !widget->isOpening(); }, 15000))
            ADD_FAILURE() << "the worker never answered";
        // A visible close button is the window's sign that the port opened.
        if (!child<QWidget>("btnClosePort")->isVisible())
            ADD_FAILURE() << "the file port did not open";
        child<QAbstractButton>(button)->click();
        // Waits for the job queue to drain, for up to 30 s, so every byte of the job is in the
        // file before the port is closed.
        if (!widget->jobQueue()->waitUntilIdle(30000))
            ADD_FAILURE() << "the print job never ended";
        // The port is closed before the file is read, and the next call opens a fresh one.
        child<QAbstractButton>("btnClosePort")->click();
        return readWholeFile(path);
    }

    QTemporaryDir dir;
    int serial = 0;
    std::unique_ptr<Widget> widget;
    BoxRecorder boxes;
};

}  // namespace

// Worked from Code 128 symbol sizes of 11 modules each and a 13-module stop. For example, "123" is
// start C, pair 12, switch to B, 3 and check, which is 5 x 11 + 13 = 68. Empty content is start,
// check and stop: 11 + 11 + 13 = 35.
TEST(Code128Modules, EstimatesTheAutomaticCodeSets) {
    struct Row {
        QByteArray content;
        int modules;
    };
    const Row rows[] = {
        /*  0 */ {"123", 68},            // C 12, to B, 3
        /*  1 */ {"A", 46},              // B
        /*  2 */ {"", 35},               // start A, check, stop
        /*  3 */ {"111111000001", 101},  // C, six pairs
        /*  4 */ {"AB12345", 101},       // B A B 1, to C 23 45
        /*  5 */ {"12A", 68},            // B 1 2 A
        /*  6 */ {"\tA", 57},            // A
        /*  7 */ {"a\tb", 79},           // B, shifted tab
        /*  8 */ {"\ta\t", 79},          // A, shifted a
        /*  9 */ {"\tab", 79},           // A tab, to B a b
        /* 10 */ {"1234567", 90},        // C 12 34 56, to B 7
        /* 11 */ {"123\t", 79},          // A 1 2 3 tab
        /* 12 */ {"1234\t\t", 90},       // C 12 34, to A tab tab
        /* 13 */ {"1234ab", 90},         // C 12 34, to B a b
        /* 14 */ {"NO.\x80", 0},         // byte above 127
        /* 15 */ {QString::fromUtf8(u8"ü").toUtf8(), 0},
    };
    // The row index goes into each failure message because the table is checked in one loop.
    for (size_t r = 0; r < std::size(rows); ++r)
        EXPECT_EQ(code128Modules(rows[r].content), rows[r].modules) << "row " << r;
}

TEST(BarcodeLabelRun, DefaultsGiveFourLabelsAndRefusalsSendNothing) {
    // Only labelsPerRow, content and paperWidthMm are changed below. The remaining fields keep
    // these defaults.
    BarcodeLabelInputs defaults{108, 15, 4, 2, 2, "111111000001"};
    QByteArray run;
    ASSERT_TRUE(buildBarcodeLabelRun(defaults, &run));
    EXPECT_EQ(run.toStdString(), kDefaultRun);

    struct Row {
        int perRow;
        QByteArray content;
    };
    // Refusals cover label counts that are zero, negative or above kMaxLabelsPerRow, and content
    // holding a quote, CR or LF, which would break out of the quoted command text.
    const Row refused[] = {
        /* 0 */ {0, "1"},
        /* 1 */ {-3, "1"},
        /* 2 */ {kMaxLabelsPerRow + 1, "1"},
        /* 3 */ {4, "12\"\r\nPRINT 99"},  // would end the string and add a command
        /* 4 */ {4, "12\r"},
        /* 5 */ {4, "12\n"},
    };
    for (size_t r = 0; r < std::size(refused); ++r) {
        BarcodeLabelInputs in = defaults;
        in.labelsPerRow = refused[r].perRow;
        in.content = refused[r].content;
        // Pre-filled so the check proves a refused build leaves the output untouched instead of
        // emptying it.
        QByteArray out = "untouched";
        EXPECT_FALSE(buildBarcodeLabelRun(in, &out)) << "row " << r;
        EXPECT_EQ(out.toStdString(), "untouched") << "row " << r;
    }
    // Long runs are not cut at any fixed size.
    BarcodeLabelInputs wide = defaults;
    wide.labelsPerRow = kMaxLabelsPerRow;
    // A very wide paper with the largest label count forces a long run. It must still contain one
    // BARCODE command per label and end with the PRINT line. TEXT lines do not contain "BARCODE ",
    // so the count is exact.
    wide.paperWidthMm = 100000;
    ASSERT_TRUE(buildBarcodeLabelRun(wide, &run));
    EXPECT_EQ(run.count("BARCODE "), kMaxLabelsPerRow);
    EXPECT_TRUE(run.endsWith("PRINT 2,1\r\n"));
}

TEST(PicturePreparation, ProposalScalingAndAlphaOverWhite) {
    struct Row {
        QSize picture;
        QSize proposed;
    };
    // Widths above 384 are scaled down to 384 with the aspect kept: 800 x 600 times 0.48 gives 384
    // x 288. A 385 x 3 picture gives 3 x 384 / 385 = 2.99, truncated to 2. Narrower pictures keep
    // their size.
    const Row rows[] = {
        /* 0 */ {{800, 600}, {384, 288}},
        /* 1 */ {{300, 1000}, {300, 1000}},
        /* 2 */ {{385, 3}, {384, 2}},  // truncated
        /* 3 */ {{0, 0}, {0, 0}},      // not loadable
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        // An empty size builds a null QImage, which acts as a picture that could not be loaded.
        const QImage image = rows[r].picture.isEmpty()
                                 ? QImage()
                                 : QImage(rows[r].picture, QImage::Format_RGB32);
        EXPECT_EQ(proposedPrintSize(image), rows[r].proposed) << "row " << r;
    }

    QImage half(4, 2, QImage::Format_ARGB32);
    half.fill(qRgba(0, 0, 0, 128));
    // Half-transparent black over white becomes gray. 255 x (1 - 128 / 255) is exactly 127.
    const QImage gray = preparePrintPicture(half, 2, 3);
    ASSERT_FALSE(gray.isNull());
    EXPECT_EQ(gray.size(), QSize(2, 3));
    EXPECT_EQ(gray.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(gray.pixelColor(1, 2).red(), 127);  // 0 x a + (1 - a) x 255, a = 128 / 255
    // A width or height of zero or less, or a null source, gives a null result instead of an
    // image.
    EXPECT_TRUE(preparePrintPicture(half, 0, 3).isNull());
    EXPECT_TRUE(preparePrintPicture(half, 2, -1).isNull());
    EXPECT_TRUE(preparePrintPicture(QImage(), 2, 2).isNull());
}

TEST(PortTestLine, FormatsIndexAndStatus) {
    EXPECT_EQ(portTestCheckLine(7, 0x12121216).toStdString(),
              "CheckIndex: 7 Status: 12121216\r\n");
    // The status prints as eight uppercase hex digits, so -1 shows as FFFFFFFF.
    EXPECT_EQ(portTestCheckLine(519, -1).toStdString(), "CheckIndex: 519 Status: FFFFFFFF\r\n");
}

TEST_F(PagesWindow, BarcodeAndQRCodePagesSendTheirCommands) {
    // The expected bytes come from calling the library's own barcode calls into bytesOf, with the
    // same settings the page uses.
    const auto barcode = [](int type, const char* data) {
        return bytesOf([=](PrinterHandle* h) {
            Pos_SetBarcodeUnitWidth(h, 3);
            Pos_SetBarcodeHeight(h, 60);
            Pos_SetBarcodeHriFont(h, 0);
            Pos_SetBarcodeHriPosition(h, 2);
            Pos_PrintBarcode(h, type, data);
            Pos_FeedLines(h, 3);
        });
    };
    EXPECT_EQ(hexOf(clickOnFilePort("btnPrintBarcode")), hexOf(barcode(65, "12345678901")));
    // Combo index 8 changes both the barcode type passed (73 instead of 65) and the default data.
    child<QComboBox>("cbxBarcodeType")->setCurrentIndex(8);
    EXPECT_EQ(hexOf(clickOnFilePort("btnPrintBarcode")), hexOf(barcode(73, "{BNO.123456")));

    // Content with non-ASCII characters checks that the page sends the text as UTF-8.
    const QString qr = QString::fromUtf8(u8"https://example.test/订单?id=42");
    child<QPlainTextEdit>("plainTextEditQRCode")->setPlainText(qr);
    const QByteArray expected = bytesOf([&](PrinterHandle* h) {
        Pos_PrintQRCode(h, 8, 1, qr.toUtf8().constData());
        Pos_FeedLines(h, 3);
    });
    EXPECT_EQ(hexOf(clickOnFilePort("btnPrintQRCode")), hexOf(expected));
    // A successful print must not show any message box.
    EXPECT_EQ(BoxRecorder::texts(), "");
}

TEST_F(PagesWindow, BarcodeLabelPageSendsTheRunOrRefusesIt) {
    EXPECT_EQ(clickOnFilePort("btnBarcodeLabelTabPrintBarcode").toStdString(), kDefaultRun);
    EXPECT_EQ(BoxRecorder::texts(), "");

    struct Row {
        const char* field;
        QString value;
    };
    const Row rows[] = {
        /* 0 */ {"lineEditBarcodeLabelTabBarcodeCountPerRow", "0"},
        /* 1 */ {"lineEditBarcodeLabelTabBarcodeCountPerRow", "-2"},
        /* 2 */ {"lineEditBarcodeLabelTabBarcodeContent", "1\"\r\nPRINT 500,1"},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        const QString before = child<QLineEdit>(rows[r].field)->text();
        setText(rows[r].field, rows[r].value);
        // Cleared per row so texts() holds only the message from this click.
        BoxRecorder::boxes().clear();
        // A refused run writes nothing to the file and reports "Write failed".
        EXPECT_EQ(hexOf(clickOnFilePort("btnBarcodeLabelTabPrintBarcode")), "") << "row " << r;
        EXPECT_EQ(BoxRecorder::texts(), "Write failed") << "row " << r;
        // The field is restored so each row changes exactly one input.
        setText(rows[r].field, before);
    }
}

TEST_F(PagesWindow, ChoosingAPictureProposesItsPrintSize) {
    // Writes a white PNG of the given size into the test directory and returns its path.
    const auto save = [&](const char* name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.save(dir.filePath(name), "PNG");
        return dir.filePath(name);
    };
    struct Row {
        QString path;  // empty: cancelled
        const char* width;
        const char* height;
    };
    // Row 2 cancels, so the fields keep row 1's values. A missing file is taken as chosen but
    // proposes 0 x 0.
    const Row rows[] = {
        /* 0 */ {save("wide.png", {800, 600}), "384", "288"},
        /* 1 */ {save("tall.png", {300, 1000}), "300", "1000"},
        /* 2 */ {QString(), "300", "1000"},  // unchanged
        /* 3 */ {dir.filePath("missing.png"), "0", "0"},
    };
    boxes.presenter()->onFile = choosePicture;
    for (size_t r = 0; r < std::size(rows); ++r) {
        chosenPicture = rows[r].path;
        child<QAbstractButton>("btnSelectImageFile")->click();
        EXPECT_EQ(child<QLineEdit>("lineEditImagePrintWidth")->text().toStdString(), rows[r].width)
            << "row " << r;
        EXPECT_EQ(child<QLineEdit>("lineEditImagePrintHeight")->text().toStdString(),
                  rows[r].height)
            << "row " << r;
        // The file field is only checked when a path came back, since cancelling leaves the
        // previous one.
        if (!rows[r].path.isEmpty()) {
            EXPECT_EQ(child<QLineEdit>("lineEditImageFile")->text(), rows[r].path) << "row " << r;
        }
    }
    boxes.presenter()->onFile = nullptr;
    EXPECT_EQ(chooserCaption, QCoreApplication::translate("Widget", "Select Image"));
    EXPECT_EQ(chooserFilter,
              QCoreApplication::translate("Widget", "Image File(*.bmp *.jpg *.png)"));
}

// 21 x 5 dots (padding in each row's last byte, a gray stride of 24): black dots on white,
// and a transparent strip of black colour on the right that must print white.
TEST_F(PagesWindow, EveryCommandFormDecodesToTheGrayPicturesDots) {
    // 21 dots need three bytes per row, ceil(21 / 8), so each row ends in three padding bits.
    constexpr int width = 21, height = 5, bytesPerRow = 3;
    QImage picture(width, height, QImage::Format_ARGB32);
    Bytes expected(bytesPerRow * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool transparent = x >= 14;
            const bool black = (x + y) % 3 == 0;
            picture.setPixel(x, y, transparent ? qRgba(0, 0, 0, 0)
                                               : black ? qRgba(0, 0, 0, 255)
                                                       : qRgba(255, 255, 255, 255));
            // Bits run from the most significant bit of byte x / 8. For example, x = 9, y = 0 is
            // black and sets 0x80 >> 1 = 0x40 in byte 1. Transparent columns (x >= 14) stay clear
            // even though their colour is black.
            if (black && !transparent) expected[y * bytesPerRow + x / 8] |= 0x80 >> (x % 8);
        }
    }
    const QString path = dir.filePath("see-through.png");
    ASSERT_TRUE(picture.save(path, "PNG"));
    setText("lineEditImageFile", path);
    setText("lineEditImagePrintWidth", QString::number(width));
    setText("lineEditImagePrintHeight", QString::number(height));

    // Receipt forms end with three fed lines and a beep. The label form is wrapped in a page of
    // the picture's size and ends with page end, print and beep.
    const QByteArray receiptEnd = bytesOf([](PrinterHandle* h) {
        Pos_FeedLines(h, 3);
        Pos_Beep(h, 1, 300);
    });
    const QByteArray labelStart =
        bytesOf([](PrinterHandle* h) { Label_PageBegin(h, 0, 0, width, height, 0); });
    const QByteArray labelEnd = bytesOf([](PrinterHandle* h) {
        Label_PageEnd(h);
        Label_PagePrint(h, 1);
        Pos_Beep(h, 1, 300);
    });
    // The conversion combo picks the command form (standard, run-length, JBIG, label) and the
    // binarization combo one of two methods. All eight pairs must decode to the same dots.
    for (int row = 0; row < 8; ++row) {  // rows 0-7: kind row / 2, method row % 2
        const int kind = row / 2, method = row % 2;
        child<QComboBox>("cbxImageCmdConversionMethod")->setCurrentIndex(kind);
        child<QComboBox>("cbxImageBinarizationMethod")->setCurrentIndex(method);
        const QByteArray written = clickOnFilePort("btnPrintImage");
        const QByteArray start = kind == 3 ? labelStart : QByteArray();
        const QByteArray end = kind == 3 ? labelEnd : receiptEnd;
        ASSERT_TRUE(written.startsWith(start) && written.endsWith(end)) << "row " << row;
        // Only the raster block between the known start and end bytes is handed to the decoder.
        const QByteArray middle =
            written.mid(start.size(), written.size() - start.size() - end.size());
        const Bytes block(middle.begin(), middle.end());
        DecodedRaster decoded;
        if (kind == 0) decoded = DecodeStandardRaster(block);
        if (kind == 1) decoded = DecodeRunLengthRaster(block, bytesPerRow);
        if (kind == 2) decoded = DecodeJbigRaster(block);
        if (kind == 3) {
            const DecodedLabelRaster label = DecodeLabelRaster(block);
            decoded.error = label.error;
            // The label decoder reports its width in dots. Dividing by 8 makes it comparable with
            // the other forms' bytes per row.
            decoded.bytesPerRow = static_cast<std::uint32_t>(label.widthDots / 8);
            decoded.bits = label.bits;
        }
        EXPECT_EQ(decoded.error, "") << "row " << row;
        EXPECT_EQ(decoded.bytesPerRow, static_cast<std::uint32_t>(bytesPerRow)) << "row " << row;
        EXPECT_TRUE(decoded.bits == expected) << "row " << row << ": the dots differ";
    }
    EXPECT_EQ(BoxRecorder::texts(), "");

    // Unusable inputs send nothing and say nothing.
    const char* const unusable[][3] = {
        /* 0 */ {"missing.png", "21", "5"},
        /* 1 */ {"see-through.png", "0", "5"},
        /* 2 */ {"see-through.png", "21", "x"},
    };
    for (size_t r = 0; r < std::size(unusable); ++r) {
        setText("lineEditImageFile", dir.filePath(unusable[r][0]));
        setText("lineEditImagePrintWidth", unusable[r][1]);
        setText("lineEditImagePrintHeight", unusable[r][2]);
        EXPECT_EQ(hexOf(clickOnFilePort("btnPrintImage")), "") << "unusable row " << r;
    }
    EXPECT_EQ(BoxRecorder::texts(), "");
}

// The hidden port test: 520 rounds of open, status query, report line and close.
TEST_F(PagesWindow, PortTestLoopReportsEveryRoundToTheVirtualPrinter) {
    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0) << printer.LastError();
    // The four status bytes read as the little-endian value 0x12121216, which the report line
    // prints.
    printer.SetStatusBytes({{0x16, 0x12, 0x12, 0x12}});
    child<QRadioButton>("rbTcp")->click();
    child<QComboBox>("cbxNetPrinterIP")->setEditText("127.0.0.1");
    setText("lineEditTcpPort", QString::number(port));

    child<QAbstractButton>("btnTestPort")->click();

    // Each of the 520 rounds opens and closes its own connection, so the test waits up to 30 s for
    // all of them to end.
    ASSERT_TRUE(printer.WaitForConnectionsEnded(520, std::chrono::seconds(30)));
    const std::vector<std::uint8_t> bytes = printer.Received();
    const QByteArray received(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    EXPECT_EQ(received.count("Status: 12121216\r\n"), 520);
    // Round numbers start at 0, so the last line reports index 519.
    EXPECT_TRUE(received.endsWith("CheckIndex: 519 Status: 12121216\r\n"));
    EXPECT_EQ(printer.ConnectionsAccepted(), 520);
    // After the loop the window is back in the closed-port state.
    EXPECT_TRUE(child<QWidget>("btnOpenPort")->isVisible());
    EXPECT_FALSE(child<QWidget>("btnClosePort")->isVisible());
}
