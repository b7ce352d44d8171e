// The query calls through the interface: invalid handles, the status value, and the index
// each print-result query of a handle carries.
#include <gtest/gtest.h>

#include <string>

#include "HandleOnPort.h"
#include "HexBytes.h"
#include "HandleObject.h"
#include "api/PrinterHandle.h"
#include "vkprinter.h"

TEST(QueryCalls, InvalidHandlesGiveMinusOne) {
    EXPECT_EQ(Pos_QueryPrinterStatus(nullptr, 1000), -1);
    EXPECT_EQ(Pos_QueryPrinterBufferEmpty(nullptr, 1000), -1);
    EXPECT_EQ(Pos_QueryPrintResult(nullptr, 1000), -1);
    int notAHandle = 0;
    EXPECT_EQ(Pos_QueryPrinterStatus(reinterpret_cast<PrinterHandle*>(&notAHandle), 1000), -1);
}

TEST(QueryCalls, StatusValueOfTheFourBytes) {
    ScriptedPort port;
    port.ScriptRead({0x16, 0x12, 0x12, 0x12});
    PrinterHandle* handle = OpenHandleOn(port);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Pos_QueryPrinterStatus(handle, 3000), 0x12121216);
    port.ScriptRead({0x00});
    EXPECT_EQ(Pos_QueryPrinterBufferEmpty(handle, 3000), 0);
    Port_Close(handle);
}

// Index 1 on a new handle, then 2 ... 9, 0: counted before asking, also when a query fails.
TEST(QueryCalls, PrintResultIndexRunsOneToNineThenZero) {
    ScriptedPort port;
    PrinterHandle* handle = OpenHandleOn(port);
    ASSERT_NE(handle, nullptr);
    const int expectedIndex[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1};
    int call = 0;
    for (int index : expectedIndex) {
        SCOPED_TRACE("query " + std::to_string(call + 1));
        port.written.clear();
        const unsigned char echo = static_cast<unsigned char>(index);
        if (call == 3) {
            port.acceptLimit = 3;  // this one fails half-written, yet still uses up its index
        } else {
            port.acceptLimit = -1;
            port.ScriptRead({0x37, 0x22, echo, 0, 0, 0, 0});
        }
        ::testing::internal::CaptureStdout();
        const int result = Pos_QueryPrintResult(handle, 1000);
        ::testing::internal::GetCapturedStdout();
        if (call == 3) {
            EXPECT_EQ(result, -2);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(ToHex(port.written), ToHex(Hex("1D 28 48 06 00 30 30") + Bytes{echo, 0, 0, 0}));
        }
        ++call;
    }
    EXPECT_EQ(HandleObject(handle)->pageLayout.printResultCounter, 11u);
    Port_Close(handle);
}
