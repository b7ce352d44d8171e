// Waits end when they should: a serial printer that holds XOFF cannot keep a writer for the
// caller's whole time-out, and a query against a silent printer ends close to its time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "PseudoTerminal.h"
#include "VirtualPrinter.h"
#include "vkprinter.h"

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(BoundedWaits, SerialWriteHeldByXoffEndsAtTheDeviceLimitWithTheCount) {
    PseudoTerminal pty;
    constexpr int kBaud = 115200;
    constexpr int kLength = 100 * 1024;
    // Start, 8 data and 1 stop bit per byte on the wire, plus the fixed 2000 ms.
    const milliseconds cap(2000 + (kLength * 10LL * 1000 + kBaud - 1) / kBaud);
    PrinterHandle* h = Port_OpenCom(pty.path().c_str(), kBaud, 8, 0, 0, 1 /* XON/XOFF */);
    ASSERT_NE(h, nullptr) << Port_GetLastErrorText();
    ASSERT_TRUE(pty.Write({0x13}));  // XOFF: the printer takes nothing more
    // Let the line discipline see the XOFF before the write starts.
    std::this_thread::sleep_for(milliseconds(100));

    const std::vector<unsigned char> bytes(kLength, 'x');
    const auto start = Clock::now();
    const int written = Port_Write(h, bytes.data(), kLength, 600000);
    const auto took = Clock::now() - start;

    EXPECT_GE(written, 0);
    EXPECT_LT(written, kLength);
    EXPECT_GE(took, cap - milliseconds(50));
    EXPECT_LT(took, cap + milliseconds(1000) * kTimingSlack);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_WRITE_INCOMPLETE);
    const std::string text = Port_GetLastErrorText();
    EXPECT_NE(text.find(std::to_string(written) + " of " + std::to_string(kLength) + " bytes"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("XOFF"), std::string::npos) << text;
    Port_Close(h);
}

TEST(BoundedWaits, QueryAgainstASilentPrinterEndsCloseToItsTimeOut) {
    VirtualPrinter printer;
    printer.SetSilent(true);
    const unsigned short port = printer.ListenTcp();
    ASSERT_NE(port, 0) << printer.LastError();
    PrinterHandle* h = Port_OpenTcp("127.0.0.1", port, 2000);
    ASSERT_NE(h, nullptr) << Port_GetLastErrorText();

    struct Row {
        const char* name;
        int (*query)(PrinterHandle*, int);
        int result;
    };
    const Row rows[] = {
        /* 0 */ {"status", Pos_QueryPrinterStatus, -1},
        /* 1 */ {"buffer", Pos_QueryPrinterBufferEmpty, -4},
        /* 2 */ {"print result", Pos_QueryPrintResult, -4},
    };
    for (const Row& row : rows) {
        const auto start = Clock::now();
        EXPECT_EQ(row.query(h, 500), row.result) << row.name;
        const auto took = Clock::now() - start;
        EXPECT_GE(took, milliseconds(500)) << row.name;
        EXPECT_LT(took, milliseconds(700) + milliseconds(100) * (kTimingSlack - 1)) << row.name;
        EXPECT_EQ(Port_GetLastError(), VK_ERR_NO_REPLY)
            << row.name << ": " << Port_GetLastErrorText();
        EXPECT_NE(std::string(Port_GetLastErrorText()).find("500 ms"), std::string::npos)
            << row.name << ": " << Port_GetLastErrorText();
    }
    Port_Close(h);
}
