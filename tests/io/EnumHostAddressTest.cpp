// Local IPv4 addresses: the interface filter on a getifaddrs-shaped list, and the real call
// inside a private network namespace with interfaces made by the test.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/enum/posix/VKHostIPEnumerator_posix.h"

namespace {

using Names = std::vector<std::string>;

// One getifaddrs record with its address storage; linked in the order given.
struct InterfaceRecord {
    const char* name;
    unsigned flags;
    int family;  // AF_INET, AF_INET6, AF_PACKET or -1 for no address
    const char* address;
};

// Builds a getifaddrs-shaped chain that needs no freeifaddrs: entry i links to entry i + 1 and,
// when it has an address, points at addresses_[i]. Both vectors are sized once in the constructor
// and never resized, so these inner pointers stay valid for the object's lifetime.
class InterfaceList {
public:
    explicit InterfaceList(const std::vector<InterfaceRecord>& records)
        : entries_(records.size()), addresses_(records.size()) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            ifaddrs& entry = entries_[i];
            // The name is stored as the record's own pointer, not copied, so each record's name
            // must outlive the list; the string literals in the tests do.
            entry.ifa_name = const_cast<char*>(records[i].name);
            entry.ifa_flags = records[i].flags;
            entry.ifa_next = i + 1 < records.size() ? &entries_[i + 1] : nullptr;
            sockaddr_storage& storage = addresses_[i];
            storage.ss_family = static_cast<sa_family_t>(records[i].family);
            if (records[i].family == AF_INET) {
                // Only AF_INET and AF_INET6 records parse their text; an AF_PACKET record, whose
                // text is null, keeps the zeroed storage the vector value-initialized, with only
                // its family set.
                inet_pton(AF_INET, records[i].address,
                          &reinterpret_cast<sockaddr_in&>(storage).sin_addr);
            } else if (records[i].family == AF_INET6) {
                inet_pton(AF_INET6, records[i].address,
                          &reinterpret_cast<sockaddr_in6&>(storage).sin6_addr);
            }
            // A negative family wraps in the cast above, but such a record gets a null ifa_addr
            // here, as an interface without an address would.
            entry.ifa_addr =
                records[i].family < 0 ? nullptr : reinterpret_cast<sockaddr*>(&storage);
        }
    }
    const ifaddrs* head() const { return entries_.empty() ? nullptr : entries_.data(); }

private:
    std::vector<ifaddrs> entries_;
    std::vector<sockaddr_storage> addresses_;
};

// Passes no required-size pointer and walks count NUL-terminated entries, stepping by each entry's
// length plus one; the step runs only after an entry is added, so a count of 0 never touches
// names.back().
Names NarrowList(VKEnumerator& enumerator) {
    std::vector<char> buffer(1024, '\x7F');
    const int count =
        enumerator.Enumerate(buffer.data(), static_cast<int>(buffer.size()), nullptr);
    Names names;
    for (std::size_t at = 0; static_cast<int>(names.size()) < count;
         at += names.back().size() + 1)
        names.emplace_back(buffer.data() + at);
    return names;
}

}  // namespace

// Only records 2, 7 and 8 are listed: lo and ppp0 lack IFF_BROADCAST, eth1 lacks IFF_UP, and the
// AF_PACKET, AF_INET6 and address-less records carry no IPv4 address. eth2 is listed without
// IFF_RUNNING, and results follow chain order.
TEST(EnumHostAddresses, InterfacesThatAreUpAndCanBroadcastInListOrder) {
    const unsigned upBroadcast = IFF_UP | IFF_BROADCAST | IFF_RUNNING | IFF_MULTICAST;
    const InterfaceList list({
        /* 0 */ {"lo", IFF_UP | IFF_LOOPBACK | IFF_RUNNING, AF_INET, "127.0.0.1"},
        /* 1 */ {"eth0", upBroadcast, AF_PACKET, nullptr},
        /* 2 */ {"eth0", upBroadcast, AF_INET, "192.168.1.5"},
        /* 3 */ {"eth0", upBroadcast, AF_INET6, "fe80::1"},
        /* 4 */ {"eth1", IFF_BROADCAST | IFF_MULTICAST, AF_INET, "10.1.1.1"},  // down
        /* 5 */ {"ppp0", IFF_UP | IFF_POINTOPOINT | IFF_RUNNING, AF_INET, "10.64.0.2"},
        /* 6 */ {"wlan0", upBroadcast, -1, nullptr},  // no address
        /* 7 */ {"eth0", upBroadcast, AF_INET, "10.0.0.7"},  // a second address
        /* 8 */ {"eth2", IFF_UP | IFF_BROADCAST, AF_INET, "172.16.0.9"},  // not running yet
    });
    EXPECT_EQ(VKHostIPEnumerator_posix::BroadcastCapableAddresses(list.head()),
              (Names{"192.168.1.5", "10.0.0.7", "172.16.0.9"}));
    EXPECT_TRUE(VKHostIPEnumerator_posix::BroadcastCapableAddresses(nullptr).empty());
}

// In a fresh network namespace: loopback up, a veth end up with two addresses, its peer down
// with one. Only the up end's addresses are listed, in the order they were added.
TEST(EnumHostAddresses, RealInterfacesInAPrivateNamespace) {
    // The child configures interfaces with ip, so the test is skipped rather than failed without
    // it.
    if (access("/usr/sbin/ip", X_OK) != 0 && access("/sbin/ip", X_OK) != 0)
        GTEST_SKIP() << "the ip tool is not installed";
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        // The child gets its own network namespace, so the interfaces made below never touch the
        // host. Exit codes 77 and 78 become skips in the parent; any other nonzero code fails the
        // test.
        if (unshare(CLONE_NEWNET) != 0) _exit(77);
        const int setUp = std::system(
            "ip link set lo up && ip link add vkenum0 type veth peer name vkenum1 &&"
            " ip addr add 10.9.8.7/24 dev vkenum0 && ip addr add 172.16.5.1/16 dev vkenum0 &&"
            " ip addr add 10.1.2.3/24 dev vkenum1 && ip link set vkenum0 up");
        if (setUp != 0) _exit(78);
        VKHostIPEnumerator_posix enumerator;
        std::string joined;
        for (const std::string& name : NarrowList(enumerator)) joined += name + " ";
        if (write(report[1], joined.data(), joined.size()) < 0) _exit(79);
        // _exit skips atexit handlers and static destructors, so the forked copy does not run the
        // parent's teardown or flush its duplicated stdio buffers.
        _exit(0);
    }
    // Closing the parent's copy of the write end lets read see end-of-file once the child exits.
    close(report[1]);
    std::string listed;
    char chunk[256];
    ssize_t got;
    while ((got = read(report[0], chunk, sizeof chunk)) > 0) listed.append(chunk, got);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no permission for a network namespace";
    if (WEXITSTATUS(status) == 78) GTEST_SKIP() << "veth interfaces are not available";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(listed, "10.9.8.7 172.16.5.1 ");
}

// Runs against the host's real interfaces, so only the form of each entry is checked; an empty
// list passes.
TEST(EnumHostAddresses, HostListExcludesLoopbackAndIsDottedText) {
    VKHostIPEnumerator_posix enumerator;
    for (const std::string& name : NarrowList(enumerator)) {
        in_addr parsed{};
        EXPECT_EQ(inet_pton(AF_INET, name.c_str(), &parsed), 1) << name;
        // rfind at position 0 matches only at the start, so this tests for a "127." prefix.
        EXPECT_NE(name.rfind("127.", 0), 0u) << name;
    }
}
