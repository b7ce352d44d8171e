// The locale conversions of the wide-string calls on Windows: the C runtime's LC_CTYPE code
// page, or the byte-per-unit rule of the plain "C" locale, as on Linux.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "base/TextHelpers.h"

namespace {

// Sets LC_CTYPE for one test and puts the previous one back.
class CtypeLocale {
public:
    explicit CtypeLocale(const char* name) : previous_(std::setlocale(LC_CTYPE, nullptr)) {
        ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CtypeLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

std::string Narrow(const std::u16string& text) {
    char* narrow = NarrowFromWideChar(text.c_str());
    std::string out = narrow ? narrow : "(null)";
    std::free(narrow);
    return out;
}

std::u16string Wide(const std::string& text) {
    char16_t* wide = WideFromNarrow(text.c_str());
    std::u16string out = wide ? wide : u"(null)";
    std::free(wide);
    return out;
}

}  // namespace

TEST(WindowsLocaleText, PlainCLocaleKeepsOneByteAUnit) {
    CtypeLocale locale("C");
    ASSERT_TRUE(locale.ok());
    EXPECT_EQ(Narrow(u"A\u00E9\u4E2D"), "A\xE9\x2D");
    EXPECT_EQ(Wide("A\xE9"), u"A\u00E9");
}

TEST(WindowsLocaleText, ChineseCodePageLocaleConvertsBothWays) {
    CtypeLocale locale("Chinese_China.936");
    if (!locale.ok()) GTEST_SKIP() << "the C runtime has no code page 936 locale";
    EXPECT_EQ(Narrow(u"\u4E2D\u6587"), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(Wide("\xD6\xD0\xCE\xC4"), u"\u4E2D\u6587");
    // A character code page 936 lacks becomes '?'.
    EXPECT_EQ(Narrow(u"a\u0E01"), "a?");
}

TEST(WindowsLocaleText, NullStaysNull) {
    EXPECT_EQ(NarrowFromWideChar(nullptr), nullptr);
    EXPECT_EQ(WideFromNarrow(nullptr), nullptr);
}
