// The name the Linux suites know the UDP port by; the port itself is written once
// (io/UdpClientPort.h).
#ifndef VK_IO_VKUDPCLIENTIO_POSIX_H
#define VK_IO_VKUDPCLIENTIO_POSIX_H

#include "io/UdpClientPort.h"

using VKUdpClientIO_posix = UdpClientPort;

#endif
