// The SDK's code page tables against the system's converter, and the bytes of code-page text:
// named pages and AUTO, with the switches (FS ., ESC t, FS &) they need and no others.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <iconv.h>
#endif

#include "vkprinter.h"
#include "base/ThreadLastError.h"
#include "printer/CodePageText.h"
#include "printer/CodePages.h"
#include "printer/EuropeanReceipts.h"

namespace {

const std::string kFsDot = "\x1C\x2E";
const std::string kFsAmp = "\x1C\x26";
std::string EscT(int n) { return std::string("\x1B\x74", 2) + static_cast<char>(n); }

#ifndef _WIN32
// The page's byte b through iconv, as a code point; 0 when iconv leaves it undefined.
char32_t IconvCharacter(const char* iconvName, unsigned char b) {
    iconv_t cd = iconv_open("UTF-32LE", iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0xFFFFFFFF;
    char in = static_cast<char>(b);
    unsigned char out[8] = {};
    char* inAt = &in;
    char* outAt = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    const bool ok = iconv(cd, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
                    outLeft == 4;
    iconv_close(cd);
    return ok ? static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24) : 0;
}

// The SDK's names beside iconv's for the same page.
struct PageName {
    const char* sdk;
    const char* iconv;
};
constexpr PageName kIconvNames[] = {
    {"CP437", "CP437"},     {"CP737", "CP737"},     {"CP850", "CP850"},
    {"CP852", "CP852"},     {"CP857", "CP857"},     {"CP858", "CP858"},
    {"CP860", "CP860"},     {"CP863", "CP863"},     {"CP865", "CP865"},
    {"CP866", "CP866"},     {"WPC1250", "CP1250"},  {"WPC1251", "CP1251"},
    {"WPC1252", "CP1252"},  {"WPC1253", "CP1253"},  {"WPC1254", "CP1254"},
    {"WPC1257", "CP1257"},  {"ISO-8859-15", "ISO-8859-15"},
};

TEST(CodePageTables, AgreeWithIconvByteForByte) {
    ASSERT_EQ(std::size(kIconvNames), static_cast<std::size_t>(kCodePageCount));
    for (const PageName& name : kIconvNames) {
        const int page = FindCodePage(name.sdk);
        ASSERT_GE(page, 0) << name.sdk;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char32_t expected = IconvCharacter(name.iconv, static_cast<unsigned char>(b));
            ASSERT_NE(expected, 0xFFFFFFFFu) << "iconv lacks " << name.iconv;
            EXPECT_EQ(static_cast<char32_t>(kCodePages[page].high[b - 0x80]), expected)
                << name.sdk << " byte " << std::hex << b;
        }
    }
}
#endif

TEST(CodePageTables, EveryDefinedByteRoundTrips) {
    for (int page = 0; page < kCodePageCount; ++page) {
        int defined = 0;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char16_t c = kCodePages[page].high[b - 0x80];
            if (c == 0) continue;
            ++defined;
            EXPECT_EQ(CodePageByte(page, c), b) << kCodePages[page].name << " byte " << b;
            EXPECT_TRUE(PagesHolding(c) & (CodePageMask{1} << page));
        }
        // Only the Windows pages leave bytes undefined, and only a few (1253 most: 17).
        EXPECT_GE(defined, 111) << kCodePages[page].name;
        for (char32_t ascii = 1; ascii < 0x80; ++ascii)
            EXPECT_EQ(CodePageByte(page, ascii), static_cast<int>(ascii));
    }
    EXPECT_EQ(CodePageByte(0, U'\u4E2D'), -1);
    EXPECT_EQ(PagesHolding(U'\u4E2D'), 0u);
}

TEST(CodePageTables, NamesAndAliases) {
    struct Row {
        const char* name;
        const char* page;
    };
    const Row rows[] = {{"cp858", "CP858"},          {"PC437", "CP437"},
                        {"windows-1252", "WPC1252"}, {"CP1251", "WPC1251"},
                        {"latin-9", "ISO-8859-15"},  {"ISO8859-15", "ISO-8859-15"}};
    for (const Row& row : rows) {
        const int page = FindCodePage(row.name);
        ASSERT_GE(page, 0) << row.name;
        EXPECT_STREQ(kCodePages[page].name, row.page);
    }
    EXPECT_EQ(FindCodePage("GBK"), -1);
    EXPECT_EQ(FindCodePage("CP999"), -1);
    EXPECT_EQ(FindCodePage(nullptr), -1);
}

