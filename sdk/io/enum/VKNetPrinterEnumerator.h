// Finds network printers: broadcasts a query datagram to UDP port 3289 from each local IPv4
// address in turn and reports every valid answer at once through a callback, on the calling
// thread. Lists nothing as an enumerator (the required size is 0).
//
// A pass from one address lasts the time-out in whole seconds (the port layer's deadline)
// plus up to one receive time-out; the query goes out again after every quiet second, so a
// printer is reported once per query it answers. The caller's stop flag is read (atomically)
// before every send and every receive; it is the only thing shared with other threads.
#ifndef VK_IO_ENUM_VKNETPRINTERENUMERATOR_H
#define VK_IO_ENUM_VKNETPRINTERENUMERATOR_H

#include <cstdint>
#include <string>
#include <vector>

#include "vkprinter.h"
#include "io/enum/VKEnumerator.h"

class VKHostIPEnumerator;
class VKUdpClientIO;

// The texts of one accepted answer, zero-terminated.
struct NetPrinterAnswer {
    char mac[18];    // "00-1B-A9-0C-FF-7E"
    char ip[16];     // sender address, "10.0.0.7"
    char name[129];  // the printer's name, or the IP text when it gives none
};

class VKNetPrinterEnumerator : public VKEnumerator {
public:
    static constexpr unsigned short kDiscoveryPort = 3289;
    static constexpr const char* kBroadcastAddress = "255.255.255.255";
    static constexpr int kQueryLength = 14;
    static constexpr int kAnswerLength = 184;
    static constexpr int kReceiveBufferSize = 200;
    static constexpr unsigned kSocketTimeoutMs = 1000;

    // The 14 query bytes (for tests and responders).
    static const unsigned char kQuery[kQueryLength];

    // Neither object is owned. hosts may be null (one pass without a local address); port is
    // prepared afresh for every pass and closed after it.
    VKNetPrinterEnumerator(VKHostIPEnumerator* hosts, VKUdpClientIO* port);

    // The search over every local address (8-bit and UTF-16 reports). A negative time-out
    // counts as 0: one query still goes out. stop and callback may be null. Blocks.
    void Search(int timeoutMs, const int* stop, NetPrinterCallback callback, void* user);
    void SearchW(int timeoutMs, const int* stop, NetPrinterCallbackW callback, void* user);

    // One pass from localAddress (null or empty: any) to the broadcast address and port.
    // Ends quietly when the port cannot be prepared or the query cannot be sent. Blocks.
    void SearchFrom(const char* localAddress, unsigned short localPort,
                    const char* broadcastAddress, unsigned short port, int timeoutMs,
                    const int* stop, NetPrinterCallback callback, void* user);

    // Accepts a datagram of exactly kAnswerLength bytes with the answer signature and fills
    // the texts; sender is the IPv4 address in network order. Reads no byte past `length`.
    static bool ParseAnswer(const unsigned char* datagram, int length, std::uint32_t sender,
                            NetPrinterAnswer* answer);

protected:
    std::vector<std::string> ListEntries() override;

private:
    template <typename Report>
    void RunPass(const char* localAddress, unsigned short localPort,
                 const char* broadcastAddress, unsigned short port, int timeoutMs,
                 const int* stop, Report&& report);

    std::vector<std::string> LocalAddresses();
    std::vector<std::u16string> LocalAddressesW();

    VKHostIPEnumerator* hosts_;
    VKUdpClientIO* port_;
};

#endif
