// The search logic over a scripted port and address list, without any network: which
// addresses are searched, what is sent, what is reported, and when a pass ends.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "discovery/DiscoveryLab.h"
#include "io/VKUdpClientIO.h"
#include "io/enum/VKHostIPEnumerator.h"
#include "io/enum/VKNetPrinterEnumerator.h"

namespace {

std::uint32_t Address(const char* dotted) {
    in_addr parsed{};
    inet_pton(AF_INET, dotted, &parsed);
    return parsed.s_addr;
}

class ListedHosts : public VKHostIPEnumerator {
public:
    explicit ListedHosts(std::vector<std::string> entries) : entries_(std::move(entries)) {}

protected:
    std::vector<std::string> ListEntries() override { return entries_; }

private:
    std::vector<std::string> entries_;
};

// One RecvFrom result: a datagram from `sender`, or (empty bytes) the code.
struct Step {
    Bytes bytes;
    const char* sender = "10.1.1.9";
    int code = 0;
};

// Pass i (the i-th Prepare) replays passes[i]; when its steps run out the port closes
// itself, which ends the pass at once.
class ScriptedUdpPort : public VKUdpClientIO {
public:
    bool Prepare(const char* local, unsigned short, const char* remote,
                 unsigned short remotePort) override {
        prepared.push_back(local ? local : "(none)");
        remotes.push_back(std::string(remote ? remote : "") + ":" + std::to_string(remotePort));
        const bool fails = std::find(failingLocals.begin(), failingLocals.end(),
                                     prepared.back()) != failingLocals.end();
        if (!fails) open_ = true;
        steps_ = prepared.size() <= passes.size() ? passes[prepared.size() - 1]
                                                  : std::deque<Step>{};
        return !fails;
    }
    bool IsOpen() override { return open_; }
    void Close() override {
        open_ = false;
        ++closes;
    }
    int WriteRaw(const unsigned char* bytes, int length, unsigned) override {
        sent.emplace_back(bytes, bytes + length);
        return length;
    }
    int RecvFrom(unsigned char* buffer, int size, std::uint32_t* address,
                 unsigned short* port) override {
        if (steps_.empty()) {
            open_ = false;
            return 0;
        }
        const Step step = steps_.front();
        steps_.pop_front();
        if (step.bytes.empty()) return step.code;
        const int n = std::min(size, static_cast<int>(step.bytes.size()));
        std::memcpy(buffer, step.bytes.data(), static_cast<std::size_t>(n));
        *address = Address(step.sender);
        *port = htons(3289);
        return n;
    }
    bool SetBroadcast(bool on) override {
        broadcast = on;
        return true;
    }
    bool SetReceiveTimeout(unsigned ms) override {
        receiveTimeout = ms;
        return true;
    }
    bool SetSendTimeout(unsigned ms) override {
        sendTimeout = ms;
        return true;
    }

    std::vector<std::deque<Step>> passes;
    std::vector<std::string> failingLocals;
    std::vector<std::string> prepared, remotes;
    std::vector<Bytes> sent;
    int closes = 0;
    bool broadcast = false;
    unsigned receiveTimeout = 0, sendTimeout = 0;

private:
    bool open_ = false;
    std::deque<Step> steps_;
};

const Mac kMac = {0x00, 0x1B, 0xA9, 0x0C, 0xFF, 0x7E};
const char* const kMacText = "00-1B-A9-0C-FF-7E";

void OnNarrow(const char* local, const char* mac, const char* ip, const char* name, void* user) {
    static_cast<std::vector<Report>*>(user)->push_back(
        {local != nullptr, local ? local : "", mac, ip, name});
}

void OnWide(const char16_t* local, const char16_t* mac, const char16_t* ip, const char16_t* name,
            void* user) {
    auto narrowed = [](const char16_t* text) {
        std::string narrow;
        for (; text && *text; ++text) narrow += *text <= 0xFF ? static_cast<char>(*text) : '?';
        return narrow;
    };
    static_cast<std::vector<Report>*>(user)->push_back(
        {local != nullptr, narrowed(local), narrowed(mac), narrowed(ip), narrowed(name)});
}

std::string Describe(const std::vector<Report>& reports) {
    std::string text;
    for (const Report& r : reports)
        text += "[" + (r.hasLocal ? r.local : "(none)") + " " + r.mac + " " + r.ip + " " +
                r.name + "]";
    return text;
}

}  // namespace

