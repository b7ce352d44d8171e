// The three queries against a scripted printer: every result code, the requests on the wire
// and the progress lines on standard output. Run one row of a table with
// --gtest_filter='PrintResult/*/<row name>' (or Status/..., BufferEmpty/...).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "ScriptedPort.h"
#include "base/ThreadLastError.h"
#include "vkprinter.h"
#include "printer/VKPosPrinter.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// One row of a query table: number and name label failures (the name also becomes the row's
// test-name suffix through Name), script sets up the port's answers and faults before the query
// runs, timeoutMs goes to the query unchanged, and expected is the exact return value.
struct QueryRow {
    int number;
    std::string name;
    std::function<void(ScriptedPort&)> script;  // printer answers and port behaviour
    int timeoutMs;
    // Status rows expect the four answer bytes packed into an int; buffer and print-result rows
    // expect 0 or a negative code.
    int expected;
    std::string written;  // requests on the wire, as hex; " ..." at the end: then more
    std::string printed;  // expected on standard output (a substring; empty: nothing)
};

// Lets gtest and every EXPECT message name the failing row as "row N Name".
std::ostream& operator<<(std::ostream& out, const QueryRow& row) {
    return out << "row " << row.number << " " << row.name;
}

// gtest appends this string to the instance name, so each row's name must be unique within its
// table and usable in a test name, as the CamelCase names are.
std::string Name(const ::testing::TestParamInfo<QueryRow>& info) { return info.param.name; }

// The status query sends these four requests in a single write; every status row that gets as far
// as writing expects all twelve bytes, and the partial-write row expects only the first five.
const char* kStatusRequests = "10 04 01 10 04 02 10 04 03 10 04 04";
const char* kBufferRequest = "1D 72 01";
// Spelled the same as the first of the four status requests; the print-result query sends it again
// after a quiet spell.
const char* kRealTimeRequest = "10 04 01";
// Shared by the print-result table and the silent-printer test, which both query index 5.
const char* kResultRequest5 = "1D 28 48 06 00 30 30 05 00 00 00";  // index 5

// Runs the query on a fresh open port scripted by the row.
struct QueryRun {
    int result;
    std::string written;
    std::string printed;
    int clearInputCalls;
};

// Builds a fresh open port and printer for each call, so no row sees bytes or state left by
// another; the script runs after Open, so rows that close the port or clear its flags act on an
// opened one.
QueryRun RunQuery(const QueryRow& row, const std::function<int(VKPosPrinter&)>& query) {
    ScriptedPort port;
    EXPECT_TRUE(port.Open("scripted"));
    row.script(port);
    VKPosPrinter printer;
    // The printer only gets a pointer to the local port; declared after it, the printer is
    // destroyed first, before the port goes away.
    printer.SetIO(&port);
    ::testing::internal::CaptureStdout();
    // Standard output is captured only around the query, so the printed text holds just the
    // query's progress lines.
    int result = query(printer);
    std::string printed = ::testing::internal::GetCapturedStdout();
    // The port's written bytes become hex here and are compared with the row's hex in Check.
    return {result, ToHex(port.written), printed, port.clearInputCalls};
}

// Compares one run against its row: the return value exactly, the written bytes either exactly or
// as a prefix, and standard output as empty or containing a substring.
void Check(const QueryRow& row, const QueryRun& run) {
    EXPECT_EQ(run.result, row.expected) << row;
    const std::string more = " ...";
    if (row.written.size() > more.size() &&
        row.written.compare(row.written.size() - more.size(), more.size(), more) == 0) {
        // For a row ending in " ...", the part before it is parsed and re-spelled by ToHex so
        // spacing and case match run.written; row 6 of the print-result table keeps the request
        // plus one real-time request this way and accepts any further repeats, whose number
        // depends on timing.
        const std::string first = ToHex(Hex(row.written.substr(0, row.written.size() - more.size())));
        EXPECT_EQ(run.written.substr(0, first.size()), first) << row;
    } else {
        // Hex then ToHex normalises the table's spelling; an empty row.written demands that
        // nothing was written at all.
        EXPECT_EQ(run.written, ToHex(Hex(row.written))) << row;
    }
    // An empty printed field is strict: the query must print nothing, not merely anything.
    if (row.printed.empty())
        EXPECT_EQ(run.printed, "") << row;
    else
        EXPECT_NE(run.printed.find(row.printed), std::string::npos) << row << " printed: " << run.printed;
}


