// The port listing calls of the C interface against this machine's own sysfs and CUPS: what
// each lists varies, the rules do not.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "vkprinter.h"

namespace {

using EnumCall = int (*)(char16_t*, int, int*);

struct Call {
    const char* name;
    EnumCall call;
};

// The five listing calls share one form: a char16_t buffer, its size in bytes, and an out pointer
// for the number of bytes the whole list needs.
const Call kCalls[] = {
    /* 0 */ {"Port_EnumCom", Port_EnumCom},
    /* 1 */ {"Port_EnumLpt", Port_EnumLpt},
    /* 2 */ {"Port_EnumPrn", Port_EnumPrn},
    /* 3 */ {"Port_EnumUsb", Port_EnumUsb},
    /* 4 */ {"Port_EnumUsbVidPid", Port_EnumUsbVidPid},
};

// Marks units that no call has written.
constexpr char16_t kFill = 0x7F7F;

}  // namespace

TEST(EnumCalls, RequiredSizeBuysTheWholeList) {
    for (std::size_t i = 0; i < std::size(kCalls); ++i) {
        const Call& c = kCalls[i];
        int required = -1;
        // A null buffer with size 0 only reports the required size. That size is counted in bytes
        // of char16_t, so it must be even.
        EXPECT_EQ(c.call(nullptr, 0, &required), 0) << "row " << i << " " << c.name;
        ASSERT_GE(required, 0) << "row " << i << " " << c.name;
        ASSERT_EQ(required % 2, 0) << "row " << i << " " << c.name;

        // Four spare units past the required size, all set to fill, catch any write beyond it.
        std::vector<char16_t> buffer(static_cast<std::size_t>(required) / 2 + 4, kFill);
        int again = -1;
        const int count = c.call(buffer.data(), required, &again);
        EXPECT_EQ(again, required) << "row " << i << " " << c.name;
        // Every entry written; each non-empty, and the sizes add up to the required size.
        std::size_t at = 0;
        int counted = 0;
        for (int k = 0; k < count; ++k) {
            const std::u16string entry(buffer.data() + at);
            EXPECT_FALSE(entry.empty()) << "row " << i << " " << c.name << " entry " << k;
            // Each entry counts as its units plus two more, which is 4 bytes beyond its text. A
            // single entry "ab" needs 8 bytes and is written as a, b and two zero units.
            counted += 2 * static_cast<int>(entry.size()) + 4;
            at += entry.size() + 1;
        }
        EXPECT_EQ(counted, required) << "row " << i << " " << c.name;
        // With no entries the required size is 0, and not even a terminator is written.
        if (count > 0) {
            EXPECT_EQ(buffer[at], u'\0') << "row " << i << " " << c.name;
        } else {
            EXPECT_EQ(buffer[0], kFill) << "row " << i << " " << c.name;
        }
        for (std::size_t g = static_cast<std::size_t>(required) / 2; g < buffer.size(); ++g)
            EXPECT_EQ(buffer[g], kFill) << "row " << i << " " << c.name << " unit " << g;
    }
}

TEST(EnumCalls, BadBuffersAndSizesFailQuietly) {
    struct Size {
        bool nullBuffer;
        int size;
    };
    // A null buffer with a large size, a negative size, and sizes below 6 bytes must all write
    // nothing and return 0, and must still report the full required size.
    const Size sizes[] = {
        /* 0 */ {true, 8192},  // null buffer with a size: only the required size
        /* 1 */ {false, -1},
        /* 2 */ {false, INT_MIN},
        /* 3 */ {false, 0},
        /* 4 */ {false, 1},
        /* 5 */ {false, 3},
    };
    for (std::size_t i = 0; i < std::size(kCalls); ++i) {
        int expectedRequired = -1;
        // The required size from a plain query is what every bad call must still report.
        kCalls[i].call(nullptr, 0, &expectedRequired);
        for (std::size_t s = 0; s < std::size(sizes); ++s) {
            char16_t buffer[4] = {kFill, kFill, kFill, kFill};
            int required = -1;
            EXPECT_EQ(kCalls[i].call(sizes[s].nullBuffer ? nullptr : buffer, sizes[s].size,
                                     &required),
                      0)
                << "call " << i << " " << kCalls[i].name << ", size row " << s;
            EXPECT_EQ(required, expectedRequired)
                << "call " << i << " " << kCalls[i].name << ", size row " << s;
            // 3 bytes hold no entry: every entry needs at least 6.
            for (char16_t unit : buffer)
                EXPECT_EQ(unit, kFill) << "call " << i << " " << kCalls[i].name << ", size row "
                                       << s;
        }
        // No required-size pointer is fine too.
        EXPECT_EQ(kCalls[i].call(nullptr, 0, nullptr), 0) << "call " << i;
    }
}
