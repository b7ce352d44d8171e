// The compound operations of the abstract port, driven through a scripted in-process port.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "Eventually.h"
#include "ScriptedPort.h"

using Bytes = std::vector<unsigned char>;
using std::chrono::milliseconds;

namespace {

// Recorder keeps each chunk handed to a callback as its own byte vector, so tests can check both
// the bytes and how they were split. The user pointer must be the Recorder itself.
struct Recorder {
    std::vector<Bytes> chunks;
    static void OnWritten(const unsigned char* bytes, int count, void* user) {
        static_cast<Recorder*>(user)->chunks.emplace_back(bytes, bytes + count);
    }
    // Records the chunk the same way OnWritten does, then returns 0 to the port.
    static int OnReceived(const unsigned char* bytes, int count, void* user) {
        static_cast<Recorder*>(user)->chunks.emplace_back(bytes, bytes + count);
        return 0;
    }
};

// Each test starts with the member port already open. The ASSERT in SetUp stops the test if Open
// fails.
class OpenScriptedPort : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(port.Open("scripted")); }
    ScriptedPort port;
};

const Bytes kStatusRequest = {0x10, 0x04, 0x01};

}  // namespace

// One reply byte is queued. QueryByte must clear stale input once, write the whole request once,
// and return the reply byte as its result.
TEST_F(OpenScriptedPort, QueryByteReturnsTheReplyByte) {
    port.ScriptRead({0x16});
    EXPECT_EQ(port.QueryByte(kStatusRequest.data(), 3, 3000), 0x16);
    EXPECT_EQ(port.written, kStatusRequest);
    EXPECT_EQ(port.clearInputCalls, 1);  // stale replies are dropped before asking
}

// Each failure has its own code. A write that takes only 2 of the 3 bytes gives -2. A scripted
// read failure gives -3. A transport write error of -7 comes back unchanged.
TEST_F(OpenScriptedPort, QueryByteCodesForPartialWriteFailedReadAndClosedPort) {
    struct Row {
        const char* name;
        int acceptLimit;
        int writeFailure;
        int readFailure;
        int expected;
    };
    const Row rows[] = {
        /* 0 */ {"partial write", 2, 0, 0, -2},
        /* 1 */ {"failed read", -1, 0, -1, -3},
        /* 2 */ {"transport write error passed on", -1, -7, 0, -7},
    };
    for (const Row& row : rows) {
        // A fresh port for each row keeps one row's limits and scripted failures out of the next
        // row.
        ScriptedPort p;
        ASSERT_TRUE(p.Open("x"));
        p.acceptLimit = row.acceptLimit;
        p.writeFailure = row.writeFailure;
        if (row.readFailure) p.ScriptReadFailure(row.readFailure);
        EXPECT_EQ(p.QueryByte(kStatusRequest.data(), 3, 3000), row.expected) << "row: " << row.name;
        // Only the partial-write row has a non-negative acceptLimit. So only that row checks that
        // QueryByte stops after one write instead of sending the request again.
        if (row.acceptLimit >= 0) {
            EXPECT_EQ(p.writeCalls, 1) << "row: " << row.name << " must not retry";
        }
    }
    // A port that was never opened gives -1. So does an open port that cannot read, and writeCalls
    // of 0 shows that check comes before any write.
    ScriptedPort closed;
    EXPECT_EQ(closed.QueryByte(kStatusRequest.data(), 3, 3000), -1);
    ScriptedPort unreadable;
    ASSERT_TRUE(unreadable.Open("x"));
    unreadable.readable = false;
    EXPECT_EQ(unreadable.QueryByte(kStatusRequest.data(), 3, 3000), -1);
    EXPECT_EQ(unreadable.writeCalls, 0);
}

// The time-out is 2000 ms and each empty read takes 1000 ms. QueryByte writes at about t=0,
// resends at about t=1000, and returns -4 at the deadline. That gives two writes at least 900 ms
// apart, and a total time between 2000 ms and 2000 + 100·kTimingSlack ms.
TEST_F(OpenScriptedPort, QueryByteResendsOnceASecondThenTimesOut) {
    // A silent printer: each read waits its one-second time-out and returns nothing.
    port.silenceWhenEmpty = milliseconds(1000);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.QueryByte(kStatusRequest.data(), 3, 2000), -4);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, milliseconds(2000));
    EXPECT_LE(elapsed, milliseconds(2000 + 100 * kTimingSlack));
    ASSERT_EQ(port.writeCalls, 2);
    for (size_t i = 1; i < port.writeTimes.size(); ++i) {
        EXPECT_GE(port.writeTimes[i] - port.writeTimes[i - 1], milliseconds(900));
    }
}