// The common numbering, checked against characters only the named page has at that byte.
TEST(CodePageProfile, DefaultNumbersNameTheirPages) {
    struct Row {
        int number;
        char32_t character;
        int byte;
    };
    const Row rows[] = {
        {0, U'\u2591', 0xB0},  {2, U'\u00D0', 0xD1},  {3, U'\u00C3', 0x8E},  {4, U'\u00C2', 0x84},
        {5, U'\u00F8', 0x9B},  {13, U'\u0130', 0x98}, {14, U'\u03A9', 0x97}, {16, U'\u20AC', 0x80},
        {17, U'\u0416', 0x86}, {18, U'\u0141', 0x9D}, {19, U'\u20AC', 0xD5}, {45, U'\u0158', 0xD8},
        {46, U'\u0416', 0xC6}, {47, U'\u03A9', 0xD9}, {48, U'\u011E', 0xD0}, {51, U'\u0160', 0xD0},
    };
    const CodePageProfile profile = CodePageProfile::Default();
    for (const Row& row : rows) {
        int page = -1;
        for (int p = 0; p < kCodePageCount; ++p)
            if (profile.number[p] == row.number) page = p;
        ASSERT_GE(page, 0) << "no page has number " << row.number;
        EXPECT_EQ(CodePageByte(page, row.character), row.byte) << row.number;
    }
    EXPECT_EQ(profile.number[FindCodePage("ISO-8859-15")], kNoCodePageNumber);
}

TEST(CodePageProfile, OneNumberSelectsOnePage) {
    CodePageProfile profile = CodePageProfile::Default();
    profile.Assign(FindCodePage("ISO-8859-15"), 16);
    EXPECT_EQ(profile.number[FindCodePage("ISO-8859-15")], 16);
    EXPECT_EQ(profile.number[FindCodePage("WPC1252")], kNoCodePageNumber);
    EXPECT_FALSE(profile.Available() & (CodePageMask{1} << FindCodePage("WPC1252")));
}

struct NamedRow {
    const char* name;
    const char* page;
    PrinterTextState before;
    std::string text;
    bool converts;
    std::string bytes;  // on success
    std::string error;  // a part of the last error on failure
};

TEST(CodePageText, NamedPage) {
    using M = PrinterTextState::Mode;
    const PrinterTextState unknown;
    const PrinterTextState on858{M::SingleByte, 19};
    const PrinterTextState chinese858{M::MultiByte, 19};
    const NamedRow rows[] = {
        {"ascii needs no switch", "CP858", unknown, "Total 5.00\n", true, "Total 5.00\n", ""},
        {"first accent switches", "CP858", unknown, "Caf\xC3\xA9 \xE2\x82\xAC" "5", true,
         kFsDot + EscT(19) + "Caf\x82 \xD5" "5", ""},
        {"page already selected", "CP858", on858, "\xC3\xA9", true, "\x82", ""},
        {"back from multi-byte", "CP858", chinese858, "\xC3\xA9", true, kFsDot + "\x82", ""},
        {"another page", "cp852", on858, "\xC5\x81\xC3\xB3" "d\xC5\xBA", true,
         EscT(18) + "\x9D\xA2" "d\xAB", ""},
        {"lacking character", "CP437", unknown, "ab\xC3\xA9\xE2\x82\xAC", false, "",
         "CP437: character 4 (U+20AC) has no form in it"},
        {"page without number", "ISO-8859-15", unknown, "\xE2\x82\xAC", false, "",
         "ISO-8859-15 no ESC t number"},
        {"invalid UTF-8", "CP850", unknown, "ab\xC3", false, "", "byte 3"},
    };
    for (const NamedRow& row : rows) {
        PrinterTextState state = row.before;
        std::string out = "prefix";
        const bool ok = EncodeInCodePage(row.text.c_str(), FindCodePage(row.page),
                                         CodePageProfile::Default(), state, out);
        ASSERT_EQ(ok, row.converts) << row.name;
        if (ok) {
            EXPECT_EQ(out, "prefix" + row.bytes) << row.name;
        } else {
            EXPECT_EQ(out, "prefix") << row.name;
            EXPECT_EQ(state.mode, row.before.mode) << row.name;
            EXPECT_NE(std::string(ThreadLastError::Text()).find(row.error), std::string::npos)
                << row.name << ": " << ThreadLastError::Text();
        }
    }
}

TEST(CodePageText, AutoKeepsThePageWhileItServes) {
    PrinterTextState state;
    std::string out;
    // French: é is in CP437 already, but € is not: the page that holds both comes first.
    ASSERT_TRUE(EncodeAuto("Caf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC" "3\n", CodePageProfile::Default(),
                           MultiByteText::Gbk, state, out));
    EXPECT_EQ(out, "Caf" + kFsDot + EscT(16) + "\xE9 cr\xE8me \x80" "3\n");
    EXPECT_EQ(state.codePageNumber, 16);
    // The next text in the same page sends no switch at all.
    out.clear();
    ASSERT_TRUE(EncodeAuto("\xC3\xA0 bient\xC3\xB4t", CodePageProfile::Default(), MultiByteText::Gbk,
                           state, out));
    EXPECT_EQ(out, "\xE0 bient\xF4t");
    // Greek then Russian: one switch each, the page of the longest stretch.
    out.clear();
    ASSERT_TRUE(EncodeAuto("\xCE\x9B\xCE\xB1 \xD0\x96\xD0\xB0", CodePageProfile::Default(),
                           MultiByteText::Gbk, state, out));
    EXPECT_EQ(out, EscT(14) + "\x8A\x98 " + EscT(17) + "\x86\xA0");
}

