/*
 * Finds network printers by broadcasting a fixed query from each local IPv4 address, or once from
 * any address when none is listed. Each well-formed answer is reported through the caller's
 * callback. Search and SearchW take the local addresses from hosts_ and run one RunPass per
 * address. RunPass prepares port_ for broadcast, repeats the query whenever a receive times out,
 * and parses answers with ParseAnswer. It closes the port at the deadline, on stop or on a socket
 * failure. ListEntries gives an empty list, so results arrive only through the callbacks.
 */
#include "io/enum/VKNetPrinterEnumerator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/TextHelpers.h"
#include "io/VKUdpClientIO.h"
#include "base/WholeSecondDeadline.h"
#include "io/enum/VKHostIPEnumerator.h"

const unsigned char VKNetPrinterEnumerator::kQuery[kQueryLength] = {
    /*  0 */ 0x45, 0x50, 0x53, 0x4F, 0x4E, 0x51,  // signature, query form
    /*  6 */ 0x03, 0x00,
    /*  8 */ 0x00, 0x01,
    /* 10 */ 0x00, 0x00, 0x00, 0x00,
};

namespace {

// Answer layout: signature at 0 (the query's signature with its last letter in lower case),
// the printer's MAC address at 14, its zero-terminated name from 56 to the end.
constexpr unsigned char kAnswerSignature[] = {0x45, 0x50, 0x53, 0x4F, 0x4E, 0x71};
constexpr int kMacOffset = 14;
constexpr int kNameOffset = 56;
// The name runs to the end of the answer, so a name filling all kNameRoom bytes has no terminator
// and answer->name must hold kNameRoom + 1 characters.
constexpr int kNameRoom = VKNetPrinterEnumerator::kAnswerLength - kNameOffset;

// The lists are read into buffers at least this large, and larger when the machine has
// more addresses than fit, so no address is left out.
constexpr int kMinimumListBytes = 100;
// Counted in bytes, twice the narrow minimum because each UTF-16 unit takes two bytes.
constexpr int kMinimumListBytesW = 200;

// A null flag means the caller never stops the search. The acquire load lets another thread set
// the flag to end it between datagrams and between passes.
bool Stopped(const int* stop) { return stop && __atomic_load_n(stop, __ATOMIC_ACQUIRE) != 0; }

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
using NarrowText = std::unique_ptr<char, FreeDeleter>;
using WideText = std::unique_ptr<char16_t, FreeDeleter>;

}  // namespace

// Either pointer may be null: LocalAddresses then lists nothing, and RunPass returns at once.
VKNetPrinterEnumerator::VKNetPrinterEnumerator(VKHostIPEnumerator* hosts, VKUdpClientIO* port)
    : hosts_(hosts), port_(port) {}

std::vector<std::string> VKNetPrinterEnumerator::ListEntries() { return {}; }

bool VKNetPrinterEnumerator::ParseAnswer(const unsigned char* datagram, int length,
                                         std::uint32_t sender, NetPrinterAnswer* answer) {
    // Only datagrams of exactly kAnswerLength bytes are considered; shorter or longer ones are not
    // answers.
    if (!datagram || !answer || length != kAnswerLength) return false;
    if (std::memcmp(datagram, kAnswerSignature, sizeof kAnswerSignature) != 0) return false;
    const unsigned char* mac = datagram + kMacOffset;
    // The six bytes print as upper-case hex pairs joined by hyphens.
    std::snprintf(answer->mac, sizeof answer->mac, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0],
                  mac[1], mac[2], mac[3], mac[4], mac[5]);
    // Network order keeps the first octet first in memory.
    unsigned char octets[4];
    // Copying the bytes reads them in memory order, which for a network-order address is first
    // octet first on any host.
    std::memcpy(octets, &sender, sizeof octets);
    std::snprintf(answer->ip, sizeof answer->ip, "%d.%d.%d.%d", octets[0], octets[1],
                  octets[2], octets[3]);
    // A name filling the field has no terminator inside the datagram: it ends with it.
    const unsigned char* name = datagram + kNameOffset;
    // The search is limited to the name field, so it never reads past the datagram.
    const auto* end = static_cast<const unsigned char*>(std::memchr(name, 0, kNameRoom));
    const std::size_t nameLength = end ? static_cast<std::size_t>(end - name) : kNameRoom;
    if (nameLength == 0) {
        // An empty name falls back to the IP text; the whole ip array is copied, so name must be
        // at least as large.
        std::memcpy(answer->name, answer->ip, sizeof answer->ip);
    } else {
        std::memcpy(answer->name, name, nameLength);
        answer->name[nameLength] = '\0';
    }
    return true;
}

