// The name the Linux suites know the TCP client port by; the port itself is written once
// (io/TcpClientPort.h).
#ifndef VK_IO_VKTCPCLIENTIO_POSIX_H
#define VK_IO_VKTCPCLIENTIO_POSIX_H

#include "io/TcpClientPort.h"

using VKTcpClientIO_posix = TcpClientPort;

#endif