TEST(CodePageText, AutoPrintsChineseInMultiByteMode) {
    PrinterTextState state;
    std::string out;
    // 中 in GBK is D6 D0; the ASCII after it stays in multi-byte mode, é leaves it.
    ASSERT_TRUE(EncodeAuto("\xC3\xA9 \xE4\xB8\xAD 1\n\xC3\xA9", CodePageProfile::Default(),
                           MultiByteText::Gbk, state, out));
    EXPECT_EQ(out, kFsDot + EscT(0) + "\x82 " + kFsAmp + "\xD6\xD0 1\n" + kFsDot + "\x82");
    out.clear();
    PrinterTextState utf8;
    ASSERT_TRUE(EncodeAuto("\xE4\xB8\xAD", CodePageProfile::Default(), MultiByteText::Utf8, utf8,
                           out));
    EXPECT_EQ(out, kFsAmp + "\xE4\xB8\xAD");
}

TEST(CodePageText, AutoRefusesACharacterNoPageHas) {
    PrinterTextState state;
    std::string out;
    // U+1F600 is in no page and not in GBK: nothing, and the error says where.
    EXPECT_FALSE(EncodeAuto("\xC3\xA9\xE4\xB8\xAD x \xF0\x9F\x98\x80", CodePageProfile::Default(),
                            MultiByteText::Gbk, state, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(state.mode, PrinterTextState::Mode::Unknown);
    EXPECT_EQ(ThreadLastError::Code(), VK_ERR_ENCODING);
    EXPECT_NE(std::string(ThreadLastError::Text()).find("character 6 (U+1F600)"), std::string::npos)
        << ThreadLastError::Text();
}

// Only when the caller asks: a character that cannot print goes out as the replacement and
// the rest of the text prints.
TEST(CodePageText, AReplacementStandsInOnlyWhenAskedFor) {
    PrinterTextState state;
    std::string out;
    ASSERT_TRUE(EncodeInCodePage("ab\xC3\xA9\xE2\x82\xAC", FindCodePage("CP437"),
                                 CodePageProfile::Default(), state, out, '?'));
    EXPECT_EQ(out, kFsDot + EscT(0) + "ab\x82?");
    // AUTO: the character no page and not GBK holds, amid Chinese in multi-byte mode.
    PrinterTextState autoState;
    out.clear();
    ASSERT_TRUE(EncodeAuto("\xC3\xA9\xE4\xB8\xAD x \xF0\x9F\x98\x80!", CodePageProfile::Default(),
                           MultiByteText::Gbk, autoState, out, '?'));
    EXPECT_EQ(out, kFsDot + EscT(0) + "\x82" + kFsAmp + "\xD6\xD0 x ?!");
}

TEST(CodePageText, AutoUsesOnlyPagesWithANumber) {
    CodePageProfile profile = CodePageProfile::Default();
    profile.Assign(FindCodePage("WPC1252"), kNoCodePageNumber);
    PrinterTextState state;
    std::string out;
    ASSERT_TRUE(EncodeAuto("\xE2\x82\xAC", profile, MultiByteText::Gbk, state, out));
    EXPECT_EQ(out, kFsDot + EscT(19) + "\xD5");
}

// The bytes AUTO sends for each receipt, as FNV-1a digests recorded from the Linux library:
// the Windows build (these tests run under Wine too) must send exactly the same.
std::uint64_t Fnv1a(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

TEST(CodePageText, ReceiptsGiveTheSameBytesOnEverySystem) {
    const std::uint64_t expected[] = {
        /*  0 French */ 0x20fe4550be1e0ef0ull,
        /*  1 German */ 0x9ae28a5a4d82860bull,
        /*  2 Spanish */ 0xa984f97687842072ull,
        /*  3 Portuguese */ 0x597061825835b756ull,
        /*  4 Polish */ 0xac93aa41c8533fe6ull,
        /*  5 Czech */ 0xb0b9c5e3b9b3b258ull,
        /*  6 Hungarian */ 0x5f324cc193190adeull,
        /*  7 Turkish */ 0xf5e7c967c5ca4ab9ull,
        /*  8 Russian */ 0xc501ee04ead5a7f6ull,
        /*  9 Ukrainian */ 0x7894967fbac97491ull,
        /* 10 Greek */ 0x1b9109254dddec78ull,
        /* 11 Danish/Norwegian */ 0x15e614acd634f138ull,
        /* 12 Currencies */ 0x8940e8e1c86ff651ull,
        /* 13 Mixed with Chinese */ 0x6bcff612f550f47full
    };
    const auto& receipts = Receipts();
    ASSERT_EQ(receipts.size(), std::size(expected));
    for (std::size_t i = 0; i < receipts.size(); ++i) {
        PrinterTextState state;
        std::string out;
        ASSERT_TRUE(EncodeAuto(receipts[i].text.c_str(), CodePageProfile::Default(),
                               MultiByteText::Gbk, state, out))
            << receipts[i].language;
        EXPECT_EQ(Fnv1a(out), expected[i])
            << "row " << i << " " << receipts[i].language << ": 0x" << std::hex << Fnv1a(out);
    }
}

}  // namespace
