// The Bluetooth and low-energy ports: their whole operation tables exist, and every connect,
// listen and accept fails without touching anything.
#include <gtest/gtest.h>

#include <functional>

#include "io/PlatformPorts.h"

TEST(BluetoothPorts, EveryConnectListenAndAcceptFails) {
    PlatformBtSppBaseIO spp;
    PlatformBtSppServerSocket listener;
    PlatformBleBaseIO ble;
    // Sentinel text that a failed AcceptFrom must leave as it is; it is checked after the loop.
    char peer[VKBtSppBaseIO::kPeerAddressLength] = "untouched";
    char16_t widePeer[VKBtSppBaseIO::kPeerAddressLength];
    // Each unit is set to '?' so the check after the loop shows that a failed AcceptFromW wrote
    // zeros into every unit.
    for (char16_t& unit : widePeer) unit = u'?';
    struct Row {
        const char* name;
        std::function<bool()> attempt;
    };
    // Each row is one call, and rows 9, 17 and 18 pass null to show that a missing listener or
    // address also just returns false.
    const Row rows[] = {
        /* 0 */ {"spp Open", [&] { return spp.Open("00:11:22:33:44:55"); }},
        /* 1 */ {"spp OpenA", [&] { return spp.OpenA("00:11:22:33:44:55"); }},
        /* 2 */ {"spp OpenW", [&] { return spp.OpenW(u"00:11:22:33:44:55"); }},
        /* 3 */ {"spp Connect", [&] { return spp.Connect("00:11:22:33:44:55", VKBtSppBaseIO::kSerialPortProfileUuid); }},
        /* 4 */ {"spp ConnectA", [&] { return spp.ConnectA("00:11:22:33:44:55", "x"); }},
        /* 5 */ {"spp ConnectW", [&] { return spp.ConnectW(u"00:11:22:33:44:55", u"x"); }},
        /* 6 */ {"spp AcceptFrom", [&] { return spp.AcceptFrom(&listener, 100, peer); }},
        /* 7 */ {"spp AcceptFromA", [&] { return spp.AcceptFromA(&listener, 100, nullptr); }},
        /* 8 */ {"spp AcceptFromW", [&] { return spp.AcceptFromW(&listener, 100, widePeer); }},
        /* 9 */ {"spp AcceptFrom no listener", [&] { return spp.AcceptFrom(nullptr, 100, peer); }},
        /* 10 */ {"listen spp", [&] { return listener.ListenSpp(); }},
        /* 11 */ {"listen", [&] { return listener.Listen("x"); }},
        /* 12 */ {"listenA", [&] { return listener.ListenA("x"); }},
        /* 13 */ {"listenW", [&] { return listener.ListenW(u"x"); }},
        /* 14 */ {"accept", [&] { return listener.Accept(100, &spp, peer); }},
        /* 15 */ {"ble Open", [&] { return ble.Open("00:11:22:33:44:55"); }},
        /* 16 */ {"ble Connect", [&] { return ble.Connect("00:11:22:33:44:55"); }},
        /* 17 */ {"spp Open null", [&] { return spp.Open(nullptr); }},
        /* 18 */ {"ble Open null", [&] { return ble.Open(nullptr); }},
    };
    // Both ports must still report closed after every row, so no attempt can leave a half-open
    // connection for the next row.
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        EXPECT_FALSE(rows[i].attempt()) << "row " << i << " (" << rows[i].name << ")";
        EXPECT_FALSE(spp.IsOpen()) << "row " << i;
        EXPECT_FALSE(ble.IsOpen()) << "row " << i;
    }
    EXPECT_STREQ(peer, "untouched") << "a failed accept leaves the caller's buffer alone";
    for (char16_t unit : widePeer) EXPECT_EQ(unit, u'\0') << "the wide form widens its empty buffer";
    // Called on a port that never opened, and nothing checks its effect.
    ble.SetOptions(1, 160, 3000, 1);  // accepted and ignored
    listener.Close();
    unsigned char byte = 0;
    // Ports that never opened return -1 for reads and writes, not 0, and they keep a reason that
    // LastError hands out.
    EXPECT_EQ(spp.Read(&byte, 1, 0), -1);
    EXPECT_EQ(ble.Write(&byte, 1, 0), -1);
    EXPECT_FALSE(spp.LastError().empty());
}
