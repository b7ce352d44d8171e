// Code-page text from the SDK read back from the virtual paper, whose decoder takes its code
// pages from iconv: receipts in many languages with AUTO, every page by name, and a text
// that no page can print.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CommandInterpreter.h"
#include "RenderedPaper.h"
#include "printer/EuropeanReceipts.h"
#include "vkprinter.h"

namespace {

// A new interpreter per call, so each stream is decoded from the paper's starting code page and
// never from a page that an earlier stream selected.
std::string DecodedText(const std::vector<std::uint8_t>& bytes) {
    CommandInterpreter paper(CommandInterpreter::kPaper80mm);
    paper.Feed(bytes.data(), bytes.size());
    paper.EndOfStream();
    return paper.DecodedText();
}

// Counts ESC t pairs (1B 74), one for each page selection. For example, {1B 74 00 41 1B 74 10}
// gives 2. Testing i + 1 < size instead of i < size - 1 keeps an empty vector from underflowing.
int CountPageSwitches(const std::vector<std::uint8_t>& bytes) {
    int count = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) count += bytes[i] == 0x1B && bytes[i + 1] == 0x74;
    return count;
}

TEST(CodePageReceipts, AutoReadsBackIdenticalWithFewestSwitches) {
    for (const Receipt& receipt : Receipts()) {
        int result = -1;
        const auto bytes = BytesOfCalls([&](PrinterHandle* h) {
            // Starts at -1, so the ASSERT below fails if the call never ran.
            result = Pos_PrintTextUtf8Bytes(h, receipt.text.c_str(), "AUTO");
        });
        ASSERT_EQ(result, 1) << receipt.language << ": " << Port_GetLastErrorText();
        EXPECT_EQ(DecodedText(bytes), receipt.text) << receipt.language;
        // The receipt's pageSwitches is the count expected when AUTO picks pages without needless
        // changes.
        EXPECT_EQ(CountPageSwitches(bytes), receipt.pageSwitches) << receipt.language;
    }
}

TEST(CodePageReceipts, SecondReceiptInTheSameLanguageSendsNoSwitch) {
    // A single page holds ü, ß and € together. The first call selects it, and the next two calls
    // find it already selected.
    const std::string line = "Gr\u00fc\u00dfe 2,90 \u20ac\n";
    std::vector<int> results;
    const auto bytes = BytesOfCalls([&](PrinterHandle* h) {
        for (int i = 0; i < 3; ++i) results.push_back(Pos_PrintTextUtf8Bytes(h, line.c_str(), "AUTO"));
    });
    EXPECT_EQ(results, std::vector<int>(3, 1));
    // Three calls produce one ESC t between them, so the selected page carries over from call to
    // call on the same handle.
    EXPECT_EQ(CountPageSwitches(bytes), 1);
    EXPECT_EQ(DecodedText(bytes), line + line + line);
}

// Every page the default profile numbers, every byte 80..FF it defines, by name: the text
// comes from iconv, goes through the SDK's tables and back through the paper's.
TEST(CodePageReceipts, EveryNumberedPageByNameReadsBack) {
    struct Page {
        const char* sdk;
        const char* iconv;
    };
    // SDK and iconv names differ only for the WPC pages.
    const Page pages[] = {{"CP437", "CP437"},    {"CP737", "CP737"},    {"CP850", "CP850"},
                          {"CP852", "CP852"},    {"CP857", "CP857"},    {"CP858", "CP858"},
                          {"CP860", "CP860"},    {"CP863", "CP863"},    {"CP865", "CP865"},
                          {"CP866", "CP866"},    {"WPC1250", "CP1250"}, {"WPC1251", "CP1251"},
                          {"WPC1252", "CP1252"}, {"WPC1253", "CP1253"}, {"WPC1254", "CP1254"},
                          {"WPC1257", "CP1257"}};
    for (const Page& page : pages) {
        iconv_t cd = iconv_open("UTF-8", page.iconv);
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << page.iconv;
        std::string text;
        std::vector<std::uint8_t> defined;
        // Decodes each high byte on its own. Bytes that iconv rejects are undefined in that page
        // and are skipped, so text holds only the page's defined characters, in byte order. One
        // UTF-8 character needs at most four bytes, so eight is enough for out.
        for (int b = 0x80; b <= 0xFF; ++b) {
            char in = static_cast<char>(b);
            char out[8];
            char* inAt = &in;
            char* outAt = out;
            std::size_t inLeft = 1, outLeft = sizeof out;
            // Resets the shift state, so one byte's failure cannot affect the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) continue;
            text.append(out, sizeof out - outLeft);
            defined.push_back(static_cast<std::uint8_t>(b));
        }
        iconv_close(cd);
        int result = -1;
        const auto bytes =
            BytesOfCalls([&](PrinterHandle* h) { result = Pos_PrintTextUtf8Bytes(h, text.c_str(), page.sdk); });
        ASSERT_EQ(result, 1) << page.sdk << ": " << Port_GetLastErrorText();
        EXPECT_EQ(DecodedText(bytes), text) << page.sdk;
        // Guards the subtraction below from going before begin().
        ASSERT_GE(bytes.size(), defined.size());
        // Each character must go back to the byte iconv decoded it from, so the stream ends with
        // exactly the defined bytes after whatever selection comes before them.
        EXPECT_TRUE(std::equal(defined.begin(), defined.end(), bytes.end() - static_cast<long>(defined.size())))
            << page.sdk;
    }
}

TEST(CodePageReceipts, CharacterNoPageHasSendsNothing) {
    int result = -1;
    int code = 0;
    std::string reason;
    const auto bytes = BytesOfCalls([&](PrinterHandle* h) {
        // Counting code points from 1, U+1F600 is character 10: C,a,f,é,space,€,space,3,space,😀.
        // No page has it, so nothing is sent, not even the printable start.
        result = Pos_PrintTextUtf8Bytes(h, "Caf\u00e9 \u20ac 3 \U0001F600\n", "AUTO");
        code = Port_GetLastError();
        reason = Port_GetLastErrorText();
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(code, VK_ERR_ENCODING);
    EXPECT_NE(reason.find("character 10 (U+1F600)"), std::string::npos) << reason;
}

// A printer that numbers its pages differently: the profile follows it.
TEST(CodePageReceipts, ProfileNumbersReachThePaper) {
    int set = -1, number = -2, result = -1;
    const auto bytes = BytesOfCalls([&](PrinterHandle* h) {
        // Each call returns 1 on success, so 2 means both settings took.
        set = Pos_SetCodePageNumber(h, "CP866", 46) + Pos_SetCodePageNumber(h, "WPC1252", VK_CODEPAGE_MISSING);
        Pos_GetCodePageNumber(h, "WPC1251", &number);
        result = Pos_PrintTextUtf8Bytes(h, "\u0416 \u00e9", "AUTO");
    });
    EXPECT_EQ(set, 2);
    // WPC1251 has a number by default (it is read back in the test above), and the lookup shows it
    // has none after 46 is given to CP866.
    EXPECT_EQ(number, VK_CODEPAGE_MISSING);  // 46 went to CP866
    ASSERT_EQ(result, 1);
    // Ж is byte 86 on page 46. With WPC1252 marked missing, é is sent as byte 82 on page 0.
    const std::vector<std::uint8_t> expected = {0x1C, 0x2E, 0x1B, 0x74, 46, 0x86, ' ', 0x1B, 0x74, 0, 0x82};
    EXPECT_EQ(bytes, expected);
}

}  // namespace
