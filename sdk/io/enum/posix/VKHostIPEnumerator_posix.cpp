/*
 * Lists the local IPv4 addresses that can send broadcasts: ListEntries takes the getifaddrs list,
 * BroadcastCapableAddresses filters and formats it, and the list is freed on every path.
 */
#include "io/enum/posix/VKHostIPEnumerator_posix.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

std::vector<std::string> VKHostIPEnumerator_posix::BroadcastCapableAddresses(
    const ifaddrs* interfaces) {
    std::vector<std::string> addresses;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        // Entries without an address and non-IPv4 entries are skipped; an interface with several
        // IPv4 addresses yields one text for each.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        const unsigned wanted = IFF_UP | IFF_BROADCAST;
        if ((entry->ifa_flags & wanted) != wanted) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (!inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) continue;
        addresses.emplace_back(text);
    }
    return addresses;
}

std::vector<std::string> VKHostIPEnumerator_posix::ListEntries() {
    ifaddrs* interfaces = nullptr;
    // A failing getifaddrs gives an empty list rather than an error.
    if (getifaddrs(&interfaces) != 0) return {};
    std::vector<std::string> addresses;
    try {
        addresses = BroadcastCapableAddresses(interfaces);
    } catch (...) {
        freeifaddrs(interfaces);
        throw;
    }
    freeifaddrs(interfaces);
    return addresses;
}