template <typename Report>
void VKNetPrinterEnumerator::RunPass(const char* localAddress, unsigned short localPort,
                                     const char* broadcastAddress, unsigned short port,
                                     int timeoutMs, const int* stop, Report&& report) {
    if (!port_) return;
    // The broadcast address is the remote, so Write goes out as a broadcast; a failed Prepare ends
    // the pass without reporting anything.
    if (!port_->Prepare(localAddress, localPort, broadcastAddress, port)) return;
    port_->SetReuseAddress(true);
    port_->SetBroadcast(true);
    port_->SetReceiveTimeout(kSocketTimeoutMs);
    port_->SetSendTimeout(kSocketTimeoutMs);
    // A negative time-out becomes 0.
    const WholeSecondDeadline deadline(static_cast<unsigned>(std::max(timeoutMs, 0)));
    bool failed = false;
    while (!failed && port_->IsOpen() && !Stopped(stop) && !deadline.Passed()) {
        if (!port_->IsOpen() || !port_->IsWritable()) break;
        // A short or failed write of the query ends the pass.
        if (port_->Write(kQuery, kQueryLength, kSocketTimeoutMs) != kQueryLength) break;
        while (port_->IsOpen() && !Stopped(stop) && !deadline.Passed()) {
            // The buffer is cleared for each datagram, so bytes from an earlier answer never
            // remain.
            unsigned char buffer[kReceiveBufferSize] = {};
            std::uint32_t sender = 0;
            unsigned short senderPort = 0;
            const int received = port_->RecvFrom(buffer, sizeof buffer, &sender, &senderPort);
            if (received == 0) break;  // a quiet second: ask again
            // A failing socket fails at once; asking again right away would flood the
            // network with broadcasts until the deadline.
            if (received < 0) {
                failed = true;
                break;
            }
            NetPrinterAnswer answer;
            // Datagrams that are not answers are dropped. A printer answering several queries in
            // one pass is reported each time, so callers drop duplicates themselves.
            if (ParseAnswer(buffer, received, sender, &answer)) report(answer);
        }
    }
    // Reached on every exit after a successful Prepare, so the port never stays open between
    // passes.
    port_->SafeClose();
}

void VKNetPrinterEnumerator::SearchFrom(const char* localAddress, unsigned short localPort,
                                        const char* broadcastAddress, unsigned short port,
                                        int timeoutMs, const int* stop,
                                        NetPrinterCallback callback, void* user) {
    RunPass(localAddress, localPort, broadcastAddress, port, timeoutMs, stop,
            [&](const NetPrinterAnswer& answer) {
                // The callback also gets the local address this pass sent from, null when no
                // address was listed.
                if (callback) callback(localAddress, answer.mac, answer.ip, answer.name, user);
            });
}

std::vector<std::string> VKNetPrinterEnumerator::LocalAddresses() {
    std::vector<std::string> addresses;
    if (!hosts_) return addresses;
    int required = 0;
    // The first call only learns the size the whole list needs.
    hosts_->Enumerate(nullptr, 0, &required);
    // Never below 100 bytes: for example, a required size of 40 still gives a 100-byte buffer.
    std::vector<char> list(static_cast<std::size_t>(std::max(required, kMinimumListBytes)), '\0');
    const int count = hosts_->Enumerate(list.data(), static_cast<int>(list.size()), nullptr);
    std::size_t at = 0;
    for (int i = 0; i < count && at < list.size(); ++i) {
        // Bounded by the rest of the buffer, so a missing terminator cannot run past it.
        const std::size_t length = strnlen(list.data() + at, list.size() - at);
        addresses.emplace_back(list.data() + at, length);
        if (length == 0) break;  // the list's end
        at += length + 1;
    }
    return addresses;
}

std::vector<std::u16string> VKNetPrinterEnumerator::LocalAddressesW() {
    std::vector<std::u16string> addresses;
    if (!hosts_) return addresses;
    int required = 0;
    hosts_->EnumerateW(nullptr, 0, &required);
    const int bytes = std::max(required, kMinimumListBytesW);
    std::vector<char16_t> list(static_cast<std::size_t>(bytes) / sizeof(char16_t), u'\0');
    const int count = hosts_->EnumerateW(list.data(), bytes, nullptr);
    std::size_t at = 0;
    for (int i = 0; i < count && at < list.size(); ++i) {
        std::size_t length = 0;
        while (at + length < list.size() && list[at + length] != u'\0') ++length;
        addresses.emplace_back(list.data() + at, length);
        if (length == 0) break;
        at += length + 1;
    }
    return addresses;
}

void VKNetPrinterEnumerator::Search(int timeoutMs, const int* stop, NetPrinterCallback callback,
                                    void* user) {
    const std::vector<std::string> addresses = LocalAddresses();
    // With no listed address, one pass runs from any local address.
    if (addresses.empty()) {
        SearchFrom(nullptr, 0, kBroadcastAddress, kDiscoveryPort, timeoutMs, stop, callback,
                   user);
        return;
    }
    for (const std::string& address : addresses) {
        // An empty entry ends the search, and the stop flag is checked again before each further
        // pass.
        if (address.empty() || Stopped(stop)) return;
        SearchFrom(address.c_str(), 0, kBroadcastAddress, kDiscoveryPort, timeoutMs, stop,
                   callback, user);
    }
}

void VKNetPrinterEnumerator::SearchW(int timeoutMs, const int* stop,
                                     NetPrinterCallbackW callback, void* user) {
    // The pass works on 8-bit texts; the caller sees the local address as it was listed.
    auto pass = [&](const char* localAddress, const char16_t* listedAddress) {
        RunPass(localAddress, 0, kBroadcastAddress, kDiscoveryPort, timeoutMs, stop,
                [&](const NetPrinterAnswer& answer) {
                    if (!callback) return;
                    // If any of the three texts fails to convert, that answer is not reported.
                    const WideText mac(WideFromNarrow(answer.mac));
                    const WideText ip(WideFromNarrow(answer.ip));
                    const WideText name(WideFromNarrow(answer.name));
                    if (mac && ip && name)
                        callback(listedAddress, mac.get(), ip.get(), name.get(), user);
                });
    };
    const std::vector<std::u16string> addresses = LocalAddressesW();
    if (addresses.empty()) {
        // Null local address for a pass from any address; the callback then receives a null listed
        // address.
        pass(nullptr, nullptr);
        return;
    }
    for (const std::u16string& address : addresses) {
        if (address.empty() || Stopped(stop)) return;
        // RunPass needs the 8-bit form, while the callback is given the UTF-16 text as listed.
        const NarrowText narrow(NarrowFromWideChar(address.c_str()));
        if (!narrow) continue;  // out of memory: this address is skipped
        pass(narrow.get(), address.c_str());
    }
}
