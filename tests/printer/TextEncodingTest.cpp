// UTF-16 text to the printers' encodings (iconv on Linux, the code page converters on Windows). Run one row with
// --gtest_filter='Conversions/TextEncoding.Converts/<row name>'.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "printer/TextEncoding.h"

namespace {

struct EncodingRow {
    int number;
    std::string name;
    std::u16string text;  // may hold a zero unit: the converter must stop there
    const char* target;
    bool converts;
    const char* bytes;    // hex of the result without its terminator
    std::string printed;  // standard output
};

std::ostream& operator<<(std::ostream& out, const EncodingRow& row) {
    return out << "row " << row.number << " " << row.name;
}

const std::u16string kEmbeddedZero(u"AB\0CD", 5);

// The diagnostic line of a failed conversion, with the platform's errno value (EILSEQ is 84
// on Linux and 42 on Windows).
std::string FailedLine(const char* target, int error) {
    return std::string("iconv failed to convert str from WCHAR_T to ") + target + ". errno " +
           std::to_string(error) + "\r\n";
}

std::vector<EncodingRow> Rows() {
    return {
        /*  0 */ {0, "ChineseToGbk", u"\u4E2D\u6587", "GBK", true, "D6 D0 CE C4", ""},
        /*  1 */ {1, "ChineseToUtf8", u"\u4E2D\u6587", "UTF-8", true, "E4 B8 AD E6 96 87", ""},
        /*  2 */ {2, "AsciiToGbk", u"Hi\r\n", "GBK", true, "48 69 0D 0A", ""},
        /*  3 */ {3, "SurrogatePairToUtf8", u"\U0001F600", "UTF-8", true, "F0 9F 98 80", ""},
        /*  4 */ {4, "SurrogatePairToGbkFails", u"a\U0001F600", "GBK", false, "",
                  FailedLine("GBK", EILSEQ)},
        /*  5 */ {5, "ThaiToGbkFails", u"\u0E01", "GBK", false, "",
                  FailedLine("GBK", EILSEQ)},
        /*  6 */ {6, "TextAfterZeroIgnored", kEmbeddedZero, "UTF-8", true, "41 42", ""},
        /*  7 */ {7, "EmptyGivesEmpty", u"", "GBK", true, "", ""},
        /*  8 */ {8, "LoneLowSurrogateFails", std::u16string(1, char16_t(0xDC00)), "UTF-8", false, "",
                  FailedLine("UTF-8", EILSEQ)},
        /*  9 */ {9, "HighSurrogateAtEndFails", u"x" + std::u16string(1, char16_t(0xD83D)), "UTF-8", false,
                  "", FailedLine("UTF-8", EINVAL)},
        /* 10 */ {10, "UnknownEncodingSilent", u"abc", "NO-SUCH-ENCODING", false, "", ""},
        /* 11 */ {11, "LongMixedTextToUtf8", std::u16string(1000, u'\u4E2D') + u"\U0001F600", "UTF-8",
                  true, nullptr, ""},
        // The private-use area: code page 936 would give it user-defined rows, GBK has none;
        // refused on every system alike.
        /* 12 */ {12, "PrivateUseToGbkFails", u"a\uE000", "GBK", false, "",
                  FailedLine("GBK", EILSEQ)},
        /* 13 */ {13, "PrivateUseEndToGbkFails", u"\uE765b", "GBK", false, "",
                  FailedLine("GBK", EILSEQ)},
    };
}

class TextEncoding : public ::testing::TestWithParam<EncodingRow> {};

}  // namespace

TEST_P(TextEncoding, Converts) {
    const EncodingRow& row = GetParam();
    ::testing::internal::CaptureStdout();
    char* converted = ConvertFromWideChar(row.text.c_str(), row.target);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, row.printed) << row;
    if (!row.converts) {
        EXPECT_EQ(converted, nullptr) << row;
        std::free(converted);
        return;
    }
    ASSERT_NE(converted, nullptr) << row;
    const Bytes got(converted, converted + std::strlen(converted));
    std::free(converted);
    if (row.bytes) {
        EXPECT_EQ(ToHex(got), ToHex(Hex(row.bytes))) << row;
    } else {
        // Row 11: the worst-case expansion still fits (3 bytes per unit, 4 per pair).
        EXPECT_EQ(got.size(), 1000u * 3 + 4) << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Conversions, TextEncoding, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<EncodingRow>& info) { return info.param.name; });

TEST(TextEncodingNull, NullTextOrTargetGivesNullSilently) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ConvertFromWideChar(nullptr, "GBK"), nullptr);
    EXPECT_EQ(ConvertFromWideChar(u"abc", nullptr), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}
