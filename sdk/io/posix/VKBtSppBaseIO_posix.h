// The serial-profile port on this platform: present with its whole operation table, but no
// Bluetooth stack is used, so every connect and accept fails and the port never opens.
#ifndef VK_IO_VKBTSPPBASEIO_POSIX_H
#define VK_IO_VKBTSPPBASEIO_POSIX_H

#include <string>

#include "io/VKBtSppBaseIO.h"

class VKBtSppBaseIO_posix : public VKBtSppBaseIO {
public:
    bool Connect(const char* address, const char* serviceUuid) override;  // false
    std::string LastError() const;
};

#endif
