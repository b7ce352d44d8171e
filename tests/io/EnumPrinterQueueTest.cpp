// Print queues: the copy rules over a given destination list, and the real path through
// libcups against a private cupsd that listens only on a domain socket in a temporary folder.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <chrono>
#include <string>
#include <vector>

#include "PrivateCupsd.h"
#include "TempDir.h"
#include "vkprinter.h"
#include "io/enum/posix/VKPrnIOEnumerator_posix.h"

namespace {

using Names = std::vector<std::string>;

Names NarrowList(VKEnumerator& enumerator) {
    std::vector<char> buffer(4096, '\x7F');
    const int count = enumerator.Enumerate(buffer.data(), static_cast<int>(buffer.size()), nullptr);
    Names names;
    for (std::size_t at = 0; static_cast<int>(names.size()) < count; at += names.back().size() + 1)
        names.emplace_back(buffer.data() + at);
    return names;
}

std::vector<std::u16string> WideList(const char16_t* buffer, int count) {
    std::vector<std::u16string> texts;
    for (const char16_t* at = buffer; static_cast<int>(texts.size()) < count;
         at += texts.back().size() + 1)
        texts.emplace_back(at);
    return texts;
}

}  // namespace

TEST(EnumPrinterQueues, QueueNamesFromADestinationList) {
    char office[] = "Office", label[] = "Label_1", draft[] = "draft", empty[] = "";
    cups_dest_t dests[] = {
        {office, nullptr, 1, 0, nullptr},
        {office, draft, 0, 0, nullptr},  // an lpoptions instance of the same queue
        {label, nullptr, 0, 0, nullptr},
        {nullptr, nullptr, 0, 0, nullptr},
        {empty, nullptr, 0, 0, nullptr},
    };
    struct Row {
        int count;
        const cups_dest_t* dests;
        Names expected;
    };
    const Row rows[] = {
        /* 0 */ {5, dests, {"Office", "Label_1"}},
        /* 1 */ {1, dests + 1, {"Office"}},  // an instance alone still names its queue
        /* 2 */ {2, dests + 3, {}},
        /* 3 */ {0, dests, {}},
        /* 4 */ {-1, dests, {}},
        /* 5 */ {3, nullptr, {}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(VKPrnIOEnumerator_posix::QueueNames(rows[i].count, rows[i].dests),
                  rows[i].expected)
            << "row " << i;
    }
}

TEST(EnumPrinterQueues, ListsTheQueuesOfAPrivateCupsd) {
    if (!PrivateCupsd::Installed()) GTEST_SKIP() << "cupsd is not installed";
    PrivateCupsd cupsd;
    std::string failure;
    ASSERT_TRUE(cupsd.Start(failure)) << failure;
    CupsServerScope server(cupsd.socketPath());

    // No queue yet: nothing listed, the buffer untouched.
    char16_t wide[64];
    std::fill(std::begin(wide), std::end(wide), u'\x7F7F');
    int required = -1;
    EXPECT_EQ(Port_EnumPrn(wide, sizeof wide, &required), 0);
    EXPECT_EQ(required, 0);
    EXPECT_EQ(wide[0], u'\x7F7F');

    ASSERT_TRUE(cupsd.AddQueue("Receipt_80")) << cupsd.lpadminLog();
    ASSERT_TRUE(cupsd.AddQueue("Label")) << cupsd.lpadminLog();
    VKPrnIOEnumerator_posix enumerator;
    EXPECT_EQ(NarrowList(enumerator), (Names{"Label", "Receipt_80"}));

    // The public call: UTF-16 entries; a buffer too small for "Receipt_80" still takes "Label".
    required = -1;
    EXPECT_EQ(Port_EnumPrn(wide, 16, &required), 1);
    EXPECT_EQ(required, (2 * 5 + 4) + (2 * 10 + 4));
    EXPECT_TRUE(WideList(wide, 1) == std::vector<std::u16string>{u"Label"});
    EXPECT_EQ(wide[6], u'\0');
    EXPECT_EQ(wide[7], u'\x7F7F');
    EXPECT_EQ(Port_EnumPrn(wide, required, nullptr), 2);
    EXPECT_TRUE(WideList(wide, 2) == (std::vector<std::u16string>{u"Label", u"Receipt_80"}));
}

TEST(EnumPrinterQueues, UnreachableServerListsNothing) {
    TempDir dir;
    CupsServerScope server(dir.File("no-such.sock"));
    char narrow[8];
    std::fill(std::begin(narrow), std::end(narrow), '\x7F');
    int required = -1;
    VKPrnIOEnumerator_posix enumerator;
    EXPECT_EQ(enumerator.Enumerate(narrow, sizeof narrow, &required), 0);
    EXPECT_EQ(required, 0);
    EXPECT_EQ(narrow[0], '\x7F');
}

// A frozen server (SIGSTOP: it takes connections and answers nothing): the listing ends
// empty within its documented 5 s, not later.
TEST(EnumPrinterQueues, FrozenServerListsNothingWithinFiveSeconds) {
    if (!PrivateCupsd::Installed()) GTEST_SKIP() << "cupsd is not installed";
    PrivateCupsd cupsd;
    std::string failure;
    ASSERT_TRUE(cupsd.Start(failure)) << failure;
    CupsServerScope server(cupsd.socketPath());
    ASSERT_TRUE(cupsd.AddQueue("Receipt_80")) << cupsd.lpadminLog();
    cupsd.Pause();
    char16_t wide[64] = {};
    int required = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Port_EnumPrn(wide, sizeof wide, &required), 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_EQ(required, 0);
    EXPECT_LT(took.count(), 5500);
    cupsd.Resume();
}
