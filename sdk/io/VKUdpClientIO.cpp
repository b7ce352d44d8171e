/*
 * Maps the convenience forms of opening a UDP port onto the four-argument Open and Prepare. The
 * one-text Open sends to the given remote on kDefaultRemotePort with no local bind. The A forms
 * pass straight through, and the W forms first narrow their UTF-16 texts through WithNarrowTexts.
 * The four-argument members and the datagram calls are virtual, and here they report failure
 * (false or -1) unless a derived class overrides them.
 */
#include "io/VKUdpClientIO.h"

#include <cstdlib>

#include "base/TextHelpers.h"

bool VKUdpClientIO::Open(const char* remoteAddress) {
    // A null local address and port 0 ask for no bind. The call is virtual, so an override of the
    // four-argument Open receives it.
    return Open(nullptr, 0, remoteAddress, kDefaultRemotePort);
}

bool VKUdpClientIO::OpenA(const char* localAddress, unsigned short localPort,
                          const char* remoteAddress, unsigned short remotePort) {
    return Open(localAddress, localPort, remoteAddress, remotePort);
}

template <typename Narrow>
bool VKUdpClientIO::WithNarrowTexts(const char16_t* localAddress, const char16_t* remoteAddress,
                                    Narrow&& open) {
    // A null input stays null and is passed on as "no address". Only a non-null text whose
    // conversion returns null counts as a failure.
    char* local = localAddress ? NarrowFromWideChar(localAddress) : nullptr;
    char* remote = remoteAddress ? NarrowFromWideChar(remoteAddress) : nullptr;
    bool done = false;
    // The open is skipped, and false returned, when a given text failed to convert, so a
    // conversion failure is never taken for an absent address.
    if ((local || !localAddress) && (remote || !remoteAddress)) done = open(local, remote);
    // Both texts are freed after open returns, whether it ran or not; freeing null does nothing,
    // and open must not keep the pointers.
    std::free(local);
    std::free(remote);
    return done;
}

bool VKUdpClientIO::OpenW(const char16_t* localAddress, unsigned short localPort,
                          const char16_t* remoteAddress, unsigned short remotePort) {
    // The lambda runs before WithNarrowTexts returns, so capturing the ports by reference is
    // enough.
    return WithNarrowTexts(localAddress, remoteAddress, [&](const char* local, const char* remote) {
        return Open(local, localPort, remote, remotePort);
    });
}

bool VKUdpClientIO::PrepareA(const char* localAddress, unsigned short localPort,
                             const char* remoteAddress, unsigned short remotePort) {
    return Prepare(localAddress, localPort, remoteAddress, remotePort);
}

bool VKUdpClientIO::PrepareW(const char16_t* localAddress, unsigned short localPort,
                             const char16_t* remoteAddress, unsigned short remotePort) {
    return WithNarrowTexts(localAddress, remoteAddress, [&](const char* local, const char* remote) {
        return Prepare(local, localPort, remote, remotePort);
    });
}

bool VKUdpClientIO::Open(const char*, unsigned short, const char*, unsigned short) { return false; }
bool VKUdpClientIO::Prepare(const char*, unsigned short, const char*, unsigned short) {
    return false;
}
int VKUdpClientIO::SendTo(const unsigned char*, int, std::uint32_t, unsigned short) { return -1; }
int VKUdpClientIO::RecvFrom(unsigned char*, int, std::uint32_t*, unsigned short*) { return -1; }
bool VKUdpClientIO::SetBroadcast(bool) { return false; }