// The first read is scripted as silence, so 0x12 arrives only after the request is sent again.
// writeCalls of 2 shows that the resend happened.
TEST_F(OpenScriptedPort, QueryByteGetsALateAnswerAfterResending) {
    port.ScriptSilence(milliseconds(0));
    port.ScriptRead({0x12});
    EXPECT_EQ(port.QueryByte(kStatusRequest.data(), 3, 5000), 0x12);
    EXPECT_EQ(port.writeCalls, 2);
}

// The reply comes in pieces of 2 and 3 bytes. Query reads only the 4 bytes asked for and leaves
// 0x99 unread. The written callback sees the command as a single chunk. A port that accepts one
// byte makes Query return -2, the same code QueryByte gives.
TEST_F(OpenScriptedPort, QueryWritesThenReadsExactlyTheReplyLength) {
    Recorder written;
    port.SetWrittenCallback(&Recorder::OnWritten, &written);
    port.ScriptRead({0x37, 0x22});
    port.ScriptRead({0x05, 0x01, 0x99});
    unsigned char reply[4] = {};
    const Bytes command = {0x1D, 0x28, 0x48, 0x06, 0x00};
    EXPECT_EQ(port.Query(command.data(), 5, reply, 4, 2000), 4);
    EXPECT_EQ(Bytes(reply, reply + 4), (Bytes{0x37, 0x22, 0x05, 0x01}));
    ASSERT_EQ(written.chunks.size(), 1u);
    EXPECT_EQ(written.chunks[0], command);

    ScriptedPort partial;
    ASSERT_TRUE(partial.Open("x"));
    partial.acceptLimit = 1;
    EXPECT_EQ(partial.Query(command.data(), 5, reply, 4, 2000), -2);
}

// ReadUntil returns 3 for "ab\n", counting the terminator, and leaves 'c' queued, as reads.front()
// shows. A maximum of 0 returns 0 and takes nothing from the queue.
TEST_F(OpenScriptedPort, ReadUntilStopsAfterTheTerminatorAndCountsIt) {
    port.ScriptRead({'a', 'b', '\n', 'c'});
    unsigned char buffer[16] = {};
    EXPECT_EQ(port.ReadUntil(buffer, 16, 2000, '\n'), 3);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{'a', 'b', '\n'}));
    EXPECT_EQ(port.ReadUntil(buffer, 0, 2000, '\n'), 0);  // maximum 0 reads nothing
    ASSERT_EQ(port.reads.size(), 1u);
    EXPECT_EQ(port.reads.front().bytes, Bytes{'c'});
}

// The 'a' already read does not turn the call into a success: the scripted -1 is returned as is.
TEST_F(OpenScriptedPort, ReadUntilPassesOnAReadFailure) {
    port.ScriptRead({'a'});
    port.ScriptReadFailure(-1);
    unsigned char buffer[8];
    EXPECT_EQ(port.ReadUntil(buffer, 8, 2000, '\n'), -1);
}

// found starts as the opposite of the expected value, so a call that never sets it fails the
// check.
TEST_F(OpenScriptedPort, ReadUntilPatternFindsThePatternAndRestartsOnItsFirstByte) {
    struct Row {
        Bytes input;
        int expectedCount;
        bool expectedFound;
    };
    const Bytes pattern = {'O', 'K'};
    // Row 1: in "OOK" the second O breaks the match on the first O, then starts a new match, so
    // all 3 bytes are stored and the pattern is found. Row 3: five bytes meet the buffer limit of
    // 4, so the count is 4 and found is false.
    const Row rows[] = {
        /* 0 */ {{'x', 'O', 'K', 'y'}, 3, true},
        /* 1 */ {{'O', 'O', 'K'}, 3, true},        // the second O restarts the match
        /* 2 */ {{'O', 'x', 'K'}, 3, false},
        /* 3 */ {{'a', 'b', 'c', 'd', 'e'}, 4, false},  // stops at the maximum
    };
    int index = 0;
    for (const Row& row : rows) {
        ScriptedPort p;
        ASSERT_TRUE(p.Open("x"));
        p.closeAfterScript = true;
        p.ScriptRead(row.input);
        unsigned char buffer[4];
        bool found = !row.expectedFound;
        EXPECT_EQ(p.ReadUntilPattern(buffer, 4, 2000, pattern.data(), 2, &found), row.expectedCount)
            << "row " << index;
        EXPECT_EQ(found, row.expectedFound) << "row " << index;
        ++index;
    }
}

