// The virtual paper as a printer would print: barcodes of valid data scan back from it, data a
// printer refuses prints nothing (and the log says so), and a cut falls where the cutter is,
// above the print line, so only a ticket fed past the cutter keeps its last lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderedPaper.h"
#include "vkprinter.h"

namespace {

constexpr int k80 = CommandInterpreter::kPaper80mm;

std::vector<std::uint8_t> Barcode(int type, const std::string& data) {
    std::vector<std::uint8_t> bytes = {0x1D, 0x77, 0x02, 0x1D, 0x68, 0x50, 0x1D, 0x6B,
                                       static_cast<std::uint8_t>(type),
                                       static_cast<std::uint8_t>(data.size())};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

}  // namespace

// Valid data of every symbology, in the forms the command takes, through the SDK and back
// through a scanner.
TEST(PaperBarcodes, ValidDataPrintsAndScansBack) {
    const struct {
        int type;
        const char* data;
        const char* scanned;
    } rows[] = {
        /*  0 */ {VK_BARCODE_UPCA, "01234567890", "UPC-A:012345678905"},
        /*  1 */ {VK_BARCODE_UPCA, "012345678905", "UPC-A:012345678905"},
        /*  2 */ {VK_BARCODE_UPCE, "123456", "UPC-E:01234565"},
        /*  3 */ {VK_BARCODE_UPCE, "01234565", "UPC-E:01234565"},
        /*  4 */ {VK_BARCODE_UPCE, "01200000345", "UPC-E:01234505"},
        /*  5 */ {VK_BARCODE_UPCE, "012000003455", "UPC-E:01234505"},
        /*  6 */ {VK_BARCODE_EAN13, "6901234567892", "EAN-13:6901234567892"},
        /*  7 */ {VK_BARCODE_EAN8, "12345670", "EAN-8:12345670"},
        /*  8 */ {VK_BARCODE_CODE39, "AB-12 $", "CODE-39:AB-12 $"},
        /*  9 */ {VK_BARCODE_ITF, "123456", "I2/5:123456"},
        /* 10 */ {VK_BARCODE_CODABAR, "B123C", "Codabar:B123C"},
        /* 11 */ {VK_BARCODE_CODE93, "Code-93", "CODE-93:Code-93"},
        /* 12 */ {VK_BARCODE_CODE128, "{BNo.9", "CODE-128:No.9"},
    };
    for (const auto& row : rows) {
        const std::size_t i = static_cast<std::size_t>(&row - rows);
        int result = 0;
        const std::vector<std::uint8_t> bytes = BytesOfCalls([&](PrinterHandle* h) {
            Pos_SetBarcodeUnitWidth(h, 2);
            Pos_SetBarcodeHeight(h, 80);
            result = Pos_PrintBarcode(h, row.type, row.data);
        });
        EXPECT_EQ(result, 1) << "row " << i << ": " << Port_GetLastErrorText();
        const Rendered rendered = RenderBytes(bytes, k80);
        ASSERT_EQ(rendered.jobs.size(), 1u) << "row " << i << " " << rendered.LogText();
        EXPECT_EQ(ScanSymbols(rendered.jobs[0]), std::vector<std::string>{row.scanned}) << "row " << i;
    }
}

// Sent past the SDK as raw bytes: the printer prints nothing for them and the log says why,
// rather than an unreadable symbol or one zint padded or guessed.
TEST(PaperBarcodes, DataAPrinterRefusesPrintsNothing) {
    const struct {
        int type;
        const char* data;
    } rows[] = {
        /* 0 */ {VK_BARCODE_EAN13, "ABC"},       {VK_BARCODE_EAN13, "12345"},   // zint would pad
        /* 2 */ {VK_BARCODE_EAN13, "1234567"},   // zint would draw EAN-8
        /* 3 */ {VK_BARCODE_UPCA, "0123456789"}, {VK_BARCODE_UPCE, "01234567890"},
        /* 5 */ {VK_BARCODE_CODE39, "lower"},    // zint would upper-case
        /* 6 */ {VK_BARCODE_ITF, "123"},         // zint would add a zero
        /* 7 */ {VK_BARCODE_CODABAR, "123"},     {VK_BARCODE_CODE128, "{XAB"},
        /* 9 */ {VK_BARCODE_EAN8, "12345671"},   // wrong check digit
    };
    for (const auto& row : rows) {
        const std::size_t i = static_cast<std::size_t>(&row - rows);
        std::vector<std::uint8_t> bytes = Barcode(row.type, row.data);
        const Rendered rendered = RenderBytes(bytes, k80);
        for (const MonoImage& job : rendered.jobs)
            EXPECT_EQ(BlackDots(job, 0, 0, job.width - 1, job.height - 1), 0) << "row " << i;
        EXPECT_TRUE(rendered.Logged("not printed")) << "row " << i << ": " << rendered.LogText();
    }
}

TEST(PaperBarcodes, AnEmptyQrCodePrintsNothing) {
    const std::vector<std::uint8_t> bytes = {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x50, 0x30,
                                             0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30};
    const Rendered rendered = RenderBytes(bytes, k80);
    for (const MonoImage& job : rendered.jobs) EXPECT_EQ(BlackDots(job, 0, 0, job.width - 1, job.height - 1), 0);
    EXPECT_TRUE(rendered.Logged("QR code not printed")) << rendered.LogText();
}

// The cutter sits kCutterAboveHead rows past the print line. Fed that far, the ticket keeps
// every line above its cut; cut at once, its last lines lie under the cut line.
TEST(PaperCut, FallsAtTheCutterAboveThePrintLine) {
    const int cutter = CommandInterpreter::kCutterAboveHead;
    ASSERT_LT(cutter, VK_CUT_FEED_DOTS) << "the default feed must take the last line past the cutter";
    const auto ticket = [](int feed) {
        return BytesOfCalls([&](PrinterHandle* h) {
            Pos_PrintText(h, "TOTAL 9.99\n");
            if (feed) Pos_FeedDots(h, feed);
            Pos_FullCutPaper(h);
        });
    };
    // Fed: the text, then blank paper, then the cut line as the last two rows.
    const Rendered fed = RenderBytes(ticket(VK_CUT_FEED_DOTS), k80);
    ASSERT_EQ(fed.jobs.size(), 1u) << fed.LogText();
    const MonoImage& whole = fed.jobs[0];
    const int cutRow = whole.height - 2;
    EXPECT_EQ(BlackDots(whole, 0, cutRow, whole.width - 1, cutRow + 1), whole.width)
        << "long dashes, half the width on two rows";
    const int textRows = 30;  // one line at the default line spacing
    EXPECT_EQ(cutRow, textRows + VK_CUT_FEED_DOTS - cutter + 4);
    EXPECT_GT(BlackDots(whole, 0, 0, whole.width - 1, textRows - 1), 100) << "the text is on the ticket";
    EXPECT_EQ(BlackDots(whole, 0, textRows, whole.width - 1, cutRow - 1), 0) << "the gap the feed left";
    EXPECT_FALSE(fed.Logged("cut off")) << fed.LogText();

    // Not fed: the cut falls 80 rows above the print line, here above the whole text, which
    // stays under the cut line: cut off from the ticket.
    const Rendered unfed = RenderBytes(ticket(0), k80);
    ASSERT_EQ(unfed.jobs.size(), 1u) << unfed.LogText();
    const MonoImage& cut = unfed.jobs[0];
    EXPECT_TRUE(unfed.Logged("the lines below the cutter are cut off")) << unfed.LogText();
    const auto dashedAt = [](const MonoImage& paper, int row) {
        for (int x = 0; x < paper.width; ++x)
            if ((x / 12) % 2 == 0 && !(paper.Get(x, row) && paper.Get(x, row + 1))) return false;
        return true;
    };
    EXPECT_TRUE(dashedAt(cut, 0)) << "the cut line at the top";
    EXPECT_FALSE(dashedAt(whole, 0)) << "the fed ticket is not cut at its top";
    EXPECT_GE(cut.height, textRows);
    EXPECT_GT(BlackDots(cut, 0, 2, cut.width - 1, textRows - 1), 100) << "the text under the cut line";
}
