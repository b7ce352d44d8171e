// The print-queue calls against a private cupsd whose raw queue stores every job as a file:
// what each flush and close prints, that no job is left waiting for a document, and the
// opens that must fail.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "PrivateCupsd.h"
#include "PseudoTerminal.h"
#include "HandleObject.h"
#include "api/PrinterHandle.h"
#include "vkprinter.h"

using Bytes = std::vector<unsigned char>;
using std::chrono::milliseconds;

namespace {

constexpr const char* kQueue = "Receipt_80";

struct JobSummary {
    int completed = 0;
    int cancelled = 0;
    int unfinished = 0;  // pending, held (waiting for a document), processing or stopped
    std::vector<std::string> titles;
};

JobSummary Jobs() {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    JobSummary summary;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].state == IPP_JSTATE_COMPLETED) ++summary.completed;
        else if (jobs[i].state == IPP_JSTATE_CANCELED) ++summary.cancelled;
        else ++summary.unfinished;
        summary.titles.push_back(jobs[i].title ? jobs[i].title : "");
    }
    cupsFreeJobs(count, jobs);
    return summary;
}

Bytes EveryByteValue() {
    Bytes bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<unsigned char>(i));
    return bytes;
}

class SpoolerPortCalls : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PrivateCupsd::Installed()) GTEST_SKIP() << "cupsd is not installed";
        cupsd = std::make_unique<PrivateCupsd>(ExtraConf());
        std::string failure;
        ASSERT_TRUE(cupsd->Start(failure)) << failure;
        server = std::make_unique<CupsServerScope>(cupsd->socketPath());
        ASSERT_TRUE(cupsd->AddJobFileQueue(kQueue)) << cupsd->lpadminLog();
    }
    void TearDown() override { Port_Close(handle); }

    virtual std::string ExtraConf() const { return std::string(); }

    int Write(const Bytes& bytes) {
        return Port_Write(handle, bytes.data(), static_cast<int>(bytes.size()), 1000);
    }

    // Every job ended: printed or cancelled, none waiting for a document.
    void ExpectJobsEnded(int completed, int cancelled) {
        JobSummary jobs;
        EXPECT_TRUE(Eventually(
            [&] {
                jobs = Jobs();
                return jobs.unfinished == 0 && jobs.completed == completed;
            },
            milliseconds(10000)))
            << "unfinished " << jobs.unfinished << ", completed " << jobs.completed << "\n"
            << cupsd->errorLog();
        EXPECT_EQ(jobs.completed, completed);
        EXPECT_EQ(jobs.cancelled, cancelled);
        for (const std::string& title : jobs.titles) EXPECT_EQ(title, "PrinterIO");
    }

    std::unique_ptr<PrivateCupsd> cupsd;
    std::unique_ptr<CupsServerScope> server;
    PrinterHandle* handle = nullptr;
};

// A server that drops a request idle for more than a second.
class IdleSpoolerPortCalls : public SpoolerPortCalls {
protected:
    std::string ExtraConf() const override { return "Timeout 1\n"; }
    static void LetTheServerDropTheRequest() { std::this_thread::sleep_for(milliseconds(3000)); }
};

}  // namespace

TEST_F(SpoolerPortCalls, WriteAndFlushPrintOneJobHoldingExactlyTheBytes) {
    // Opened on another thread, as the window's worker does: the port's connection serves
    // every thread.
    std::thread([&] { handle = Port_OpenPrn(kQueue); }).join();
    ASSERT_NE(handle, nullptr) << cupsd->errorLog();
    const Bytes bytes = EveryByteValue();
    EXPECT_EQ(Write(bytes), 256);
    EXPECT_EQ(Write({0x1B, 0x64, 0x03}), 3);
    Port_Flush(handle);
    ASSERT_TRUE(cupsd->WaitForPrintedJobs(1, milliseconds(10000))) << cupsd->errorLog();
    Bytes expected = bytes;
    expected.insert(expected.end(), {0x1B, 0x64, 0x03});
    EXPECT_EQ(cupsd->PrintedJobs(), std::vector<Bytes>{expected});

    // No job is started before the next byte, so the close has nothing to end.
    Port_Close(handle);
    handle = nullptr;
    ExpectJobsEnded(1, 0);
    EXPECT_EQ(cupsd->PrintedJobs().size(), 1u);
}