TEST(SearchLoop, SearchesEachAddressAndReportsWhatCameIn) {
    const Bytes query(VKNetPrinterEnumerator::kQuery, VKNetPrinterEnumerator::kQuery + 14);
    Bytes echo = MakeAnswer(kMac, "Echo");
    std::memcpy(echo.data(), query.data(), 6);
    Bytes shortAnswer = MakeAnswer(kMac, "Short");
    shortAnswer.pop_back();
    Bytes longAnswer = MakeAnswer(kMac, "Long");
    longAnswer.push_back(0);
    const Bytes counter = MakeAnswer(kMac, "Counter");
    const std::vector<std::string> twoHosts = {"10.0.0.5", "192.168.7.9"};
    const std::vector<std::string> none;

    struct Row {
        bool hasHosts;
        std::vector<std::string> hosts;
        Form form;
        bool stopBefore;
        bool withCallback;
        std::vector<std::deque<Step>> passes;
        std::vector<std::string> failingLocals;
        std::vector<std::string> prepared;  // local address of each pass
        std::size_t queries;
        std::vector<Report> reports;
    };
    const Row rows[] = {
        // 0: two addresses in list order, each reporting what came in on it
        {true, twoHosts, Form::Narrow, false, true,
         {{{counter, "10.0.0.20"}}, {{MakeAnswer(kMac, ""), "192.168.7.30"}}},
         {}, {"10.0.0.5", "192.168.7.9"}, 2,
         {{true, "10.0.0.5", kMacText, "10.0.0.20", "Counter"},
          {true, "192.168.7.9", kMacText, "192.168.7.30", "192.168.7.30"}}},
        // 1: no address lister: one pass without a local address
        {false, none, Form::Narrow, false, true, {{{counter, "10.0.0.20"}}}, {}, {"(none)"}, 1,
         {{false, "", kMacText, "10.0.0.20", "Counter"}}},
        // 2: no address listed: the same
        {true, none, Form::Narrow, false, true, {{{counter, "10.0.0.20"}}}, {}, {"(none)"}, 1,
         {{false, "", kMacText, "10.0.0.20", "Counter"}}},
        // 3: a port that cannot be prepared skips that address only
        {true, twoHosts, Form::Narrow, false, true, {{}, {{counter, "192.168.7.30"}}},
         {"10.0.0.5"}, {"10.0.0.5", "192.168.7.9"}, 1,
         {{true, "192.168.7.9", kMacText, "192.168.7.30", "Counter"}}},
        // 4: foreign datagrams around a real answer; the answer twice gives two reports
        {true, {"10.0.0.5"}, Form::Narrow, false, true,
         {{{shortAnswer}, {longAnswer}, {echo}, {query}, {counter}, {Bytes(184, 0x71)},
           {counter}}},
         {}, {"10.0.0.5"}, 1,
         {{true, "10.0.0.5", kMacText, "10.1.1.9", "Counter"},
          {true, "10.0.0.5", kMacText, "10.1.1.9", "Counter"}}},
        // 5: a quiet second sends the query again; a receive failure ends the pass (no
        //    burst of queries), and the next address is still searched
        {true, twoHosts, Form::Narrow, false, true,
         {{{counter}, {{}, nullptr, 0}, {counter}, {{}, nullptr, -1}, {counter}}, {}}, {},
         {"10.0.0.5", "192.168.7.9"}, 3,
         {{true, "10.0.0.5", kMacText, "10.1.1.9", "Counter"},
          {true, "10.0.0.5", kMacText, "10.1.1.9", "Counter"}}},
        // 6: stop raised before the call: no pass, nothing sent
        {true, twoHosts, Form::Narrow, true, true, {{{counter}}, {{counter}}}, {}, {}, 0, {}},
        // 7: stop raised before the call without addresses: one socket at most, nothing sent
        {true, none, Form::Narrow, true, true, {{{counter}}}, {}, {"(none)"}, 0, {}},
        // 8: UTF-16 texts; the name's bytes are Latin-1 in the C locale
        {true, {"10.0.0.5"}, Form::Wide, false, true,
         {{{MakeAnswer(kMac, "Caf\xE9"), "10.0.0.20"}, {MakeAnswer(kMac, ""), "10.0.0.21"}}},
         {}, {"10.0.0.5"}, 1,
         {{true, "10.0.0.5", kMacText, "10.0.0.20", "Caf\xE9"},
          {true, "10.0.0.5", kMacText, "10.0.0.21", "10.0.0.21"}}},
        // 9: UTF-16 without addresses: the local address is null
        {false, none, Form::Wide, false, true, {{{counter, "10.0.0.20"}}}, {}, {"(none)"}, 1,
         {{false, "", kMacText, "10.0.0.20", "Counter"}}},
        // 10: no callback: the search still runs
        {true, {"10.0.0.5"}, Form::Narrow, false, false, {{{counter}}}, {}, {"10.0.0.5"}, 1,
         {}},
    };
    for (std::size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        ListedHosts hosts(row.hosts);
        ScriptedUdpPort port;
        port.passes = row.passes;
        port.failingLocals = row.failingLocals;
        VKNetPrinterEnumerator enumerator(row.hasHosts ? &hosts : nullptr, &port);
        const int stop = row.stopBefore ? 1 : 0;
        std::vector<Report> reports;
        if (row.form == Form::Narrow)
            enumerator.Search(5000, &stop, row.withCallback ? OnNarrow : nullptr, &reports);
        else
            enumerator.SearchW(5000, &stop, row.withCallback ? OnWide : nullptr, &reports);

        EXPECT_EQ(port.prepared, row.prepared) << "row " << i;
        EXPECT_EQ(port.sent.size(), row.queries) << "row " << i;
        for (const Bytes& sent : port.sent) EXPECT_EQ(sent, query) << "row " << i;
        for (const std::string& remote : port.remotes)
            EXPECT_EQ(remote, "255.255.255.255:3289") << "row " << i;
        EXPECT_FALSE(port.IsOpen()) << "row " << i;
        EXPECT_EQ(Describe(reports), Describe(row.reports)) << "row " << i;
        if (!port.prepared.empty() && row.failingLocals.empty()) {
            EXPECT_TRUE(port.broadcast) << "row " << i;
            EXPECT_EQ(port.receiveTimeout, 1000u) << "row " << i;
            EXPECT_EQ(port.sendTimeout, 1000u) << "row " << i;
        }
    }
}

TEST(SearchLoop, EnumeratesNothing) {
    ScriptedUdpPort port;
    VKNetPrinterEnumerator enumerator(nullptr, &port);
    char buffer[8] = {'x', 'x'};
    int required = -1;
    EXPECT_EQ(enumerator.Enumerate(buffer, sizeof buffer, &required), 0);
    EXPECT_EQ(required, 0);
    EXPECT_EQ(buffer[0], 'x');
}
