// The USB and parallel ports on a stand-in for the kernel's usblp device (preloaded into this
// test process, see support/usblp_stand_in): a printer that cannot talk back (EINVAL), read
// failures the driver expects to be read past (EIO), an unplug (ENODEV), and writes that the
// device reports taken before its transfer is done, which a close would cancel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "TempDir.h"
#include "vkprinter.h"

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

void CountClose(void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); }

struct ReadCase {
    const char* mode;
    bool staysOpen;
};

}  // namespace

// Each row opens a stand-in whose reads fail in one way and watches the port for a second,
// long enough for every retry of the reader.
TEST(UsblpQuirks, ReadFailuresKeepOrCloseThePortAsTheDriverMeansThem) {
    const ReadCase cases[] = {
        /* 0 */ {"einval", true},  // no IN endpoint: stop reading, keep printing
        /* 1 */ {"eio1", true},    // one failed transfer: read again
        /* 2 */ {"eio9", false},   // failing on and on: broken
        /* 3 */ {"enodev", false}, // unplugged
    };
    for (std::size_t row = 0; row < sizeof cases / sizeof cases[0]; ++row) {
        const ReadCase& c = cases[row];
        SCOPED_TRACE(std::string("row ") + std::to_string(row) + ": " + c.mode);
        TempDir dir;
        PrinterHandle* handle = Port_OpenUsb(dir.File(std::string("usblp-stand-in-") + c.mode).c_str());
        ASSERT_NE(handle, nullptr) << Port_GetLastErrorText();
        std::atomic<int> closes{0};
        Port_SetClosedCallback(handle, CountClose, &closes);
        if (c.staysOpen) {
            std::this_thread::sleep_for(milliseconds(1000));
            EXPECT_EQ(closes.load(), 0);
            const unsigned char feed[] = {0x1B, 0x64, 0x02};
            EXPECT_EQ(Port_Write(handle, feed, 3, 2000), 3) << Port_GetLastErrorText();
        } else {
            EXPECT_TRUE(Eventually([&] { return closes.load() > 0; }, milliseconds(1000 * kTimingSlack)));
            std::this_thread::sleep_for(milliseconds(200));
            EXPECT_EQ(closes.load(), 1);
        }
        if (row == 0) {
            // Nothing can answer: a query fails at once and says why.
            const auto start = Clock::now();
            EXPECT_EQ(Pos_QueryPrinterStatus(handle, 3000), -1);
            EXPECT_LT(Clock::now() - start, milliseconds(500 * kTimingSlack));
            EXPECT_EQ(Port_GetLastError(), VK_ERR_NOT_SUPPORTED) << Port_GetLastErrorText();
        }
        Port_Close(handle);
        EXPECT_EQ(closes.load(), 1);
    }
}

// The device reports each 8 KiB taken when its transfer is only submitted; Port_Close right
// after the last write still delivers every byte, on the USB and the parallel port.
TEST(UsblpQuirks, CloseRightAfterTheLastWriteDeliversEveryByte) {
    struct Row {
        const char* kind;
        PrinterHandle* (*open)(const char*);
    };
    const Row rows[] = {
        /* 0 */ {"USB", Port_OpenUsb},
        /* 1 */ {"parallel", Port_OpenLpt},
    };
    std::vector<unsigned char> ticket(40000);
    for (std::size_t i = 0; i < ticket.size(); ++i)
        ticket[i] = static_cast<unsigned char>(i * 7 + i / 251);
    for (std::size_t row = 0; row < sizeof rows / sizeof rows[0]; ++row) {
        SCOPED_TRACE(std::string("row ") + std::to_string(row) + ": " + rows[row].kind);
        TempDir dir;
        const std::string path = dir.File("usblp-stand-in-slow");
        PrinterHandle* handle = rows[row].open(path.c_str());
        ASSERT_NE(handle, nullptr) << Port_GetLastErrorText();
        EXPECT_EQ(Port_Write(handle, ticket.data(), static_cast<int>(ticket.size()), 10000),
                  static_cast<int>(ticket.size()));
        Port_Close(handle);
        EXPECT_EQ(ReadFileBytes(path + ".delivered"), ticket);
    }
}

int main(int argc, char** argv) {
    // The stand-in must be loaded before the program starts: run again with it preloaded.
    if (!std::getenv("VK_USBLP_STAND_IN_LOADED")) {
        setenv("VK_USBLP_STAND_IN_LOADED", "1", 1);
        const char* preload = std::getenv("LD_PRELOAD");
        setenv("LD_PRELOAD",
               (std::string(VK_USBLP_STAND_IN) + (preload && *preload ? std::string(":") + preload : "")).c_str(),
               1);
        // Sanitizer runtimes want to be first; the stand-in only wraps a few calls.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS",
               (std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0").c_str(),
               1);
        execv("/proc/self/exe", argv);
        return 127;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