// ------------------------------------------------------------------------------------------
// Status

std::vector<QueryRow> StatusRows() {
    // Status answers pack little-endian: the first byte read is the lowest, so 16 12 12 12 gives
    // 0x12121216, and a set top bit in the fourth byte gives a negative int. Arriving in pieces
    // changes nothing; three bytes, a failed read or a short write give -1, and an unreadable or
    // closed port gives -1 with nothing written.
    return {
        /* 0 */ {0, "FourBytes", [](ScriptedPort& p) { p.ScriptRead({0x16, 0x12, 0x12, 0x12}); }, 1000,
                 0x12121216, kStatusRequests, ""},
        /* 1 */ {1, "BytesInPieces",
                 [](ScriptedPort& p) { p.ScriptRead({0x16}); p.ScriptRead({0x12, 0x12}); p.ScriptRead({0x12}); },
                 1000, 0x12121216, kStatusRequests, ""},
        /* 2 */ {2, "HighBitMakesItNegative", [](ScriptedPort& p) { p.ScriptRead({0, 0, 0, 0x80}); }, 1000,
                 static_cast<int>(0x80000000u), kStatusRequests, ""},
        /* 3 */ {3, "AllZero", [](ScriptedPort& p) { p.ScriptRead({0, 0, 0, 0}); }, 1000, 0, kStatusRequests, ""},
        /* 4 */ {4, "ThreeBytesOnly", [](ScriptedPort& p) { p.ScriptRead({0x16, 0x12, 0x12}); }, 1000, -1,
                 kStatusRequests, ""},
        /* 5 */ {5, "PartialWrite", [](ScriptedPort& p) { p.acceptLimit = 5; }, 1000, -1, "10 04 01 10 04", ""},
        /* 6 */ {6, "ReadFails", [](ScriptedPort& p) { p.ScriptReadFailure(-1); }, 1000, -1, kStatusRequests, ""},
        /* 7 */ {7, "NotReadable", [](ScriptedPort& p) { p.readable = false; }, 1000, -1, "", ""},
        /* 8 */ {8, "Closed", [](ScriptedPort& p) { p.Close(); }, 1000, -1, "", ""},
    };
}

// Empty fixture; the rows come from INSTANTIATE_TEST_SUITE_P below.
class Status : public ::testing::TestWithParam<QueryRow> {};

TEST_P(Status, Codes) {
    const QueryRow& row = GetParam();
    // Taken before RunQuery so the elapsed time covers opening, scripting and the whole query.
    const auto start = Clock::now();
    QueryRun run = RunQuery(row, [&](VKPosPrinter& p) { return p.QueryPrinterStatus(row.timeoutMs); });
    Check(row, run);
    // The timing check is keyed on the row's name, so it only runs for the row spelled exactly
    // this way.
    if (row.name == "ThreeBytesOnly") {
        // Gave up only once the deadline had passed, waiting for the fourth byte.
        EXPECT_GE(Clock::now() - start, milliseconds(1000)) << row;
    }
}

// ValuesIn takes the rows StatusRows returns, and Name turns each into the suffix used by
// --gtest_filter.
INSTANTIATE_TEST_SUITE_P(Status, Status, ::testing::ValuesIn(StatusRows()), Name);

// ------------------------------------------------------------------------------------------
// Buffer empty