TEST_F(SpoolerPortCalls, WriteAndCloseWithoutFlushStillPrints) {
    handle = Port_OpenPrn(kQueue);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Write({'H', 'i', '\n'}), 3);
    Port_Close(handle);
    handle = nullptr;
    ASSERT_TRUE(cupsd->WaitForPrintedJobs(1, milliseconds(10000))) << cupsd->errorLog();
    EXPECT_EQ(cupsd->PrintedJobs(), std::vector<Bytes>{Bytes({'H', 'i', '\n'})});
    ExpectJobsEnded(1, 0);
}

TEST_F(SpoolerPortCalls, EachFlushAfterBytesGivesOneJobAndAnEmptyFlushGivesNone) {
    handle = Port_OpenPrn(kQueue);
    ASSERT_NE(handle, nullptr);
    Port_Flush(handle);  // nothing written yet
    EXPECT_EQ(Write({'A', '1'}), 2);
    Port_Flush(handle);
    Port_Flush(handle);  // nothing since the last flush
    EXPECT_EQ(Write({'B'}), 1);
    EXPECT_EQ(Write({'2'}), 1);
    Port_Flush(handle);
    ASSERT_TRUE(cupsd->WaitForPrintedJobs(2, milliseconds(10000))) << cupsd->errorLog();
    Port_Close(handle);
    handle = nullptr;
    EXPECT_EQ(cupsd->PrintedJobs(), (std::vector<Bytes>{{'A', '1'}, {'B', '2'}}));
    ExpectJobsEnded(2, 0);
}

TEST_F(SpoolerPortCalls, UnknownQueueFailsTheOpenAndLeavesNothingBehind) {
    // libcups keeps one connection per thread for its own look-ups (the job listing below
    // uses it): let it make that first.
    EXPECT_EQ(Port_OpenPrn("No_Such_Queue"), nullptr);
    EXPECT_EQ(Jobs().titles.size(), 0u);
    const int descriptors = OpenDescriptorCount();
    for (const char* queue : {"No_Such_Queue", "", "Receipt_8", "Receipt_80/extra"}) {
        EXPECT_EQ(Port_OpenPrn(queue), nullptr) << queue;
        EXPECT_EQ(OpenDescriptorCount(), descriptors) << queue;
    }
    EXPECT_EQ(Jobs().titles.size(), 0u);

    VKPrnIO_posix port;
    EXPECT_FALSE(port.Open("No_Such_Queue"));
    EXPECT_NE(port.LastError().find("No_Such_Queue"), std::string::npos) << port.LastError();
    EXPECT_FALSE(port.IsOpen());
    port.Flush();  // closed: nothing happens
    EXPECT_EQ(port.Write(reinterpret_cast<const unsigned char*>("x"), 1, 1000), -1);

    // A queue that works opens and closes without a descriptor more.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(port.Open(kQueue)) << port.LastError();
        port.Close();
        EXPECT_EQ(OpenDescriptorCount(), descriptors) << "round " << round;
    }
}

TEST_F(SpoolerPortCalls, NothingIsReadBackSoQueriesFailAtOnce) {
    handle = Port_OpenPrn(kQueue);
    ASSERT_NE(handle, nullptr);
    unsigned char byte = 0;
    EXPECT_EQ(HandleObject(handle)->prnPort.Read(&byte, 1, 1000), -1);
    const unsigned char status[] = {0x10, 0x04, 0x01};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HandleObject(handle)->prnPort.QueryByte(status, 3, 5000), -3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000 * kTimingSlack));
}

