// Tickets through a print queue of a private cupsd while things go wrong around it: jobs
// cancelled or queues deleted by an administrator, a disabled queue, a server that freezes
// (SIGSTOP) or dies. A ticket is either printed whole, exactly once, or its writes fail; no
// wait outlasts its bound; no job exists that got no bytes.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "PrivateCupsd.h"
#include "api/PrinterHandle.h"
#include "vkprinter.h"

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr const char* kQueue = "Receipt_80";

Bytes Ticket(std::size_t size, unsigned char seed) {
    Bytes bytes(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (unsigned char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return bytes;
}

Bytes Part(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
}

// FNV-1a, so a failure message names tickets by a short fingerprint.
std::uint64_t Hash(const Bytes& bytes) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

std::vector<std::uint64_t> Hashes(const std::vector<Bytes>& jobs) {
    std::vector<std::uint64_t> hashes;
    for (const Bytes& job : jobs) hashes.push_back(Hash(job));
    return hashes;
}

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// Jobs the server knows that are not finished: held (waiting for a document), pending,
// processing or stopped.
int UnfinishedJobs() {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    return count;
}

int CompletedJobs() {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    int completed = 0;
    for (int i = 0; i < count; ++i) completed += jobs[i].state == IPP_JSTATE_COMPLETED;
    cupsFreeJobs(count, jobs);
    return completed;
}

int AllJobs() {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(count, jobs);
    return count;
}

class SpoolerTicketFaults : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PrivateCupsd::Installed()) GTEST_SKIP() << "cupsd is not installed";
        cupsd = std::make_unique<PrivateCupsd>();
        std::string failure;
        ASSERT_TRUE(cupsd->Start(failure)) << failure;
        server = std::make_unique<CupsServerScope>(cupsd->socketPath());
        ASSERT_TRUE(cupsd->AddJobFileQueue(kQueue)) << cupsd->lpadminLog();
        handle = Port_OpenPrn(kQueue);
        ASSERT_NE(handle, nullptr) << Port_GetLastErrorText() << "\n" << cupsd->errorLog();
    }
    void TearDown() override {
        if (cupsd) cupsd->Resume();
        Port_Close(handle);
    }

    int Write(const Bytes& bytes, int timeoutMs = 10000) {
        return Port_Write(handle, bytes.data(), static_cast<int>(bytes.size()), timeoutMs);
    }

    // What the queue printed once every job has settled.
    std::vector<Bytes> SettledPrints(std::size_t atLeast) {
        cupsd->WaitForPrintedJobs(atLeast, milliseconds(10000));
        std::this_thread::sleep_for(milliseconds(300));  // a late extra job would show now
        return cupsd->PrintedJobs();
    }

    std::unique_ptr<PrivateCupsd> cupsd;
    std::unique_ptr<CupsServerScope> server;
    PrinterHandle* handle = nullptr;
};

enum class When { BetweenTickets, MidTicket };

struct FaultCase {
    const char* name;
    When when;
    std::function<void(PrivateCupsd&)> fault;
    int secondPartCode;  // VK_ERR_NONE: the ticket's second part is taken
    int nextTicketCode;  // VK_ERR_NONE: the next ticket is taken
    std::function<void(PrivateCupsd&)> heal;  // may be empty
    bool firstPrints;
    bool nextPrints;
};

}  // namespace

