// The answer check on its own: which datagrams are printers and what texts they give. Every
// datagram sits in a block of exactly its own length, so a read past it is caught under
// AddressSanitizer.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "discovery/DiscoveryLab.h"
#include "io/enum/VKNetPrinterEnumerator.h"

namespace {

// Gives the address in network byte order, as inet_pton stores it; this is the form ParseAnswer
// takes as sender and inet_ntoa reads back.
std::uint32_t Address(const char* dotted) {
    in_addr parsed{};
    inet_pton(AF_INET, dotted, &parsed);
    return parsed.s_addr;
}

// Parses a copy of the datagram that ends where the datagram ends.
bool Parse(const Bytes& datagram, std::uint32_t sender, NetPrinterAnswer* answer) {
    // An empty datagram still gets a zero-length but non-null block, so row 9 tests the length
    // check rather than the null check.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[datagram.size()]);
    // The copy is skipped when the datagram is empty, because data() of an empty vector may be
    // null.
    if (!datagram.empty()) std::memcpy(exact.get(), datagram.data(), datagram.size());
    return VKNetPrinterEnumerator::ParseAnswer(exact.get(), static_cast<int>(datagram.size()),
                                               sender, answer);
}

// Truncates, or pads with 0x20 bytes, so the result differs from a valid answer only in length;
// for example, 183 drops the last byte and 185 adds one.
Bytes Resized(Bytes bytes, std::size_t size) {
    bytes.resize(size, 0x20);
    return bytes;
}

// Puts the enumerator's own query signature in the first six bytes, so the parser must reject an
// echo of its own broadcast even though the length is right.
Bytes WithQuerySignature(Bytes bytes) {
    std::memcpy(bytes.data(), VKNetPrinterEnumerator::kQuery, 6);
    return bytes;
}

const Mac kMac = {0x00, 0x1B, 0xA9, 0x0C, 0xFF, 0x7E};

}  // namespace

