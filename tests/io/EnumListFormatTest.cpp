// The list every enumerator writes: the copy rule (skip what does not fit, keep going), the
// required size over every entry, the UTF-16 form, and never a byte past the given size.
#include <gtest/gtest.h>


#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "io/enum/VKEnumerator.h"
#include "ThreadLocale.h"

namespace {

// Serves a fixed entry list to the base class and counts how often the base asks for it.
class FixedListEnumerator : public VKEnumerator {
public:
    explicit FixedListEnumerator(std::vector<std::string> entries) : entries_(std::move(entries)) {}
    int listings = 0;

protected:
    // The base class calls this hook for its entries; listings lets a test check how many times.
    std::vector<std::string> ListEntries() override {
        ++listings;
        return entries_;
    }

private:
    std::vector<std::string> entries_;
};

class ThrowingEnumerator : public VKEnumerator {
protected:
    std::vector<std::string> ListEntries() override { throw std::bad_alloc(); }
};

// Fill values that no entry contains, so any written byte or unit stands out against them.
constexpr char kFill = 0x7F;
constexpr char16_t kFill16 = 0x7F7F;
constexpr int kGuard = 8;  // bytes (units) past the given size that must stay untouched

std::vector<std::string> Repeat(const std::string& entry, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(times), entry);
}

}  // namespace

// Row 0: "COM10\0" would fill all 6 bytes and leave no room for the list's closing zero, so it is
// skipped and "COM3\0" plus that zero fill them instead; required counts every entry at length +
// 2, 7 + 6 = 13. Row 9: "aaaa" and "bb" take 5 + 3 bytes and the closing zero the ninth, "cccccc"
// and "d" do not fit, and required is 6 + 4 + 8 + 3 = 21. Row 8: an empty entry is neither written
// nor counted.
TEST(EnumListFormat, NarrowListCopyRule) {
    struct Row {
        std::vector<std::string> entries;
        int size;  // size passed (negative sizes included)
        bool nullBuffer;
        std::string written;  // expected start of the buffer (the rest keeps the fill)
        int count;
        int required;
    };
    using std::string;
    const Row rows[] = {
        /* 0 */ {{"COM10", "COM3"}, 6, false, string("COM3\0\0", 6), 1, 13},
        /* 1 */ {{"ab", "c"}, 6, false, string("ab\0c\0\0", 6), 2, 7},
        /* 2 */ {{"abc"}, 4, false, "", 0, 5},
        /* 3 */ {{"abc"}, 5, false, string("abc\0\0", 5), 1, 5},
        /* 4 */ {{}, 16, false, "", 0, 0},
        /* 5 */ {{"abc", "de"}, 0, true, "", 0, 9},
        /* 6 */ {{"abc", "de"}, 100, true, "", 0, 9},
        /* 7 */ {{"abc", "de"}, -5, false, "", 0, 9},
        /* 8 */ {{"", "x"}, 16, false, string("x\0\0", 3), 1, 3},
        /* 9 */ {{"aaaa", "bb", "cccccc", "d"}, 9, false, string("aaaa\0bb\0\0", 9), 2, 21},
        /* 10 */ {{"abc", "de"}, 0, false, "", 0, 9},
        /* 11 */ {{"abc", "de"}, 1, false, "", 0, 9},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        FixedListEnumerator enumerator(row.entries);
        // At least kGuard bytes lie past the given size, even for a negative size, so a write
        // beyond the limit changes a guard byte and fails the comparison.
        std::vector<char> buffer(static_cast<std::size_t>(std::max(row.size, 0) + kGuard), kFill);
        int required = -1;
        const int count =
            enumerator.Enumerate(row.nullBuffer ? nullptr : buffer.data(), row.size, &required);
        EXPECT_EQ(count, row.count) << "row " << i;
        EXPECT_EQ(required, row.required) << "row " << i;
        std::string expected = row.written;
        expected.resize(buffer.size(), kFill);
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected) << "row " << i;
        // The A form is the same call.
        int requiredA = -1;
        EXPECT_EQ(enumerator.EnumerateA(nullptr, 0, &requiredA), 0) << "row " << i;
        EXPECT_EQ(requiredA, row.required) << "row " << i;
    }
}