std::vector<QueryRow> BufferRows() {
    // Any single byte answers "empty", so both 0x00 and 0x41 give 0. Failure codes differ by
    // cause: a failed read gives -3, a write cut short after two bytes -2, a write code from the
    // transport is passed back as is (here -7) with nothing recorded on the wire, and a port that
    // cannot be read or is closed gives -1 before anything is sent.
    return {
        /* 0 */ {0, "AnswerZero", [](ScriptedPort& p) { p.ScriptRead({0x00}); }, 3000, 0, kBufferRequest, ""},
        /* 1 */ {1, "AnyAnswerMeansEmpty", [](ScriptedPort& p) { p.ScriptRead({0x41}); }, 3000, 0,
                 kBufferRequest, ""},
        /* 2 */ {2, "ReadFails", [](ScriptedPort& p) { p.ScriptReadFailure(-1); }, 3000, -3, kBufferRequest, ""},
        /* 3 */ {3, "PartialWrite", [](ScriptedPort& p) { p.acceptLimit = 2; }, 3000, -2, "1D 72", ""},
        /* 4 */ {4, "TransportWriteCode", [](ScriptedPort& p) { p.writeFailure = -7; }, 3000, -7, "", ""},
        /* 5 */ {5, "NotReadable", [](ScriptedPort& p) { p.readable = false; }, 3000, -1, "", ""},
        /* 6 */ {6, "Closed", [](ScriptedPort& p) { p.Close(); }, 3000, -1, "", ""},
    };
}

class BufferEmpty : public ::testing::TestWithParam<QueryRow> {};

TEST_P(BufferEmpty, Codes) {
    const QueryRow& row = GetParam();
    // Same driver and checks as Status, without a timing check.
    Check(row, RunQuery(row, [&](VKPosPrinter& p) { return p.QueryPrinterBufferEmpty(row.timeoutMs); }));
}

INSTANTIATE_TEST_SUITE_P(BufferEmpty, BufferEmpty, ::testing::ValuesIn(BufferRows()), Name);

// ------------------------------------------------------------------------------------------
// Print result, always asked with index 5

