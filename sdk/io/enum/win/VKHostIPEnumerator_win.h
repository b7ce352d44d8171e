// Local IPv4 addresses from GetAdaptersAddresses: the unicast addresses of adapters that are
// up, in adapter order, as dotted text. Loopback, tunnel and point-to-point adapters cannot
// broadcast and are never listed (as on Linux, where such interfaces lack the broadcast
// flag). GetAdaptersAddresses rather than gethostname + gethostbyname: the name lookup also
// returns addresses of adapters that are down, and may wait for a name server.
#ifndef VK_IO_ENUM_VKHOSTIPENUMERATOR_WIN_H
#define VK_IO_ENUM_VKHOSTIPENUMERATOR_WIN_H

#include <string>
#include <vector>

#include "io/enum/VKHostIPEnumerator.h"

struct _IP_ADAPTER_ADDRESSES_LH;

class VKHostIPEnumerator_win : public VKHostIPEnumerator {
public:
    VKHostIPEnumerator_win() = default;

    // The addresses an adapter list yields under the rule above. May throw std::bad_alloc.
    static std::vector<std::string> BroadcastCapableAddresses(
        const _IP_ADAPTER_ADDRESSES_LH* adapters);

protected:
    std::vector<std::string> ListEntries() override;
};

#endif
