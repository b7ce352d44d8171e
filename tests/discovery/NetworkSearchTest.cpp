// The discovery calls on a real network: a searching namespace and a printer namespace
// joined by veth pairs, made and dropped by each test (see DiscoveryLab.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "Eventually.h"
#include "discovery/DiscoveryLab.h"
#include "io/enum/VKNetPrinterEnumerator.h"

namespace {

// Skips when namespaces cannot be made at all. Any other lab problem fails through ASSERT_EQ,
// which also returns from the test body; do/while keeps the macro one statement.
#define REQUIRE_LAB(lab)                                                              \
    do {                                                                              \
        if (!(lab).Isolated()) GTEST_SKIP() << "no private network: " << (lab).Problem(); \
        ASSERT_EQ((lab).Problem(), "");                                               \
    } while (0)

const Mac kMac = {0x00, 0x1B, 0xA9, 0x0C, 0xFF, 0x7E};
// Uppercase hex pairs joined by dashes, the same format the Junk test builds with snprintf.
const char* const kMacText = "00-1B-A9-0C-FF-7E";
// The first 14 bytes of the enumerator's query; every datagram the printer receives must equal it.
const Bytes kQuery(VKNetPrinterEnumerator::kQuery, VKNetPrinterEnumerator::kQuery + 14);

// Gives an answer-sized datagram that starts like a query, which must not be reported; bytes needs
// at least 6 elements.
Bytes WithQuerySignature(Bytes bytes) {
    std::memcpy(bytes.data(), kQuery.data(), 6);
    return bytes;
}

// Cuts or pads with 0x41: 183 drops an answer's last byte, and 185 appends one.
Bytes Resized(Bytes bytes, std::size_t size) {
    bytes.resize(size, 0x41);
    return bytes;
}

// Every query the printer saw is the 14-byte query, broadcast to 255.255.255.255.
void ExpectBroadcastQueries(const std::vector<Responder::Query>& queries, const char* row) {
    for (const Responder::Query& query : queries) {
        EXPECT_EQ(query.bytes, kQuery) << row;
        EXPECT_EQ(query.to, "255.255.255.255") << row;
    }
}

// Compared with the total, it shows that no query came from any other address.
std::size_t CountFrom(const std::vector<Responder::Query>& queries, const std::string& from) {
    return static_cast<std::size_t>(std::count_if(
        queries.begin(), queries.end(), [&](const Responder::Query& q) { return q.from == from; }));
}

std::string Describe(const Report& r) {
    // Missing local addresses print as "(none)", in the same layout as the expected strings.
    return (r.hasLocal ? r.local : "(none)") + " " + r.mac + " " + r.ip + " " + r.name;
}

// One printer and what it sends for every query.
struct AnswerRow {
    const char* name;
    Form form;
    std::vector<Bytes> answers;  // sent for each query
    // How many of answers are well formed, so how many reports each query yields.
    int validPerQuery;
    // An all-zero name is reported as the printer's address, as row 1 shows.
    const char* reportedName;
};

class PrinterAnswers : public ::testing::TestWithParam<int> {};

// Static, so the script lambdas may keep a reference to a row for the whole test.
const std::vector<AnswerRow>& AnswerRows() {
    static const std::vector<AnswerRow> rows = {
        /* 0 */ {"named printer answering twice", Form::Narrow,
                 {MakeAnswer(kMac, "Counter 2"), MakeAnswer(kMac, "Counter 2")}, 2, "Counter 2"},
        /* 1 */ {"printer without a name", Form::Wide, {MakeAnswer(kMac, "")}, 1, "10.77.1.2"},
        /* 2 */ {"malformed datagrams before an answer", Form::Narrow,
                 {Resized(MakeAnswer(kMac, "Short"), 183), Resized(MakeAnswer(kMac, "Long"), 185),
                  WithQuerySignature(MakeAnswer(kMac, "Echo")), kQuery, Bytes(7, 0x45),
                  Bytes(300, 0x71), MakeAnswer(kMac, "Kitchen")},
                 1, "Kitchen"},
    };
    return rows;
}

}  // namespace

