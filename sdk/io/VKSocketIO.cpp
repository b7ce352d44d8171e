/*
 * Default socket-option bodies that fail until a platform override replaces them. BindA and BindW
 * both funnel into the virtual Bind, so a platform subclass that overrides Bind alone serves all
 * three.
 */
#include "io/VKSocketIO.h"

#include <cstdlib>

#include "base/TextHelpers.h"

bool VKSocketIO::Bind(const char*, unsigned short) { return false; }
bool VKSocketIO::BindA(const char* address, unsigned short port) { return Bind(address, port); }

bool VKSocketIO::BindW(const char16_t* address, unsigned short port) {
    // A null wide address is passed to Bind as null, which means any address, rather than failing
    // the call.
    if (!address) return Bind(nullptr, port);
    char* narrow = NarrowFromWideChar(address);
    // When the text cannot be converted, the bind fails without Bind being called.
    if (!narrow) return false;
    bool bound = Bind(narrow, port);
    std::free(narrow);
    return bound;
}

bool VKSocketIO::SetLinger(bool, int) { return false; }
bool VKSocketIO::SetReuseAddress(bool) { return false; }
bool VKSocketIO::SetSendBufferSize(int) { return false; }
bool VKSocketIO::SetReceiveBufferSize(int) { return false; }
bool VKSocketIO::SetReceiveTimeout(unsigned) { return false; }
bool VKSocketIO::SetSendTimeout(unsigned) { return false; }