// An accepted answer gives its MAC as upper-case hex pairs joined by hyphens, and an empty name
// falls back to the sender's dotted address, as row 1 shows.
TEST(AnswerParsing, AcceptsExactAnswersAndFormatsTheirTexts) {
    const std::string fullName(128, 'N');
    struct Row {
        Bytes datagram;
        const char* sender;
        bool accepted;
        const char* mac;
        const char* ip;
        std::string name;
    };
    // Rows 4 to 6 and 8 differ from a good answer only in size, so only 184 bytes is accepted; row
    // 10 has the right size but zero bytes where the signature should be.
    const Row rows[] = {
        /*  0 */ {MakeAnswer(kMac, "Counter 2"), "10.77.1.2", true, "00-1B-A9-0C-FF-7E",
                  "10.77.1.2", "Counter 2"},
        /*  1 */ {MakeAnswer(kMac, ""), "172.16.254.3", true, "00-1B-A9-0C-FF-7E",
                  "172.16.254.3", "172.16.254.3"},
        /*  2 */ {MakeAnswer(kMac, fullName), "10.0.0.1", true, "00-1B-A9-0C-FF-7E",
                  "10.0.0.1", fullName},
        /*  3 */ {MakeAnswer({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "\xC8\xFD\x01"),
                  "192.168.0.255", true, "FF-FF-FF-FF-FF-FF", "192.168.0.255",
                  "\xC8\xFD\x01"},
        /*  4 */ {Resized(MakeAnswer(kMac, "Short"), 183), "10.0.0.1", false, "", "", ""},
        /*  5 */ {Resized(MakeAnswer(kMac, "Long"), 185), "10.0.0.1", false, "", "", ""},
        /*  6 */ {Resized(MakeAnswer(kMac, "Full"), 200), "10.0.0.1", false, "", "", ""},
        /*  7 */ {WithQuerySignature(MakeAnswer(kMac, "Echo")), "10.0.0.1", false, "", "", ""},
        /*  8 */ {Resized(MakeAnswer(kMac, "Cut"), 6), "10.0.0.1", false, "", "", ""},
        /*  9 */ {Bytes{}, "10.0.0.1", false, "", "", ""},
        /* 10 */ {Bytes(184, 0), "10.0.0.1", false, "", "", ""},
    };
    for (std::size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        NetPrinterAnswer answer;
        // Filling with 0x7F first means an unwritten or unterminated field shows up as garbage
        // instead of passing by luck on zeroed memory.
        std::memset(&answer, 0x7F, sizeof answer);
        ASSERT_EQ(Parse(row.datagram, Address(row.sender), &answer), row.accepted)
            << "row " << i;
        if (!row.accepted) continue;
        EXPECT_STREQ(answer.mac, row.mac) << "row " << i;
        EXPECT_STREQ(answer.ip, row.ip) << "row " << i;
        // Compared as a std::string so that row 2's 128-character name must come back whole.
        EXPECT_EQ(std::string(answer.name), row.name) << "row " << i;
    }
}

// A null datagram, a null output or a negative length must each be refused, even when the other
// arguments are valid.
TEST(AnswerParsing, RefusesMissingPointers) {
    const Bytes answer = MakeAnswer(kMac, "Counter");
    NetPrinterAnswer parsed;
    EXPECT_FALSE(VKNetPrinterEnumerator::ParseAnswer(nullptr, 184, 0, &parsed));
    EXPECT_FALSE(VKNetPrinterEnumerator::ParseAnswer(answer.data(), 184, 0, nullptr));
    EXPECT_FALSE(VKNetPrinterEnumerator::ParseAnswer(answer.data(), -184, 0, &parsed));
}

// Random datagrams, many of them shaped like answers (right length, right signature) so the
// field reads are exercised: an accepted one must be exactly what the layout says.
TEST(AnswerParsing, RandomDatagramsAreJudgedByLengthAndSignatureOnly) {
    // A fixed seed makes any failure reproducible from its round number.
    std::mt19937 random(20240607);
    const Bytes model = MakeAnswer(kMac, "");
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::size_t size;
        // Half the rounds are exactly 184 bytes, a quarter are 183 to 185, and a quarter are any
        // size under 300.
        switch (random() % 4) {
        case 0: size = random() % 300; break;
        case 1: size = 183 + random() % 3; break;
        default: size = 184; break;
        }
        Bytes datagram(size);
        for (unsigned char& byte : datagram) byte = static_cast<unsigned char>(random());
        // Random bytes can still match the signature by chance, so the expected verdict compares
        // bytes instead of trusting signed_.
        const bool signed_ = size >= 6 && random() % 3 != 0;
        if (signed_) std::memcpy(datagram.data(), model.data(), 6);
        const std::uint32_t sender = static_cast<std::uint32_t>(random());

        NetPrinterAnswer answer;
        const bool ok = Parse(datagram, sender, &answer);
        // This is the oracle: a datagram is accepted exactly when it is 184 bytes long and its
        // first six bytes match, whatever the rest holds.
        const bool expected =
            size == 184 && std::memcmp(datagram.data(), model.data(), 6) == 0;
        ASSERT_EQ(ok, expected) << "round " << round << ", size " << size;
        if (!ok) continue;
        ++accepted;
        char mac[18];
        std::snprintf(mac, sizeof mac, "%02X-%02X-%02X-%02X-%02X-%02X", datagram[14],
                      datagram[15], datagram[16], datagram[17], datagram[18], datagram[19]);
        ASSERT_STREQ(answer.mac, mac) << "round " << round;
        in_addr from{};
        from.s_addr = sender;
        ASSERT_STREQ(answer.ip, inet_ntoa(from)) << "round " << round;
        // The name runs from offset 56 to the first zero byte, up to 128 bytes; random data often
        // fills all 128 without a terminator, which tests the parser's bound.
        const std::string name(reinterpret_cast<const char*>(datagram.data()) + 56,
                               strnlen(reinterpret_cast<const char*>(datagram.data()) + 56, 128));
        ASSERT_EQ(std::string(answer.name), name.empty() ? std::string(answer.ip) : name)
            << "round " << round;
    }
    // About half the rounds are 184 bytes and two thirds of those are signed, so roughly a third
    // should pass, well above this floor.
    EXPECT_GT(accepted, 1000);  // the generator really produced answers
}