TEST_P(PrinterAnswers, ReportsEachAnswerWithItsTexts) {
    // GetParam indexes AnswerRows, so the Range below must match its size.
    const AnswerRow& row = AnswerRows()[static_cast<std::size_t>(GetParam())];
    const std::string label = "row " + std::to_string(GetParam()) + " (" + row.name + ")";
    DiscoveryLab lab(1);
    REQUIRE_LAB(lab);
    // Every query gets the row's whole answer list.
    Responder printer(lab.Printer(), [&](const Responder::Query&) { return row.answers; });
    ASSERT_TRUE(printer.Ready()) << label;

    const SearchRun run = RunSearch(lab.Searcher(), row.form, 1000, nullptr);
    ASSERT_TRUE(run.ran) << label;
    EXPECT_EQ(run.result, 0) << label;
    const std::vector<Responder::Query> queries = printer.Queries();
    ASSERT_GE(queries.size(), 1u) << label;
    // The query count depends on timing, so only a range is checked.
    EXPECT_LE(queries.size(), 3u) << label;
    // With one link, every query must come from the searcher's address on it.
    EXPECT_EQ(CountFrom(queries, "10.77.1.1"), queries.size()) << label;
    ExpectBroadcastQueries(queries, label.c_str());

    // Every answer to every query is reported, none merged.
    ASSERT_EQ(run.reports.size(), queries.size() * static_cast<std::size_t>(row.validPerQuery))
        << label;
    for (const Report& report : run.reports)
        EXPECT_EQ(Describe(report),
                  std::string("10.77.1.1 ") + kMacText + " 10.77.1.2 " + row.reportedName)
            << label;
    // A pass of 1000 ms lasts one to two whole seconds plus one quiet second.
    EXPECT_LT(run.seconds, 3.5 * kTimingSlack) << label;
}

// Rows 0 to 2, one case per AnswerRow.
INSTANTIATE_TEST_SUITE_P(Rows, PrinterAnswers, ::testing::Range(0, 3));

class TwoAddresses : public ::testing::TestWithParam<Form> {};

TEST_P(TwoAddresses, EachIsSearchedInTurnAndNamedInItsReports) {
    const char* form = GetParam() == Form::Narrow ? "narrow" : "wide";
    DiscoveryLab lab(2);
    REQUIRE_LAB(lab);
    // The name shows which link a query came in on.
    Responder printer(lab.Printer(), [](const Responder::Query& query) {
        return std::vector<Bytes>{MakeAnswer(kMac, query.from == "10.77.1.1" ? "First" : "Second")};
    });
    ASSERT_TRUE(printer.Ready());

    const SearchRun run = RunSearch(lab.Searcher(), GetParam(), 1000, nullptr);
    ASSERT_TRUE(run.ran) << form;
    const std::vector<Responder::Query> queries = printer.Queries();
    ExpectBroadcastQueries(queries, form);
    const std::size_t first = CountFrom(queries, "10.77.1.1");
    const std::size_t second = CountFrom(queries, "10.77.2.1");
    ASSERT_GE(first, 1u) << form;
    ASSERT_GE(second, 1u) << form;
    ASSERT_EQ(first + second, queries.size()) << form;
    // The first link is searched fully before the second, so its queries lead the list.
    for (std::size_t i = 0; i < first; ++i) EXPECT_EQ(queries[i].from, "10.77.1.1") << form;

    ASSERT_EQ(run.reports.size(), queries.size()) << form;
    for (std::size_t i = 0; i < run.reports.size(); ++i) {
        // Report i belongs to the link of query i: one answer per query, in the order the queries
        // went out.
        const std::string expected =
            i < first ? std::string("10.77.1.1 ") + kMacText + " 10.77.1.2 First"
                      : std::string("10.77.2.1 ") + kMacText + " 10.77.2.2 Second";
        EXPECT_EQ(Describe(run.reports[i]), expected) << form << ", report " << i;
    }
}