std::vector<QueryRow> ResultRows() {
    // Held as a std::string so row 6 can append the real-time request with +.
    const std::string request = kResultRequest5;
    // Answers start with 0x37, then a result byte (0x22 gives 0, 0x33 gives -103), the index,
    // three zero bytes and a last byte echoed in the "Ticket Result" line. A lone 0x1A ends the
    // query with -102, while a lone 0x12 is only logged and waiting goes on; leading bytes such as
    // 00 41, or 0x37 followed by an unknown result byte, are skipped until the next 0x37 lines up.
    return {
        /*  0 */ {0, "Printed", [](ScriptedPort& p) { p.ScriptRead({0x37, 0x22, 5, 0, 0, 0, 0x00}); }, 3000, 0,
                  request, "Ticket Result: 37 22 05 00 00 00 00\r\n"},
        /*  1 */ {1, "NotPrinted", [](ScriptedPort& p) { p.ScriptRead({0x37, 0x33, 5, 0, 0, 0, 0x01}); }, 3000,
                  -103, request, "Ticket Result: 37 33 05 00 00 00 01\r\n"},
        /*  2 */ {2, "OfflineStatusByte", [](ScriptedPort& p) { p.ScriptRead({0x1A}); }, 3000, -102, request,
                  "Printer RT Status: 1A\r\n"},
        /*  3 */ {3, "OnlineStatusByteThenAnswer",
                  [](ScriptedPort& p) { p.ScriptRead({0x12}); p.ScriptRead({0x37, 0x22, 5, 0, 0, 0, 0}); }, 3000,
                  0, request, "Printer RT Status: 12\r\n"},
        /*  4 */ {4, "NoiseSkipped",
                  [](ScriptedPort& p) { p.ScriptRead({0x00, 0x41, 0x37, 0x22, 5, 0, 0, 0, 9}); }, 3000, 0,
                  request, "Ticket Result: 37 22 05 00 00 00 09\r\n"},
        /*  5 */ {5, "WrongIndexThenRight",
                  [](ScriptedPort& p) {
                      // An answer for index 4 does not match the request's 5: the query logs both
                      // indexes and keeps reading instead of returning.
                      p.ScriptRead({0x37, 0x22, 4, 0, 0, 0, 0});
                      // The matching answer then decides the result, here 0x33 giving -103.
                      p.ScriptRead({0x37, 0x33, 5, 0, 0, 0, 0});
                  },
                  3000, -103, request, "dwSendIndex:5 dwRecvIndex:4\r\n"},
        /*  6 */ {6, "WrongIndexOnlyKeepsWaiting",
                  [](ScriptedPort& p) {
                      // With no matching answer the query runs to its 1000 ms deadline and returns
                      // -4, sending at least one real-time request along the way.
                      p.ScriptRead({0x37, 0x22, 4, 0, 0, 0, 0});
                  },
                  1000, -4, request + " " + kRealTimeRequest + " ...", "dwSendIndex:5 dwRecvIndex:4\r\n"},
        /*  7 */ {7, "UnknownResultByteSkipped",
                  [](ScriptedPort& p) { p.ScriptRead({0x37, 0x41, 0x37, 0x22, 5, 0, 0, 0, 0}); }, 3000, 0,
                  request, "Ticket Result: 37 22"},
        /*  8 */ {8, "ReadFails", [](ScriptedPort& p) { p.ScriptReadFailure(-1); }, 3000, -3, request, ""},
        /*  9 */ {9, "PartialRequest", [](ScriptedPort& p) { p.acceptLimit = 5; }, 3000, -2, "1D 28 48 06 00", ""},
        /* 10 */ {10, "TransportWriteCode", [](ScriptedPort& p) { p.writeFailure = -7; }, 3000, -7, "", ""},
        /* 11 */ {11, "PortClosed", [](ScriptedPort& p) { p.Close(); }, 3000, -1, "", ""},
        /* 12 */ {12, "NotWritable", [](ScriptedPort& p) { p.writable = false; }, 3000, -1, "", ""},
        /* 13 */ {13, "ClosedWhileWaiting", [](ScriptedPort& p) { p.closeAfterScript = true; }, 3000, -1,
                  request, ""},
        /* 14 */ {14, "QuietSecondAsksForStatusThenAnswer",
                  [](ScriptedPort& p) { p.ScriptSilence(milliseconds(10)); p.ScriptRead({0x37, 0x22, 5, 0, 0, 0, 0}); },
                  3000, 0, request + " " + kRealTimeRequest, "Ticket Result"},
    };
}

// Empty fixture for the print-result table.
class PrintResult : public ::testing::TestWithParam<QueryRow> {};

TEST_P(PrintResult, Codes) {
    const QueryRow& row = GetParam();
    // Rows 8 to 12 mirror the buffer codes plus -1 for a port that cannot be written; row 13 gets
    // -1 after its request went out, and row 14's 10 ms of silence must bring exactly one
    // real-time request before the answer.
    Check(row, RunQuery(row, [&](VKPosPrinter& p) { return p.QueryPrintResult(5, row.timeoutMs); }));
}

// Same registration as the other two tables, with rows from ResultRows.
INSTANTIATE_TEST_SUITE_P(PrintResult, PrintResult, ::testing::ValuesIn(ResultRows()), Name);

// ------------------------------------------------------------------------------------------
// Silent printers: the buffer request (or the real-time status request) goes out again after
// each quiet second, and the query gives up once the whole-second deadline has passed.

struct SilentRow {
    // The query returns its code; firstRequest is expected on the first write, repeatedRequest on
    // every later one.
    const char* name;
    std::function<int(VKPosPrinter&)> query;
    Bytes firstRequest;
    Bytes repeatedRequest;
};