// Ticket A goes out in two writes, then ticket B in one; the fault strikes between A's two
// writes or after A printed. Every write is either taken and printed, or fails at once.
TEST_F(SpoolerTicketFaults, EachFaultEitherPrintsATicketWholeOnceOrFailsItsWrites) {
    const std::vector<FaultCase> cases = {
        /* 0 */ {"job cancelled between tickets", When::BetweenTickets,
                 [](PrivateCupsd& d) { d.Admin("/usr/bin/cancel -a"); }, VK_ERR_NONE,
                 VK_ERR_NONE, nullptr, true, true},
        /* 1 */ {"job cancelled mid-ticket", When::MidTicket,
                 [](PrivateCupsd& d) { d.Admin("/usr/bin/cancel -a"); }, VK_ERR_IO, VK_ERR_NONE,
                 nullptr, false, true},
        /* 2 */ {"queue deleted mid-ticket", When::MidTicket,
                 [](PrivateCupsd& d) { d.Admin(std::string("/usr/sbin/lpadmin -x ") + kQueue); },
                 VK_ERR_IO, VK_ERR_QUEUE_UNKNOWN, nullptr, false, false},
        /* 3 */ {"queue deleted between tickets", When::BetweenTickets,
                 [](PrivateCupsd& d) { d.Admin(std::string("/usr/sbin/lpadmin -x ") + kQueue); },
                 VK_ERR_NONE, VK_ERR_QUEUE_UNKNOWN, nullptr, true, false},
        /* 4 */ {"queue disabled then enabled", When::MidTicket,
                 [](PrivateCupsd& d) { d.Admin(std::string("/usr/sbin/cupsdisable ") + kQueue); },
                 VK_ERR_NONE, VK_ERR_NONE,
                 [](PrivateCupsd& d) { d.Admin(std::string("/usr/sbin/cupsenable ") + kQueue); },
                 true, true},
        /* 5 */ {"cupsd killed mid-ticket", When::MidTicket, [](PrivateCupsd& d) { d.Kill(); },
                 VK_ERR_SPOOLER_NOT_RUNNING, VK_ERR_SPOOLER_NOT_RUNNING, nullptr, false, false},
    };
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const FaultCase& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.name);
        if (row > 0) {
            Port_Close(handle);
            handle = nullptr;
            server.reset();
            cupsd = std::make_unique<PrivateCupsd>();
            std::string failure;
            ASSERT_TRUE(cupsd->Start(failure)) << failure;
            server = std::make_unique<CupsServerScope>(cupsd->socketPath());
            ASSERT_TRUE(cupsd->AddJobFileQueue(kQueue)) << cupsd->lpadminLog();
            handle = Port_OpenPrn(kQueue);
            ASSERT_NE(handle, nullptr) << Port_GetLastErrorText();
        }
        const Bytes a = Ticket(3700, static_cast<unsigned char>(2 * row + 1));
        const Bytes b = Ticket(4000, static_cast<unsigned char>(2 * row + 2));

        ASSERT_EQ(Write(Part(a, 0, 700)), 700);
        if (c.when == When::MidTicket) c.fault(*cupsd);
        const auto start = Clock::now();
        const int second = Write(Part(a, 700, a.size()));
        EXPECT_LT(MillisecondsSince(start), 1000 * kTimingSlack);
        if (c.secondPartCode == VK_ERR_NONE) {
            EXPECT_EQ(second, 3000) << Port_GetLastErrorText();
        } else {
            EXPECT_EQ(second, -1);
            EXPECT_EQ(Port_GetLastError(), c.secondPartCode) << Port_GetLastErrorText();
            // The rest of a failed ticket is refused too: it would print with a hole.
            EXPECT_EQ(Write({0x1D, 0x56, 0x00}), -1);
        }
        Port_Flush(handle);
        if (c.when == When::BetweenTickets) {
            ASSERT_TRUE(cupsd->WaitForPrintedJobs(1, milliseconds(10000))) << cupsd->errorLog();
            c.fault(*cupsd);
        }

        const int next = Write(b);
        if (c.nextTicketCode == VK_ERR_NONE) {
            EXPECT_EQ(next, static_cast<int>(b.size())) << Port_GetLastErrorText();
        } else {
            EXPECT_EQ(next, -1);
            EXPECT_EQ(Port_GetLastError(), c.nextTicketCode) << Port_GetLastErrorText();
        }
        Port_Flush(handle);
        if (c.heal) c.heal(*cupsd);

        std::vector<Bytes> expected;
        if (c.firstPrints) expected.push_back(a);
        if (c.nextPrints) expected.push_back(b);
        EXPECT_EQ(Hashes(SettledPrints(expected.size())), Hashes(expected)) << cupsd->errorLog();
        Port_Close(handle);
        handle = nullptr;
        if (c.nextTicketCode != VK_ERR_SPOOLER_NOT_RUNNING) {
            EXPECT_TRUE(Eventually([] { return UnfinishedJobs() == 0; }, milliseconds(10000)))
                << "a job is left waiting";
        }
    }
}