// Names the cases Narrow and Wide instead of numbers.
INSTANTIATE_TEST_SUITE_P(Forms, TwoAddresses, ::testing::Values(Form::Narrow, Form::Wide),
                         [](const ::testing::TestParamInfo<Form>& info) {
                             return info.param == Form::Narrow ? "Narrow" : "Wide";
                         });

TEST(StopFlag, RaisedBeforeTheCallNothingIsSent) {
    DiscoveryLab lab(2);
    REQUIRE_LAB(lab);
    Responder printer(lab.Printer(),
                      [](const Responder::Query&) { return std::vector<Bytes>{MakeAnswer(kMac, "P")}; });
    ASSERT_TRUE(printer.Ready());
    // One lab and printer serve both forms; with a 5000 ms timeout, a flag that was not honoured
    // would show as a long run.
    for (Form form : {Form::Narrow, Form::Wide}) {
        const int stop = 1;
        const SearchRun run = RunSearch(lab.Searcher(), form, 5000, &stop);
        ASSERT_TRUE(run.ran);
        EXPECT_TRUE(run.reports.empty());
        EXPECT_LT(run.seconds, 0.5 * kTimingSlack);
    }
    // A query on its way would have arrived by now.
    EXPECT_FALSE(printer.WaitForQueries(1, 300));
}

TEST(StopFlag, RaisedDuringTheSearchEndsItWithinAboutASecond) {
    DiscoveryLab lab(2);
    REQUIRE_LAB(lab);
    Responder printer(lab.Printer(),
                      [](const Responder::Query&) { return std::vector<Bytes>{MakeAnswer(kMac, "P")}; });
    ASSERT_TRUE(printer.Ready());

    int stop = 0;
    std::atomic<bool> raised{false};
    std::chrono::steady_clock::time_point raisedAt;
    // Waits for the first query, then 200 ms more so its answer is reported before the stop. If no
    // query comes, the flag is still raised so the search ends.
    std::thread stopper([&] {
        if (printer.WaitForQueries(1, 10000 * kTimingSlack))
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        raisedAt = std::chrono::steady_clock::now();
        // stop is a plain int the search reads through a const pointer, so it is stored with a GCC
        // release builtin; raisedAt is read only after join.
        __atomic_store_n(&stop, 1, __ATOMIC_RELEASE);
        raised = true;
    });
    // The 30000 ms timeout cannot end the run within the checked time, so only the flag can.
    const SearchRun run = RunSearch(lab.Searcher(), Form::Narrow, 30000, &stop);
    const auto returnedAt = std::chrono::steady_clock::now();
    stopper.join();
    ASSERT_TRUE(run.ran);
    ASSERT_TRUE(raised);
    const double afterStop = std::chrono::duration<double>(returnedAt - raisedAt).count();
    EXPECT_LT(afterStop, 1.5 * kTimingSlack);
    // The second address was never searched, and the answer before the stop was reported.
    const std::vector<Responder::Query> queries = printer.Queries();
    // The stop lands during the first link's pass.
    EXPECT_EQ(CountFrom(queries, "10.77.2.1"), 0u);
    ASSERT_FALSE(run.reports.empty());
    EXPECT_EQ(run.reports[0].local, "10.77.1.1");
}

