// The calls added for C programs: UTF-8 text in, the written callback, the version. Text rows
// are byte-exact on a file port; refused text must leave the port untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "FilePortCall.h"
#include "HexBytes.h"
#include "TempDir.h"
#include "vkprinter.h"

namespace {

// One row of the table: the text handed to the call, the encoding name passed as it stands (null
// included), the return value the call must give, the exact bytes the port must hold afterwards
// and, for refused rows, the last-error code that must follow.
struct Utf8Row {
    int number;
    std::string name;
    std::string text;  // may hold any bytes
    const char* encoding;
    int result;
    Bytes bytes;
    int error;  // VK_ERR_* expected after a refusal
    // The call gets only the pointer from c_str() and no length, so the text it sees ends at the
    // first zero byte.
    int call(PrinterHandle* h) const { return Pos_PrintTextUtf8Bytes(h, text.c_str(), encoding); }
};

// Appended to every failing expectation, and to the failed open in CallOnFilePort, so a message
// names its row, for example "row 9 cutSequenceAtEnd".
std::ostream& operator<<(std::ostream& out, const Utf8Row& row) {
    return out << "row " << row.number << " " << row.name;
}

// Row numbers match positions, and each name must be unique and usable as a test name, since
// INSTANTIATE_TEST_SUITE_P names each instance after it. Refused rows expect result 0 and no
// bytes; accepted rows carry error 0, which Run never reads.
std::vector<Utf8Row> Utf8Rows() {
    return {
        /*  0 */ {0, "ascii_utf8", "Hello\n", "UTF-8", 1, Ascii("Hello\n"), 0},
        /*  1 */ {1, "chinese_utf8", "\xE4\xB8\xAD\xE6\x96\x87", "UTF-8", 1, Hex("E4 B8 AD E6 96 87"), 0},
        /*  2 */ {2, "chinese_gbk", "\xE4\xB8\xAD\xE6\x96\x87", "GBK", 1, Hex("D6 D0 CE C4"), 0},
        /*  3 */ {3, "encodingNameCase", "\xE4\xB8\xAD", "gbk", 1, Hex("D6 D0"), 0},
        /*  4 */ {4, "nullEncodingIsUtf8", "\xC3\xA9", nullptr, 1, Hex("C3 A9"), 0},
        /*  5 */ {5, "emptyText", "", "UTF-8", 1, {}, 0},
        /*  6 */ {6, "fourByteCharacter_utf8", "\xF0\x9F\x98\x80", "UTF-8", 1, Hex("F0 9F 98 80"), 0},
        /*  7 */ {7, "mixedAsciiAndChinese_gbk", "A\xE4\xB8\xAD" "B", "GBK", 1, Hex("41 D6 D0 42"), 0},
        // Refused whole, nothing written.
        /*  8 */ {8, "strayContinuation", "ab\x80", "UTF-8", 0, {}, VK_ERR_ENCODING},
        /*  9 */ {9, "cutSequenceAtEnd", "ab\xE4\xB8", "UTF-8", 0, {}, VK_ERR_ENCODING},
        /* 10 */ {10, "cutSequenceBeforeAscii", "\xE4" "abc", "GBK", 0, {}, VK_ERR_ENCODING},
        /* 11 */ {11, "overlongSlash", "\xC0\xAF", "UTF-8", 0, {}, VK_ERR_ENCODING},
        /* 12 */ {12, "overlongThreeBytes", "\xE0\x80\xAF", "UTF-8", 0, {}, VK_ERR_ENCODING},
        /* 13 */ {13, "surrogate", "\xED\xA0\x80", "UTF-8", 0, {}, VK_ERR_ENCODING},
        /* 14 */ {14, "aboveU10FFFF", "\xF4\x90\x80\x80", "UTF-8", 0, {}, VK_ERR_ENCODING},
        /* 15 */ {15, "byteFF", "\xFF", "GBK", 0, {}, VK_ERR_ENCODING},
        /* 16 */ {16, "thaiHasNoGbk", "ok\xE0\xB8\x81", "GBK", 0, {}, VK_ERR_ENCODING},
        /* 17 */ {17, "emojiHasNoGbk", "\xF0\x9F\x98\x80", "GBK", 0, {}, VK_ERR_ENCODING},
        /* 18 */ {18, "unknownEncoding", "abc", "Latin-1", 0, {}, VK_ERR_INVALID_ARGUMENT},
        // Largest sequences that are still valid: U+FFFF, U+10FFFF, U+D7FF, U+E000.
        /* 19 */ {19, "rangeEdges", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xED\x9F\xBF\xEE\x80\x80", "UTF-8",
                  1, Hex("EF BF BF F4 8F BF BF ED 9F BF EE 80 80"), 0},
    };
}

// An empty subclass that gives the parameterized rows a fixture of their own to instantiate.
class Utf8TextCall : public FilePortCall<Utf8Row> {};

}  // namespace