TEST_F(SpoolerTicketFaults, NoJobExistsBeforeATicketsFirstByte) {
    Port_Flush(handle);
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(AllJobs(), 0) << "open and an empty flush made a job";
    const Bytes ticket = Ticket(1000, 7);
    ASSERT_EQ(Write(ticket), 1000);
    Port_Flush(handle);
    Port_Flush(handle);
    ASSERT_TRUE(cupsd->WaitForPrintedJobs(1, milliseconds(10000)));
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(AllJobs(), 1) << "the idle port made a job";
    EXPECT_EQ(UnfinishedJobs(), 0);
    Port_Close(handle);
    handle = nullptr;
    EXPECT_EQ(AllJobs(), 1);
    EXPECT_EQ(Hashes(cupsd->PrintedJobs()), Hashes({ticket}));
}

// A frozen server: a write ends by its time-out, an open and a listing by their stated
// bounds, and Port_Close from another thread ends a write that waits.
TEST_F(SpoolerTicketFaults, FrozenServerBoundsEveryWaitAndCloseEndsAWaitingWrite) {
    const Bytes a = Ticket(2000, 11);
    ASSERT_EQ(Write(a), 2000);
    cupsd->Pause();

    const Bytes big(10 * 1024 * 1024, 0x41);
    auto start = Clock::now();
    EXPECT_EQ(Write(big, 2000), -1);
    EXPECT_LT(MillisecondsSince(start), 2000 + 1000 * kTimingSlack);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_TIMED_OUT) << Port_GetLastErrorText();

    start = Clock::now();
    EXPECT_EQ(Port_OpenPrn(kQueue), nullptr);
    EXPECT_LT(MillisecondsSince(start), 5000 + 1000 * kTimingSlack);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_TIMED_OUT) << Port_GetLastErrorText();

    char16_t list[4096] = {};
    start = Clock::now();
    EXPECT_EQ(Port_EnumPrn(list, sizeof list, nullptr), 0);
    EXPECT_LT(MillisecondsSince(start), 5000 + 1000 * kTimingSlack);

    Port_Flush(handle);  // ends the failed ticket
    Clock::time_point writeEnded;
    std::thread writer([&] {
        EXPECT_EQ(Write(a, 60000), -1);
        writeEnded = Clock::now();
    });
    std::this_thread::sleep_for(milliseconds(500));
    const auto closeStart = Clock::now();
    Port_Close(handle);
    const auto closeEnded = Clock::now();
    handle = nullptr;
    writer.join();
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(writeEnded - closeStart).count(),
              1000 * kTimingSlack);
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(closeEnded - closeStart).count(),
              2000 * kTimingSlack);

    cupsd->Resume();
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_TRUE(cupsd->PrintedJobs().empty()) << "a failed ticket printed";
}

