// `vkprint discover` on a real network that exists only for the test: the program runs in
// the searching namespace of a discovery lab (nsenter), a scripted printer answers in the
// printer namespace. Nothing leaves the machine; the suite itself runs in a private namespace.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ProgramRun.h"
#include "discovery/DiscoveryLab.h"

namespace {

const Mac kMac = {0x00, 0x1B, 0xA9, 0x0C, 0xFF, 0x7E};

ProgramRun DiscoverIn(const NetNamespace& where, const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"/usr/bin/nsenter", "--net=" + where.Path(), VKPRINT_PROGRAM,
                                          "discover"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunProgram(arguments);
}

}  // namespace

TEST(VkprintDiscover, ListsEachAnsweringPrinterOnce) {
    DiscoveryLab lab(1);
    if (!lab.Isolated()) GTEST_SKIP() << "no private network: " << lab.Problem();
    ASSERT_EQ(lab.Problem(), "");
    // Answers every query twice: the program must still list the printer once.
    Responder printer(lab.Printer(), [](const Responder::Query&) {
        return std::vector<Bytes>{MakeAnswer(kMac, "Counter 1"), MakeAnswer(kMac, "Counter 1")};
    });
    ASSERT_TRUE(printer.Ready());

    const ProgramRun words = DiscoverIn(lab.Searcher(), {"--timeout", "1"});
    EXPECT_EQ(words.exitStatus, 0) << words.err;
    EXPECT_EQ(words.out, "tcp://" + DiscoveryLab::PrinterAddress(0) + "       00-1B-A9-0C-FF-7E  Counter 1\n");
    EXPECT_EQ(words.err, "");

    const ProgramRun json = DiscoverIn(lab.Searcher(), {"--timeout", "1", "--json"});
    EXPECT_EQ(json.exitStatus, 0) << json.err;
    const std::string ip = DiscoveryLab::PrinterAddress(0);
    EXPECT_EQ(json.out, "[{\"uri\": \"tcp://" + ip + "\", \"ip\": \"" + ip +
                            "\", \"mac\": \"00-1B-A9-0C-FF-7E\", \"name\": \"Counter 1\", \"local\": \"" +
                            DiscoveryLab::SearcherAddress(0) + "\"}]\n");
}

TEST(VkprintDiscover, SaysWhenNoPrinterAnswers) {
    DiscoveryLab lab(1);
    if (!lab.Isolated()) GTEST_SKIP() << "no private network: " << lab.Problem();
    ASSERT_EQ(lab.Problem(), "");
    const ProgramRun run = DiscoverIn(lab.Searcher(), {"--timeout", "0"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vkprint: no printer answered within 0.0 s\n");
}

// A network where the search cannot send at all (no interface but loopback): the search gives
// up at once, but the time asked for is still waited for, and the run says no printer
// answered within it.
TEST(VkprintDiscover, WaitsTheWholeTimeOutWhenTheSearchCannotSend) {
    NetNamespace empty;
    if (!empty.Valid()) GTEST_SKIP() << "no private network: " << empty.Error();
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = DiscoverIn(empty, {"--timeout", "1.5"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vkprint: no printer answered within 1.5 s\n");
    EXPECT_GE(seconds, 1.5);
    EXPECT_LT(seconds, 6.0);
}
