// The low-energy port on this platform: present with its whole operation table, but every
// connect fails and the options are accepted and ignored.
#ifndef VK_IO_VKBLEBASEIO_POSIX_H
#define VK_IO_VKBLEBASEIO_POSIX_H

#include "io/VKBleBaseIO.h"

class VKBleBaseIO_posix : public VKBleBaseIO {
public:
    bool Connect(const char* address) override;                              // false
    void SetOptions(int first, int second, int third, int fourth) override;  // ignored
};

#endif