// Each row runs on its own fresh port. result starts at -1 so that a call never made cannot pass
// as a 0 or 1. ASSERT_NO_FATAL_FAILURE stops the test when the port did not open, because an
// ASSERT inside the helper only leaves the helper. Bytes are compared as hex text so a mismatch
// prints readably.
TEST_P(Utf8TextCall, Run) {
    const Utf8Row& row = GetParam();
    int result = -1;
    Bytes written;
    ASSERT_NO_FATAL_FAILURE(CallOnFilePort(&result, &written));
    EXPECT_EQ(result, row.result) << row;
    EXPECT_EQ(ToHex(written), ToHex(row.bytes)) << row;
    // Code and text are checked only after a refusal: a success does not reset the last error, so
    // after it they hold whatever an earlier failure left.
    if (row.result == 0) {
        EXPECT_EQ(Port_GetLastError(), row.error) << row;
        // Only non-empty here; the wording is checked in SaysWhereTheTextIsBroken.
        EXPECT_STRNE(Port_GetLastErrorText(), "") << row;
    }
}

// Instances take the row's name, so a result reads for example Texts/Utf8TextCall.Run/chinese_gbk.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8TextCall, ::testing::ValuesIn(Utf8Rows()),
                         [](const ::testing::TestParamInfo<Utf8Row>& info) { return info.param.name; });

// Broken UTF-8 is located by byte and unencodable text by character, both counted from 1: in
// "abc\xC3" the cut lead byte is byte 4; in "ab" followed by a three-byte sequence, that sequence
// is character 3 even though it starts at byte 3 and ends at byte 5.
TEST(Utf8TextCall, SaysWhereTheTextIsBroken) {
    TempDir dir;
    PrinterHandle* h = Port_OpenFile(dir.File("p.bin").c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Pos_PrintTextUtf8Bytes(h, "abc\xC3", "UTF-8"), 0);
    EXPECT_NE(std::string(Port_GetLastErrorText()).find("byte 4"), std::string::npos)
        << Port_GetLastErrorText();
    EXPECT_EQ(Pos_PrintTextUtf8Bytes(h, "ab\xE0\xB8\x81", "GBK"), 0);
    EXPECT_NE(std::string(Port_GetLastErrorText()).find("character 3"), std::string::npos)
        << Port_GetLastErrorText();
    Port_Close(h);
}

// The order matters: the null handle and the null text are refused on an open port, then the
// handle is closed so the last call meets a stale handle. The file must still be empty, so no
// refused call reached it.
TEST(Utf8TextCall, NullTextAndInvalidHandlesFail) {
    TempDir dir;
    EXPECT_EQ(Pos_PrintTextUtf8Bytes(nullptr, "a", "UTF-8"), 0);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_HANDLE);
    PrinterHandle* h = Port_OpenFile(dir.File("p.bin").c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Pos_PrintTextUtf8Bytes(h, nullptr, "UTF-8"), 0);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_ARGUMENT);
    Port_Close(h);
    EXPECT_EQ(Pos_PrintTextUtf8Bytes(h, "a", "UTF-8"), 0);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_HANDLE);
    EXPECT_TRUE(ReadFileBytes(dir.File("p.bin")).empty());
}

namespace {

// Collects each callback invocation as one entry, in arrival order; the mutex keeps entries whole
// if the callback runs on a thread other than the test's.
struct WrittenLog {
    std::mutex mutex;
    std::vector<Bytes> writes;
    // Fits the callback taken by Port_SetWrittenCallback: user is the pointer given at
    // registration, here the WrittenLog. It copies count bytes rather than keeping the pointer.
    static void Record(const unsigned char* bytes, int count, void* user) {
        auto* log = static_cast<WrittenLog*>(user);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->writes.emplace_back(bytes, bytes + count);
    }
};

}  // namespace

