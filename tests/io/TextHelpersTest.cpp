// Text conversion in the C locale and in a UTF-8 locale, set for the test's thread only.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/TextHelpers.h"
#include "ThreadLocale.h"

namespace {

// The result is freed here, and a null result becomes a marker text so the checks can compare it.
std::string Narrow(const char16_t* text) {
    char* out = NarrowFromWideChar(text);
    std::string s = out ? out : "<null>";
    std::free(out);
    return s;
}

// Same as Narrow, for the other direction.
std::u16string Wide(const char* text) {
    char16_t* out = WideFromNarrow(text);
    std::u16string s = out ? out : u"<null>";
    std::free(out);
    return s;
}

}  // namespace

TEST(TextHelpers, NullInputsGiveNull) {
    EXPECT_EQ(NarrowFromWideChar(nullptr), nullptr);
    EXPECT_EQ(WideFromNarrow(nullptr), nullptr);
    EXPECT_EQ(DuplicateString(nullptr), nullptr);
}

TEST(TextHelpers, DuplicateStringCopiesUpToTheTerminator) {
    char* copy = DuplicateString("COM3");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "COM3");
    std::free(copy);
}

TEST(TextHelpers, PlainCLocaleKeepsLowBytesAndWidensBytesAsLatin1) {
    // ThreadLocale switches only this thread's locale, so other tests keep theirs.
    ThreadLocale c("C");
    ASSERT_TRUE(c.ok());
    // In the C locale each unit becomes a single byte, as the expected string spells out, with no
    // multibyte sequences.
    EXPECT_EQ(Narrow(u"/tmp/d\u00e4t\u4e2d"), std::string("/tmp/d\xe4t\x2d"));
    // Bytes above 0x7F become the units of the same value, not sign-extended ones.
    EXPECT_EQ(Wide("a\xe4\xff"), std::u16string(u"a\u00e4\u00ff"));
}

TEST(TextHelpers, Utf8LocaleConvertsBothWays) {
    ThreadLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    struct Row {
        std::u16string wide;
        std::string narrow;
    };
    const Row rows[] = {
        /* 0 */ {u"", ""},
        /* 1 */ {u"ticket.bin", "ticket.bin"},
        /* 2 */ {u"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
        /* 3 */ {u"\u4e00\u4e8c\u4e09", "\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89"},
        /* 4 */ {u"\U0001F600", "\xf0\x9f\x98\x80"},  // a surrogate pair
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // Every row is checked in both directions, so each conversion must invert the other.
        EXPECT_EQ(Narrow(rows[i].wide.c_str()), rows[i].narrow) << "row " << i;
        EXPECT_EQ(Wide(rows[i].narrow.c_str()), rows[i].wide) << "row " << i;
    }
    // Damage is marked, never silently dropped or read past.
    EXPECT_EQ(Narrow(u"a\xd800" u"b"), "a?b");
    // A byte that starts no valid sequence becomes the replacement character, and the text resumes
    // after it.
    EXPECT_EQ(Wide("a\xff" "b"), std::u16string(u"a\ufffdb"));
}

TEST(TextHelpers, ConversionLeavesTheProcessLocaleAlone) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::vector<std::thread> threads;
    // Four threads convert at once. The process-wide locale, compared before and after, must be
    // unchanged.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                char* s = NarrowFromWideChar(u"abc");
                std::free(s);
                char16_t* w = WideFromNarrow("abc");
                std::free(w);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(before, std::setlocale(LC_ALL, nullptr));
}
