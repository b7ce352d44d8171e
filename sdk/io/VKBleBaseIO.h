// Platform-neutral Bluetooth low-energy port. Every connect fails until a platform half
// connects.
#ifndef VK_IO_VKBLEBASEIO_H
#define VK_IO_VKBLEBASEIO_H

#include "io/VKThreadIO.h"

class VKBleBaseIO : public virtual VKThreadIO {
public:
    bool Open(const char* address) override;  // Connect

    virtual bool Connect(const char* address);
    // Four link options (the window passes 1, 160, 3000, 1); accepted and not used here.
    virtual void SetOptions(int first, int second, int third, int fourth);
};

#endif