// The server freezes before a ticket's first byte, where the port creates the ticket's job:
// each write ends by its own time-out (0: 5 s), Port_Close from another thread ends such a
// write at once, and once the server thaws no part of the abandoned tickets prints, not even
// the 2-byte first command.
TEST_F(SpoolerTicketFaults, FrozenBeforeATicketsFirstByteEveryWriteEndsInTimeAndNothingPrints) {
    const Bytes first = {0x1C, 0x26};
    cupsd->Pause();
    struct Row {
        unsigned timeoutMs;
        long long boundMs;
    };
    for (const Row& row : {Row{2000, 2000}, Row{0, 5000}}) {
        SCOPED_TRACE("time-out " + std::to_string(row.timeoutMs));
        const auto start = Clock::now();
        EXPECT_EQ(Port_Write(handle, first.data(), 2, row.timeoutMs), -1);
        EXPECT_LT(MillisecondsSince(start), row.boundMs + 1000);
        EXPECT_EQ(Port_GetLastError(), VK_ERR_TIMED_OUT) << Port_GetLastErrorText();
        EXPECT_NE(std::string(Port_GetLastErrorText()).find("did not answer in time"),
                  std::string::npos)
            << Port_GetLastErrorText();
        Port_Flush(handle);  // ends the failed ticket
    }

    int written = 0;
    Clock::time_point writeEnded;
    std::thread writer([&] {
        written = Port_Write(handle, first.data(), 2, 60000);
        writeEnded = Clock::now();
    });
    std::this_thread::sleep_for(milliseconds(500));
    const auto closeStart = Clock::now();
    Port_Close(handle);
    const long long closeMs = MillisecondsSince(closeStart);
    handle = nullptr;
    writer.join();
    EXPECT_EQ(written, -1);
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(writeEnded - closeStart).count(),
              400 * kTimingSlack);
    EXPECT_LT(closeMs, 400 * kTimingSlack);

    cupsd->Resume();
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_TRUE(cupsd->PrintedJobs().empty()) << "an abandoned ticket printed";
    EXPECT_EQ(CompletedJobs(), 0) << "an abandoned ticket completed";
    EXPECT_TRUE(cupsd->PrintedJobs().empty());
}

// Port_Cancel ends a write waiting for a frozen server as a close would, but the port stays
// open: the cancelled ticket never prints, the next one does.
TEST_F(SpoolerTicketFaults, CancelEndsAWriteWaitingForAFrozenServerAndItsTicketNeverPrints) {
    const Bytes first = {0x1C, 0x26};
    cupsd->Pause();
    int written = 0;
    int code = VK_ERR_NONE;
    Clock::time_point writeEnded;
    std::thread writer([&] {
        written = Port_Write(handle, first.data(), 2, 20000);
        code = Port_GetLastError();
        writeEnded = Clock::now();
    });
    std::this_thread::sleep_for(milliseconds(500));
    const auto cancelled = Clock::now();
    EXPECT_EQ(Port_Cancel(handle), 1);
    writer.join();
    EXPECT_EQ(written, -1);
    EXPECT_EQ(code, VK_ERR_CANCELLED);
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(writeEnded - cancelled).count(),
              400 * kTimingSlack);

    cupsd->Resume();
    Port_Flush(handle);  // ends the cancelled ticket; the next one starts
    const Bytes b = Ticket(1200, 31);
    ASSERT_EQ(Write(b), 1200) << Port_GetLastErrorText();
    Port_Flush(handle);
    const std::vector<Bytes> printed = SettledPrints(1);
    ASSERT_EQ(printed.size(), 1u) << "the cancelled ticket printed too";
    EXPECT_EQ(printed[0], b);
}

// A flush the frozen server cannot confirm says its outcome is unknown; once the server
// thaws the ticket prints at most once, and the next ticket exactly once.
TEST_F(SpoolerTicketFaults, UnconfirmedFlushSaysOutcomeUnknownAndNothingPrintsTwice) {
    const Bytes a = Ticket(3700, 21);
    const Bytes b = Ticket(4000, 22);
    ASSERT_EQ(Write(a), 3700);
    cupsd->Pause();
    const auto start = Clock::now();
    Port_Flush(handle);
    EXPECT_LT(MillisecondsSince(start), 5000 + 1000 * kTimingSlack);
    EXPECT_EQ(Port_GetLastError(), VK_ERR_OUTCOME_UNKNOWN) << Port_GetLastErrorText();
    EXPECT_NE(std::string(Port_GetLastErrorText()).find("lpstat"), std::string::npos);
    cupsd->Resume();

    ASSERT_EQ(Write(b), 4000) << Port_GetLastErrorText();
    Port_Flush(handle);
    const std::vector<Bytes> printed = SettledPrints(2);
    int printedA = 0;
    int printedB = 0;
    for (const Bytes& job : printed) {
        printedA += job == a;
        printedB += job == b;
    }
    EXPECT_LE(printedA, 1);
    EXPECT_EQ(printedB, 1);
    EXPECT_EQ(printed.size(), static_cast<std::size_t>(printedA + printedB));
}