TEST(Timeout, ZeroOrNegativeStillSendsOneQuery) {
    DiscoveryLab lab(1);
    REQUIRE_LAB(lab);
    Responder printer(lab.Printer(), [](const Responder::Query&) { return std::vector<Bytes>{}; });
    ASSERT_TRUE(printer.Ready());
    const int timeouts[] = {/* 0 */ 0, /* 1 */ -5};
    // Running total, because the printer outlives both runs.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        const SearchRun run = RunSearch(lab.Searcher(), Form::Narrow, timeouts[i], nullptr);
        ASSERT_TRUE(run.ran) << "row " << i;
        // Until the wall-clock second changes, plus the quiet second that follows the query.
        EXPECT_LT(run.seconds, 2.5 * kTimingSlack) << "row " << i;
        // Exactly one query per run: it arrives within 1 s, and no other follows within 100 ms.
        ASSERT_TRUE(printer.WaitForQueries(seen + 1, 1000)) << "row " << i;
        seen += 1;
        EXPECT_FALSE(printer.WaitForQueries(seen + 1, 100)) << "row " << i;
    }
}

// The printer answers the first query with a batch of random datagrams from a fixed seed;
// exactly the well-formed answers among them are reported, in order, and nothing else.
TEST(Junk, RandomDatagramsAreIgnoredAndAnswersAmongThemReported) {
    DiscoveryLab lab(1);
    REQUIRE_LAB(lab);
    std::mutex mutex;
    std::vector<std::string> expected;  // guarded by mutex
    const Bytes model = MakeAnswer(kMac, "");
    // Builds the batch only for the first real query; later queries and foreign datagrams get no
    // answers.
    Responder printer(lab.Printer(), [&](const Responder::Query& query) {
        std::vector<Bytes> batch;
        std::lock_guard<std::mutex> lock(mutex);
        if (query.bytes != kQuery || !expected.empty()) return batch;
        // A fixed seed makes the batch, and so expected, the same on every run.
        std::mt19937 random(7349);
        for (int i = 0; i < 150; ++i) {
            std::size_t size;
            // A quarter of sizes are 0 to 399, a quarter 183 to 185, and half exactly 184.
            switch (random() % 4) {
            case 0: size = random() % 400; break;
            case 1: size = 183 + random() % 3; break;
            default: size = 184; break;
            }
            Bytes datagram(size);
            for (unsigned char& byte : datagram) byte = static_cast<unsigned char>(random());
            // Kind 0 copies the answer signature, kind 1 the query signature, and kind 2 keeps
            // random bytes.
            const unsigned kind = random() % 3;
            if (size >= 6 && kind == 0) std::memcpy(datagram.data(), model.data(), 6);
            if (size >= 6 && kind == 1) std::memcpy(datagram.data(), kQuery.data(), 6);
            // Any 184-byte datagram that starts with the answer signature is expected, even one
            // that matches by chance. The name runs to the first zero within 128 bytes from 56,
            // and an empty name is replaced by the printer's address.
            if (size == 184 && std::memcmp(datagram.data(), model.data(), 6) == 0) {
                char mac[18];
                std::snprintf(mac, sizeof mac, "%02X-%02X-%02X-%02X-%02X-%02X", datagram[14],
                              datagram[15], datagram[16], datagram[17], datagram[18],
                              datagram[19]);
                const char* name = reinterpret_cast<const char*>(datagram.data()) + 56;
                const std::string text(name, strnlen(name, 128));
                expected.push_back(std::string("10.77.1.1 ") + mac + " 10.77.1.2 " +
                                   (text.empty() ? "10.77.1.2" : text));
            }
            batch.push_back(std::move(datagram));
        }
        // A placeholder keeps a second query from rebuilding the batch and makes the comparison
        // below fail.
        if (expected.empty()) expected.push_back("(no answer in the batch)");
        return batch;
    });
    ASSERT_TRUE(printer.Ready());

    const SearchRun run = RunSearch(lab.Searcher(), Form::Narrow, 1000, nullptr);
    ASSERT_TRUE(run.ran);
    std::vector<std::string> reported;
    for (const Report& report : run.reports) reported.push_back(Describe(report));
    // Read under the same lock the script writes expected with.
    std::lock_guard<std::mutex> lock(mutex);
    // Guards against a seed that yields too few answers to test anything.
    ASSERT_GT(expected.size(), 20u);
    EXPECT_EQ(reported, expected);
}