// A queue passes jobs on and never brings answers back: a query's request would print as a
// job of its own (a shared queue polled for status would fill with junk jobs).
TEST_F(SpoolerPortCalls, QueriesSendNothingAndCreateNoJob) {
    handle = Port_OpenPrn(kQueue);
    ASSERT_NE(handle, nullptr);
    struct Row {
        const char* name;
        int (*query)(PrinterHandle*);
        int expected;
    };
    const Row rows[] = {
        /* 0 */ {"status", [](PrinterHandle* h) { return Pos_QueryPrinterStatus(h, 2000); }, -1},
        /* 1 */ {"buffer", [](PrinterHandle* h) { return Pos_QueryPrinterBufferEmpty(h, 2000); },
                 VK_QUERY_READ_FAILED},
        /* 2 */ {"result", [](PrinterHandle* h) { return Pos_QueryPrintResult(h, 2000); },
                 VK_QUERY_READ_FAILED},
    };
    for (const Row& row : rows) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(row.query(handle), row.expected) << row.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(500)) << row.name;
        EXPECT_EQ(Port_GetLastError(), VK_ERR_NOT_SUPPORTED) << row.name;
        EXPECT_NE(std::string(Port_GetLastErrorText()).find("print queue cannot read"),
                  std::string::npos)
            << row.name << ": " << Port_GetLastErrorText();
        EXPECT_EQ(HandleObject(handle)->prnPort.CurrentJobId(), 0) << row.name;
    }
    Port_Flush(handle);
    Port_Close(handle);
    handle = nullptr;
    EXPECT_TRUE(Jobs().titles.empty());
}

// A server drops a request that stays idle past its time-out; an empty document is started
// again unnoticed, while one that already held bytes is reported lost.
TEST_F(IdleSpoolerPortCalls, DocumentsDroppedByTheServerAreRestartedOrReported) {
    handle = Port_OpenPrn(kQueue);
    ASSERT_NE(handle, nullptr);
    const int firstJob = HandleObject(handle)->prnPort.CurrentJobId();
    LetTheServerDropTheRequest();
    EXPECT_EQ(Write({'O', 'K'}), 2);
    EXPECT_NE(HandleObject(handle)->prnPort.CurrentJobId(), firstJob);
    Port_Flush(handle);
    ASSERT_TRUE(cupsd->WaitForPrintedJobs(1, milliseconds(10000))) << cupsd->errorLog();
    EXPECT_EQ(cupsd->PrintedJobs(), std::vector<Bytes>{Bytes({'O', 'K'})});

    EXPECT_EQ(Write({'L', 'O'}), 2);
    const int lostJob = HandleObject(handle)->prnPort.CurrentJobId();
    LetTheServerDropTheRequest();
    EXPECT_EQ(Write({'S', 'T'}), -1);
    EXPECT_EQ(HandleObject(handle)->prnPort.CurrentJobId(), 0);
    EXPECT_EQ(Write({'S', 'T'}), -1);  // no document until the next flush
    Port_Flush(handle);
    EXPECT_NE(HandleObject(handle)->prnPort.CurrentJobId(), lostJob);
    EXPECT_EQ(Write({'N', 'E', 'W'}), 3);
    Port_Close(handle);
    handle = nullptr;
    ASSERT_TRUE(cupsd->WaitForPrintedJobs(2, milliseconds(10000))) << cupsd->errorLog();
    EXPECT_EQ(cupsd->PrintedJobs(), (std::vector<Bytes>{{'O', 'K'}, {'N', 'E', 'W'}}));
}

// A server named by address where nothing listens: the open says so, naming the server,
// rather than passing on the unrelated errno libcups leaves behind.
TEST(SpoolerPortAddress, NothingListeningSaysConnectionRefusedNamingTheServer) {
    // Bound but not listening: connects are refused and nobody else takes the port meanwhile.
    const int bound = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(bound, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(bound, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::getsockname(bound, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string server = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    {
        CupsServerScope scope(server);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Port_OpenPrn(kQueue), nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000 * kTimingSlack));
        EXPECT_EQ(Port_GetLastError(), VK_ERR_SPOOLER_NOT_RUNNING);
        const std::string text = Port_GetLastErrorText();
        EXPECT_NE(text.find("cannot reach the print spooler (CUPS) at " + server +
                            ": connection refused"),
                  std::string::npos)
            << text;
    }
    ::close(bound);
}
