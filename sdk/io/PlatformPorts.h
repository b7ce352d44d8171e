// The transports of the platform this library is built for, under one set of names, so the
// handle, the enumeration calls and discovery never name a platform. The choice is made at
// build time only.
#ifndef VK_IO_PLATFORMPORTS_H
#define VK_IO_PLATFORMPORTS_H

#include "io/TcpClientPort.h"
#include "io/UdpClientPort.h"

#ifdef _WIN32
#include "io/win/VKBleBaseIO_win.h"
#include "io/win/VKBtSppBaseIO_win.h"
#include "io/win/VKBtSppServerSocket_win.h"
#include "io/win/VKComIO_win.h"
#include "io/win/VKLptIO_win.h"
#include "io/win/VKPrnIO_win.h"
#include "io/win/VKUsbBaseOnVidPidIO_win.h"
#include "io/win/VKUsbIO_win.h"
#include "io/enum/win/VKComIOEnumerator_win.h"
#include "io/enum/win/VKHostIPEnumerator_win.h"
#include "io/enum/win/VKLptIOEnumerator_win.h"
#include "io/enum/win/VKPrnIOEnumerator_win.h"
#include "io/enum/win/VKUsbIOEnumerator_win.h"
#include "io/enum/win/VKUsbVidPidEnumerator_win.h"
// Token pasting picks the class by suffix: VK_PLATFORM_CLASS(VKComIO) becomes VKComIO_win here, so
// each alias below names the Windows class from the headers just included. The macro is undefined
// after the aliases, so files that include this one never see it.
#define VK_PLATFORM_CLASS(name) name##_win
#else
#include "io/posix/VKBleBaseIO_posix.h"
#include "io/posix/VKBtSppBaseIO_posix.h"
#include "io/posix/VKBtSppServerSocket_posix.h"
#include "io/posix/VKComIO_posix.h"
#include "io/posix/VKLptIO_posix.h"
#include "io/posix/VKPrnIO_posix.h"
#include "io/posix/VKUsbBaseOnVidPidIO_posix.h"
#include "io/posix/VKUsbIO_posix.h"
#include "io/enum/posix/VKComIOEnumerator_posix.h"
#include "io/enum/posix/VKHostIPEnumerator_posix.h"
#include "io/enum/posix/VKLptIOEnumerator_posix.h"
#include "io/enum/posix/VKPrnIOEnumerator_posix.h"
#include "io/enum/posix/VKUsbIOEnumerator_posix.h"
#include "io/enum/posix/VKUsbVidPidEnumerator_posix.h"
// Every build without _WIN32 takes this branch, so VKComIO becomes VKComIO_posix. Each posix
// header must declare its class under exactly that name, or the matching alias below fails to
// compile; the same holds for the _win names above. Only the two socket ports bypass the macro and
// name one class on both branches.
#define VK_PLATFORM_CLASS(name) name##_posix
#endif

using PlatformComIO = VK_PLATFORM_CLASS(VKComIO);
using PlatformUsbIO = VK_PLATFORM_CLASS(VKUsbIO);
using PlatformLptIO = VK_PLATFORM_CLASS(VKLptIO);
using PlatformPrnIO = VK_PLATFORM_CLASS(VKPrnIO);
// The socket ports are the same classes on every system (over OsSocket).
using PlatformTcpClientIO = TcpClientPort;
using PlatformUdpClientIO = UdpClientPort;
using PlatformUsbBaseOnVidPidIO = VK_PLATFORM_CLASS(VKUsbBaseOnVidPidIO);
using PlatformBtSppBaseIO = VK_PLATFORM_CLASS(VKBtSppBaseIO);
using PlatformBtSppServerSocket = VK_PLATFORM_CLASS(VKBtSppServerSocket);
using PlatformBleBaseIO = VK_PLATFORM_CLASS(VKBleBaseIO);

using PlatformComIOEnumerator = VK_PLATFORM_CLASS(VKComIOEnumerator);
using PlatformLptIOEnumerator = VK_PLATFORM_CLASS(VKLptIOEnumerator);
using PlatformPrnIOEnumerator = VK_PLATFORM_CLASS(VKPrnIOEnumerator);
using PlatformUsbIOEnumerator = VK_PLATFORM_CLASS(VKUsbIOEnumerator);
using PlatformUsbVidPidEnumerator = VK_PLATFORM_CLASS(VKUsbVidPidEnumerator);
using PlatformHostIPEnumerator = VK_PLATFORM_CLASS(VKHostIPEnumerator);

#undef VK_PLATFORM_CLASS

#endif
