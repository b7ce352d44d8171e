// Ports that cannot read the printer's answers (a file, a parallel port) refuse the three
// queries at once and send nothing: a request written there would only land in the output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PseudoTerminal.h"
#include "TempDir.h"
#include "vkprinter.h"

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

// The values are those the queries always gave on such ports; only what they send changed.
struct QueryRow {
    const char* name;
    std::function<int(PrinterHandle*)> query;
    int onFile;
    int onParallel;
};

const QueryRow kQueries[] = {
    /* 0 */ {"status", [](PrinterHandle* h) { return Pos_QueryPrinterStatus(h, 2000); }, -1, -1},
    /* 1 */ {"buffer", [](PrinterHandle* h) { return Pos_QueryPrinterBufferEmpty(h, 2000); },
             VK_QUERY_FAILED, VK_QUERY_READ_FAILED},
    /* 2 */ {"result", [](PrinterHandle* h) { return Pos_QueryPrintResult(h, 2000); },
             VK_QUERY_READ_FAILED, VK_QUERY_READ_FAILED},
};

void ExpectRefusedAtOnce(PrinterHandle* h, const QueryRow& row, int expected,
                         const char* reasonWords) {
    const auto start = Clock::now();
    EXPECT_EQ(row.query(h), expected) << row.name;
    EXPECT_LT(Clock::now() - start, milliseconds(500)) << row.name;
    EXPECT_EQ(Port_GetLastError(), VK_ERR_NOT_SUPPORTED) << row.name;
    const std::string text = Port_GetLastErrorText();
    EXPECT_NE(text.find(reasonWords), std::string::npos) << row.name << ": " << text;
    EXPECT_NE(text.find("nothing was sent"), std::string::npos) << row.name << ": " << text;
}

}  // namespace

TEST(QueriesWithoutAnswers, AFilePortWritesNoRequestIntoTheOutput) {
    for (const QueryRow& row : kQueries) {
        TempDir dir;
        const std::string path = dir.File("out.bin");
        PrinterHandle* h = Port_OpenFile(path.c_str());
        ASSERT_NE(h, nullptr) << Port_GetLastErrorText();
        ASSERT_EQ(Port_Write(h, "AB", 2, 1000), 2);
        ExpectRefusedAtOnce(h, row, row.onFile, "a file port cannot read answers");
        Port_Close(h);
        EXPECT_EQ(ReadFileBytes(path), std::vector<unsigned char>({'A', 'B'})) << row.name;
    }
}

TEST(QueriesWithoutAnswers, AParallelPortSendsNoRequestToTheDevice) {
    for (const QueryRow& row : kQueries) {
        PseudoTerminal device;
        PrinterHandle* h = Port_OpenLpt(device.path().c_str());
        ASSERT_NE(h, nullptr) << Port_GetLastErrorText();
        ExpectRefusedAtOnce(h, row, row.onParallel, "parallel port");
        EXPECT_EQ(Port_Write(h, "Z", 1, 1000), 1);
        // Only the later write reaches the device.
        EXPECT_EQ(device.Read(8, milliseconds(1000)), std::vector<std::uint8_t>({'Z'}))
            << row.name;
        Port_Close(h);
    }
}
