// Local IPv4 addresses from getifaddrs: interfaces that are up and can broadcast, in
// interface order, as dotted text. Loopback has no broadcast flag and is never listed.
#ifndef VK_IO_ENUM_VKHOSTIPENUMERATOR_POSIX_H
#define VK_IO_ENUM_VKHOSTIPENUMERATOR_POSIX_H

#include <ifaddrs.h>

#include <string>
#include <vector>

#include "io/enum/VKHostIPEnumerator.h"

class VKHostIPEnumerator_posix : public VKHostIPEnumerator {
public:
    VKHostIPEnumerator_posix() = default;

    // The addresses a getifaddrs list yields under the rule above. May throw std::bad_alloc.
    static std::vector<std::string> BroadcastCapableAddresses(const ifaddrs* interfaces);

protected:
    std::vector<std::string> ListEntries() override;
};

#endif