// Three pieces fill a 5-byte request, and the received callback fires once per piece. A read
// failure inside ReadExact becomes -3, not the transport's -1.
TEST_F(OpenScriptedPort, ReadExactCollectsPiecesAndReportsFailedReadsAsMinus3) {
    Recorder received;
    port.SetReceivedCallback(&Recorder::OnReceived, &received);
    port.ScriptRead({1, 2});
    port.ScriptRead({3});
    port.ScriptRead({4, 5});
    unsigned char buffer[5] = {};
    EXPECT_EQ(port.ReadExact(buffer, 5, 2000), 5);
    EXPECT_EQ(Bytes(buffer, buffer + 5), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(received.chunks.size(), 3u);  // each read is reported as it arrives

    port.ScriptReadFailure(-1);
    EXPECT_EQ(port.ReadExact(buffer, 2, 2000), -3);
}

// With a time-out of 0, ReadExact returns the 1 byte already queued instead of failing. The 2500
// ms bound checks that it returns promptly.
TEST_F(OpenScriptedPort, ReadExactReturnsWhatCameBeforeTheDeadline) {
    port.ScriptRead({7});
    unsigned char buffer[3];
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.ReadExact(buffer, 3, 0), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(2500));
}

// acceptLimit 2 lets each write take at most two bytes. WriteAll therefore needs three writes, of
// 2, 2 and 1 bytes, and reports each one to the callback. A write failure of -5 is returned as is.
TEST_F(OpenScriptedPort, WriteAllContinuesAfterPartialWritesAndReportsEachChunk) {
    Recorder written;
    port.SetWrittenCallback(&Recorder::OnWritten, &written);
    port.acceptLimit = 2;
    const Bytes data = {1, 2, 3, 4, 5};
    EXPECT_EQ(port.WriteAll(data.data(), 5, 2000), 5);
    EXPECT_EQ(port.written, data);
    EXPECT_EQ(written.chunks, (std::vector<Bytes>{{1, 2}, {3, 4}, {5}}));

    ScriptedPort failing;
    ASSERT_TRUE(failing.Open("x"));
    failing.writeFailure = -5;
    EXPECT_EQ(failing.WriteAll(data.data(), 5, 2000), -5);
}

// A closed port gives -1 and fires no callback. A write that takes 0 bytes returns 0 with no
// callback. A partial write reports only the bytes taken. An open port that cannot write gives -1.
TEST(VKIOWrite, WrittenCallbackRules) {
    Recorder written;
    ScriptedPort port;
    port.SetWrittenCallback(&Recorder::OnWritten, &written);
    const Bytes data = {0x1B, 0x64, 0x03};

    EXPECT_EQ(port.Write(data.data(), 3, 1000), -1);  // closed: no write, no callback
    EXPECT_TRUE(written.chunks.empty());

    ASSERT_TRUE(port.Open("x"));
    port.acceptLimit = 0;
    EXPECT_EQ(port.Write(data.data(), 3, 1000), 0);  // nothing taken: no callback
    EXPECT_TRUE(written.chunks.empty());

    port.acceptLimit = 2;
    EXPECT_EQ(port.Write(data.data(), 3, 1000), 2);  // partial: the callback gets what was taken
    ASSERT_EQ(written.chunks.size(), 1u);
    EXPECT_EQ(written.chunks[0], (Bytes{0x1B, 0x64}));

    port.writable = false;
    EXPECT_EQ(port.Write(data.data(), 3, 1000), -1);
}

// Bare overrides only IsOpen, so every other call runs VKIO's own behavior. Open fails. Raw calls
// give -1 while closed; once open, a write gives -2 and a read gives -3, and Read gives -3 too.
TEST(VKIOBase, DefaultOperationsReportWhatTheyCannotDo) {
    class Bare : public VKIO {
    public:
        bool open = false;
        bool IsOpen() override { return open; }
    } bare;
    unsigned char byte = 0;
    EXPECT_FALSE(bare.Open("anything"));
    EXPECT_EQ(bare.WriteRaw(&byte, 1, 0), -1);
    EXPECT_EQ(bare.ReadRaw(&byte, 1, 0, nullptr), -1);
    bare.open = true;
    EXPECT_EQ(bare.WriteRaw(&byte, 1, 0), -2);
    EXPECT_EQ(bare.ReadRaw(&byte, 1, 0, nullptr), -3);
    EXPECT_EQ(bare.Read(&byte, 1, 0), -3);
}