TEST(SilentPrinter, OneRequestPerQuietSecondUntilTheDeadline) {
    // The buffer query repeats its own request each quiet second; the print-result query sends its
    // request once and then real-time requests.
    const SilentRow rows[] = {
        /* 0 */ {"buffer empty", [](VKPosPrinter& p) { return p.QueryPrinterBufferEmpty(2000); },
                 Hex(kBufferRequest), Hex(kBufferRequest)},
        /* 1 */ {"print result", [](VKPosPrinter& p) { return p.QueryPrintResult(5, 2000); },
                 Hex(kResultRequest5), Hex(kRealTimeRequest)},
    };
    for (const SilentRow& row : rows) {
        // Tags every failure inside the loop with the row's name.
        SCOPED_TRACE(row.name);
        ScriptedPort port;
        ASSERT_TRUE(port.Open("silent"));
        port.silenceWhenEmpty = milliseconds(1000);  // a real read waits its full second
        VKPosPrinter printer;
        printer.SetIO(&port);
        const auto start = Clock::now();
        // -4 is the time-out code, as in row 6 of the print-result table.
        EXPECT_EQ(row.query(printer), -4);
        const auto elapsed = Clock::now() - start;
        // With a 2000 ms deadline the query may not give up earlier; the 5000 ms ceiling leaves
        // room for a read that began just before the deadline and for scheduling delays.
        EXPECT_GE(elapsed, milliseconds(2000));
        EXPECT_LE(elapsed, milliseconds(5000));

        // Expected stream: the first request plus one repeat for each later write, so three writes
        // on the print-result row give the result request followed by two real-time requests.
        Bytes expected = row.firstRequest;
        for (int i = 1; i < port.writeCalls; ++i) expected = expected + row.repeatedRequest;
        EXPECT_EQ(ToHex(port.written), ToHex(expected));
        // One write at the start plus one per quiet second gives at least 2 within 2000 ms; more
        // than 5 would mean requests not spaced a second apart.
        EXPECT_GE(port.writeCalls, 2);
        EXPECT_LE(port.writeCalls, 5);
        // Consecutive writes must be about a second apart; 950 ms leaves slack for clock
        // granularity.
        for (size_t i = 1; i < port.writeTimes.size(); ++i)
            EXPECT_GE(port.writeTimes[i] - port.writeTimes[i - 1], milliseconds(950)) << "request " << i;
        EXPECT_EQ(port.clearInputCalls, 1) << "stale input is dropped once, before asking";
    }
}

// -2 and -3 are failures like -1: the caller's thread learns why, not an older reason.
TEST(Queries, PartialWritesAndFailedReadsSayWhy) {
    // expected is the return value; code and words are what ThreadLastError must hold afterwards.
    struct Row {
        const char* name;
        std::function<void(ScriptedPort&)> script;
        std::function<int(VKPosPrinter&)> query;
        int expected;
        int code;
        const char* words;
    };
    // The status query reports a partial write as -1 rather than -2, but records the same
    // VK_ERR_WRITE_INCOMPLETE reason as the other queries.
    const Row rows[] = {
        /* 0 */ {"buffer, read fails", [](ScriptedPort& p) { p.ScriptReadFailure(-1); },
                 [](VKPosPrinter& p) { return p.QueryPrinterBufferEmpty(1000); }, -3, VK_ERR_IO,
                 "reading the answer to the buffer request failed"},
        /* 1 */ {"buffer, partial write", [](ScriptedPort& p) { p.acceptLimit = 1; },
                 [](VKPosPrinter& p) { return p.QueryPrinterBufferEmpty(1000); }, -2,
                 VK_ERR_WRITE_INCOMPLETE, "the buffer request went out only in part"},
        /* 2 */ {"status, partial write", [](ScriptedPort& p) { p.acceptLimit = 5; },
                 [](VKPosPrinter& p) { return p.QueryPrinterStatus(1000); }, -1,
                 VK_ERR_WRITE_INCOMPLETE, "the status request went out only in part"},
        /* 3 */ {"result, read fails", [](ScriptedPort& p) { p.ScriptReadFailure(-1); },
                 [](VKPosPrinter& p) { return p.QueryPrintResult(5, 1000); }, -3, VK_ERR_IO,
                 "reading the answer to the print-result request failed"},
        /* 4 */ {"result, partial write", [](ScriptedPort& p) { p.acceptLimit = 3; },
                 [](VKPosPrinter& p) { return p.QueryPrintResult(5, 1000); }, -2,
                 VK_ERR_WRITE_INCOMPLETE, "the print-result request went out only in part"},
    };
    for (const Row& row : rows) {
        // Each row first stores an unrelated reason, so the checks below pass only if the query
        // replaced it with its own.
        ThreadLastError::Set(VK_ERR_HOST_UNKNOWN, "an older, unrelated failure");
        ScriptedPort port;
        ASSERT_TRUE(port.Open("scripted"));
        row.script(port);
        VKPosPrinter printer;
        printer.SetIO(&port);
        EXPECT_EQ(row.query(printer), row.expected) << row.name;
        // Code and text are read on this same thread, right after the query.
        EXPECT_EQ(ThreadLastError::Code(), row.code) << row.name;
        EXPECT_NE(std::string(ThreadLastError::Text()).find(row.words), std::string::npos)
            << row.name << ": " << ThreadLastError::Text();
    }
}