// Sizes are in bytes while entries are UTF-16 units, so required doubles: "COM10" counts (5 + 2) *
// 2 = 14 and "COM3" 12, giving 26. In row 0, 12 bytes hold 6 units, while "COM10\0" plus the
// closing zero need 7, so only "COM3" is copied.
TEST(EnumListFormat, WideListCopyRule) {
    struct Row {
        std::vector<std::string> entries;
        int size;
        bool nullBuffer;
        std::u16string written;
        int count;
        int required;
    };
    using std::u16string;
    const Row rows[] = {
        /* 0 */ {{"COM10", "COM3"}, 12, false, u16string(u"COM3\0\0", 6), 1, 26},
        /* 1 */ {{"COM10", "COM3"}, 26, false, u16string(u"COM10\0COM3\0\0", 12), 2, 26},
        /* 2 */ {{"abc"}, 9, false, u"", 0, 10},
        /* 3 */ {{"abc"}, 10, false, u16string(u"abc\0\0", 5), 1, 10},
        /* 4 */ {{}, 32, false, u"", 0, 0},
        /* 5 */ {{"abc", "de"}, 0, true, u"", 0, 18},
        /* 6 */ {{"abc", "de"}, 64, true, u"", 0, 18},
        /* 7 */ {{"abc", "de"}, INT_MIN, false, u"", 0, 18},
        /* 8 */ {{"aaaa", "bb", "cccccc", "d"}, 18, false, u16string(u"aaaa\0bb\0\0", 9), 2, 42},
        /* 9 */ {{"", "x"}, 32, false, u16string(u"x\0\0", 3), 1, 6},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        FixedListEnumerator enumerator(row.entries);
        // The byte size is halved and rounded down, so the odd size 9 in row 2 allows 4 units, one
        // short of the 5 that "abc\0\0" needs.
        const std::size_t units = static_cast<std::size_t>(std::max(row.size, 0)) / 2 + kGuard;
        std::vector<char16_t> buffer(units, kFill16);
        int required = -1;
        const int count =
            enumerator.EnumerateW(row.nullBuffer ? nullptr : buffer.data(), row.size, &required);
        EXPECT_EQ(count, row.count) << "row " << i;
        EXPECT_EQ(required, row.required) << "row " << i;
        std::u16string expected = row.written;
        expected.resize(buffer.size(), kFill16);
        EXPECT_TRUE(std::u16string(buffer.begin(), buffer.end()) == expected) << "row " << i;
        // The count and the required size come from a single ListEntries call, not one per pass.
        EXPECT_EQ(enumerator.listings, 1) << "row " << i << ": one listing serves size and copy";
    }
}

// An 8192-byte buffer takes as many equal names as fit at 2n + 2 bytes each plus the final
// 2-byte terminator: 14-unit names take 30 bytes, so 273 of them (8190 + 2 bytes).
TEST(EnumListFormat, WideListFillsAnApplicationSizedBufferExactly) {
    FixedListEnumerator enumerator(Repeat("/dev/ttyUSB123", 300));
    std::vector<char16_t> buffer(4096 + kGuard, kFill16);
    int required = 0;
    EXPECT_EQ(enumerator.EnumerateW(buffer.data(), 8192, &required), 273);
    // Every one of the 300 names counts (14 + 2) * 2 = 32 bytes, the 27 that did not fit included.
    EXPECT_EQ(required, 300 * 32);
    // 273 names of 15 units each end at unit 4094, and the list's closing zero takes unit 4095,
    // the last of the 8192 bytes.
    EXPECT_EQ(buffer[4094], u'\0');
    EXPECT_EQ(buffer[4095], u'\0');
    for (int i = 0; i < kGuard; ++i) EXPECT_EQ(buffer[4096 + i], kFill16) << "guard unit " << i;
}

TEST(EnumListFormat, WideLengthsAreThoseOfTheConvertedText) {
    // The test runs under a UTF-8 locale for this thread and is skipped where none exists.
    ThreadLocale utf8("C.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "C.UTF-8 locale not available";
    // "Büro" is 5 bytes in UTF-8 but 4 UTF-16 units.
    FixedListEnumerator enumerator({"B\xC3\xBCro"});
    int narrowRequired = 0;
    enumerator.Enumerate(nullptr, 0, &narrowRequired);
    EXPECT_EQ(narrowRequired, 7);
    std::vector<char16_t> buffer(8, kFill16);
    int required = 0;
    EXPECT_EQ(enumerator.EnumerateW(buffer.data(), 12, &required), 1);
    // Four UTF-16 units count (4 + 2) * 2 = 12 bytes, not the 14 the UTF-8 length would give, and
    // the 12-byte buffer takes the entry and both zeros exactly.
    EXPECT_EQ(required, 12);
    EXPECT_TRUE(std::u16string(buffer.data(), 6) == std::u16string(u"B\u00FCro\0\0", 6));
    EXPECT_EQ(buffer[6], kFill16);
}

TEST(EnumListFormat, ListingFailureGivesNothing) {
    ThrowingEnumerator enumerator;
    char narrow[8];
    std::memset(narrow, kFill, sizeof narrow);
    int required = -1;
    EXPECT_EQ(enumerator.Enumerate(narrow, sizeof narrow, &required), 0);
    // A failed listing sets required to 0 rather than leaving the caller's -1.
    EXPECT_EQ(required, 0);
    EXPECT_EQ(narrow[0], kFill);
    char16_t wide[4] = {kFill16, kFill16, kFill16, kFill16};
    required = -1;
    EXPECT_EQ(enumerator.EnumerateW(wide, sizeof wide, &required), 0);
    EXPECT_EQ(required, 0);
    EXPECT_EQ(wide[0], kFill16);
}