// Raw writes, commands, sequences and UTF-8 text: the callback sees each write, in order, and
// together they are exactly what reached the port.
TEST(WrittenCallback, SeesEveryWrite) {
    TempDir dir;
    const std::string path = dir.File("p.bin");
    PrinterHandle* h = Port_OpenFile(path.c_str());
    ASSERT_NE(h, nullptr);
    WrittenLog log;
    ASSERT_EQ(Port_SetWrittenCallback(h, &WrittenLog::Record, &log), 1);
    EXPECT_EQ(Port_Write(h, "\x1b@", 2, 1000), 2);
    EXPECT_EQ(Pos_FeedLines(h, 3), 1);
    EXPECT_EQ(Pos_SetUnderline(h, VK_UNDERLINE_THIN), 1);  // two writes
    EXPECT_EQ(Pos_PrintTextUtf8Bytes(h, "\xE4\xB8\xAD", "GBK"), 1);
    EXPECT_EQ(Pos_PrintBarcode(h, VK_BARCODE_CODE39, "39"), 1);
    EXPECT_EQ(Pos_PrintTextUtf8Bytes(h, "\xFF", "UTF-8"), 0);  // refused: no write, no callback
    EXPECT_EQ(Port_Write(h, "", 0, 1000), 0);                   // nothing taken: no callback
    ASSERT_EQ(Port_SetWrittenCallback(h, nullptr, nullptr), 1);
    EXPECT_EQ(Pos_FeedDots(h, 1), 1);  // after removal: not seen
    Port_Close(h);

    // Six entries for the six writes made before the callback was removed: one each for
    // Port_Write, FeedLines, the text and the barcode, and two for SetUnderline. The refused text
    // and the empty write add none.
    const std::vector<Bytes> expected = {Hex("1B 40"), Hex("1B 64 03"), Hex("1B 2D 01"),
                                         Hex("1C 2D 01"), Hex("D6 D0"), Hex("1D 6B 45 02 33 39")};
    ASSERT_EQ(log.writes.size(), expected.size());
    Bytes all;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ToHex(log.writes[i]), ToHex(expected[i])) << "write " << i;
        all = all + log.writes[i];
    }
    // The file is read after Port_Close and must be the logged writes joined in order, plus the
    // FeedDots bytes that only the port saw.
    EXPECT_EQ(ToHex(ReadFileBytes(path)), ToHex(all + Hex("1B 4A 01")));
}

// A null handle is refused with 0, though its error code goes unchecked; a closed handle is also
// refused and must set VK_ERR_INVALID_HANDLE.
TEST(WrittenCallback, InvalidHandlesFail) {
    EXPECT_EQ(Port_SetWrittenCallback(nullptr, &WrittenLog::Record, nullptr), 0);
    TempDir dir;
    PrinterHandle* h = Port_OpenFile(dir.File("p.bin").c_str());
    ASSERT_NE(h, nullptr);
    Port_Close(h);
    EXPECT_EQ(Port_SetWrittenCallback(h, &WrittenLog::Record, nullptr), 0);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_INVALID_HANDLE);
}

// Three links must agree: the string the library returns, the header's string, and the header's
// three numbers joined with dots, for example major 1, minor 2, patch 3 giving "1.2.3".
TEST(Version, MatchesTheHeader) {
    ASSERT_NE(Port_GetVersion(), nullptr);
    EXPECT_STREQ(Port_GetVersion(), VKPRINTER_VERSION_STRING);
    EXPECT_EQ(std::to_string(VKPRINTER_VERSION_MAJOR) + "." + std::to_string(VKPRINTER_VERSION_MINOR) +
                  "." + std::to_string(VKPRINTER_VERSION_PATCH),
              VKPRINTER_VERSION_STRING);
}

// The named values are the numbers the calls document: a few that decide bytes.
TEST(NamedValues, SendTheDocumentedNumbers) {
    TempDir dir;
    const std::string path = dir.File("p.bin");
    PrinterHandle* h = Port_OpenFile(path.c_str());
    ASSERT_NE(h, nullptr);
    // Each call must succeed for its bytes to reach the file, and the expected stream lists them
    // in call order, so a change to any named value's number changes these bytes.
    EXPECT_EQ(Pos_SetAlignment(h, VK_ALIGN_RIGHT), 1);
    EXPECT_EQ(Pos_SetBarcodeHriPosition(h, VK_HRI_BOTH), 1);
    EXPECT_EQ(Pos_PrintQRCode(h, 3, VK_QR_LEVEL_H, "A"), 1);
    EXPECT_EQ(Pos_SetMultiByteEncoding(h, VK_ENCODING_UTF8), 1);
    EXPECT_EQ(Pos_PrintBarcode(h, VK_BARCODE_UPCA, "01234567890"), 1);
    EXPECT_EQ(Pos_PrintBarcode(h, VK_BARCODE_CODE128, "1"), 1);
    Port_Close(h);
    EXPECT_EQ(ToHex(ReadFileBytes(path)),
              ToHex(Hex("1B 61 02  1D 48 03"
                        "1D 28 6B 03 00 31 43 03  1D 28 6B 03 00 31 45 33"
                        "1D 28 6B 04 00 31 50 30 41  1D 28 6B 03 00 31 51 30"
                        "1B 39 01  1D 6B 41 0B 30 31 32 33 34 35 36 37 38 39 30  1D 6B 49 01 31")));
    // Status masks against the documented byte layout.
    EXPECT_EQ(VK_STATUS_PAPER_OUT, 0x20u << 8);
    // Each mask is a bit pattern moved into one byte of the status word: 0x08 shifted by 16 lands
    // in the third byte, giving 0x00080000.
    EXPECT_EQ(VK_STATUS_CUTTER_ERROR, 0x08u << 16);
    // 0x0C has two bits set (0x08 and 0x04), so this mask spans two bits of the fourth byte:
    // 0x0C000000.
    EXPECT_EQ(VK_STATUS_PAPER_NEAR_END, 0x0Cu << 24);
}