// A time-out of 0 still takes a prompt answer, and gives up on a silent printer within about
// a second.
TEST(Queries, ATimeOutOfZeroCatchesAPromptAnswer) {
    struct Row {
        const char* name;
        Bytes answer;
        std::function<int(VKPosPrinter&)> query;
        int expected;
    };
    // A negative time-out (row 3) is expected to behave like 0.
    const Row rows[] = {
        /* 0 */ {"status", {0x16, 0x12, 0x12, 0x16},
                 [](VKPosPrinter& p) { return p.QueryPrinterStatus(0); }, 0x16121216},
        /* 1 */ {"buffer", {0x00}, [](VKPosPrinter& p) { return p.QueryPrinterBufferEmpty(0); }, 0},
        /* 2 */ {"result", {0x37, 0x22, 5, 0, 0, 0, 0},
                 [](VKPosPrinter& p) { return p.QueryPrintResult(5, 0); }, 0},
        /* 3 */ {"buffer, negative", {0x00},
                 [](VKPosPrinter& p) { return p.QueryPrinterBufferEmpty(-5); }, 0},
    };
    for (const Row& row : rows) {
        ScriptedPort port;
        ASSERT_TRUE(port.Open("scripted"));
        // The answer comes only after 30 ms of silence, so a zero time-out must still wait at
        // least that long for it.
        port.ScriptSilence(milliseconds(30));  // the answer takes a moment, as on a wire
        port.ScriptRead(row.answer);
        VKPosPrinter printer;
        printer.SetIO(&port);
        ::testing::internal::CaptureStdout();
        // Output is captured around the query and thrown away, since the print-result row prints a
        // progress line.
        EXPECT_EQ(row.query(printer), row.expected) << row.name;
        ::testing::internal::GetCapturedStdout();
    }
    // A port with no script: the buffer query gets no answer and must give up with -4 well before
    // 2500 ms, even with a time-out of 0.
    ScriptedPort silent;
    ASSERT_TRUE(silent.Open("silent"));
    VKPosPrinter printer;
    printer.SetIO(&silent);
    const auto start = Clock::now();
    EXPECT_EQ(printer.QueryPrinterBufferEmpty(0), -4);
    EXPECT_LT(Clock::now() - start, milliseconds(2500));
}

// SetIO is never called, so each query has no port and returns -1.
TEST(Queries, WithoutAPortEachFailsWithMinusOne) {
    VKPosPrinter printer;
    EXPECT_EQ(printer.QueryPrinterStatus(1000), -1);
    EXPECT_EQ(printer.QueryPrinterBufferEmpty(1000), -1);
    EXPECT_EQ(printer.QueryPrintResult(1, 1000), -1);
}

}  // namespace
