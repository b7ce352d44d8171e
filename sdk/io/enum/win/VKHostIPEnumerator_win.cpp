#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include "io/enum/win/VKHostIPEnumerator_win.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Adapters that have no broadcast: loopback, tunnels and point-to-point links.
bool CanBroadcast(DWORD type) {
    return type != IF_TYPE_SOFTWARE_LOOPBACK && type != IF_TYPE_TUNNEL && type != IF_TYPE_PPP;
}

}  // namespace

std::vector<std::string> VKHostIPEnumerator_win::BroadcastCapableAddresses(
    const _IP_ADAPTER_ADDRESSES_LH* adapters) {
    std::vector<std::string> addresses;
    for (const IP_ADAPTER_ADDRESSES_LH* adapter = adapters; adapter; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || !CanBroadcast(adapter->IfType)) continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS_LH* unicast = adapter->FirstUnicastAddress; unicast;
             unicast = unicast->Next) {
            const SOCKADDR* address = unicast->Address.lpSockaddr;
            if (!address || address->sa_family != AF_INET) continue;
            unsigned char octets[4];
            std::memcpy(octets, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr,
                        sizeof octets);
            if (octets[0] == 127) continue;  // a loopback address on some other adapter type
            char text[16];
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", octets[0], octets[1], octets[2],
                          octets[3]);
            addresses.emplace_back(text);
        }
    }
    return addresses;
}

std::vector<std::string> VKHostIPEnumerator_win::ListEntries() {
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The size asked for is a first guess; an adapter that appears meanwhile makes the list
    // longer, so ask again a few times with the size the system reports.
    ULONG size = 16 * 1024;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Whole 8-byte units keep the adapter records aligned.
        std::vector<std::uint64_t> block((size + sizeof(std::uint64_t) - 1) /
                                         sizeof(std::uint64_t));
        size = static_cast<ULONG>(block.size() * sizeof(std::uint64_t));
        auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES_LH*>(block.data());
        const ULONG result = ::GetAdaptersAddresses(
            AF_INET, flags, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(adapters), &size);
        if (result == NO_ERROR) return BroadcastCapableAddresses(adapters);
        if (result != ERROR_BUFFER_OVERFLOW) break;
    }
    return {};
}
