// The transports of the platform this library is built for, under one set of names, so the
// handle, the enumeration calls and discovery never name a platform. The choice is made at
// build time only.
#ifndef VK_IO_PLATFORMPORTS_H
#define VK_IO_PLATFORMPORTS_H

#ifdef _WIN32
#include "io/VKBleBaseIO_win.h"
#include "io/VKBtSppBaseIO_win.h"
#include "io/VKBtSppServerSocket_win.h"
#include "io/VKComIO_win.h"
#include "io/VKLptIO_win.h"
#include "io/VKPrnIO_win.h"
#include "io/VKTcpClientIO_win.h"
#include "io/VKUdpClientIO_win.h"
#include "io/VKUsbBaseOnVidPidIO_win.h"
#include "io/VKUsbIO_win.h"
#include "io/enum/VKComIOEnumerator_win.h"
#include "io/enum/VKHostIPEnumerator_win.h"
#include "io/enum/VKLptIOEnumerator_win.h"
#include "io/enum/VKPrnIOEnumerator_win.h"
#include "io/enum/VKUsbIOEnumerator_win.h"
#include "io/enum/VKUsbVidPidEnumerator_win.h"
#define VK_PLATFORM_CLASS(name) name##_win
#else
#include "io/VKBleBaseIO_posix.h"
#include "io/VKBtSppBaseIO_posix.h"
#include "io/VKBtSppServerSocket_posix.h"
#include "io/VKComIO_posix.h"
#include "io/VKLptIO_posix.h"
#include "io/VKPrnIO_posix.h"
#include "io/VKTcpClientIO_posix.h"
#include "io/VKUdpClientIO_posix.h"
#include "io/VKUsbBaseOnVidPidIO_posix.h"
#include "io/VKUsbIO_posix.h"
#include "io/enum/VKComIOEnumerator_posix.h"
#include "io/enum/VKHostIPEnumerator_posix.h"
#include "io/enum/VKLptIOEnumerator_posix.h"
#include "io/enum/VKPrnIOEnumerator_posix.h"
#include "io/enum/VKUsbIOEnumerator_posix.h"
#include "io/enum/VKUsbVidPidEnumerator_posix.h"
#define VK_PLATFORM_CLASS(name) name##_posix
#endif

using PlatformComIO = VK_PLATFORM_CLASS(VKComIO);
using PlatformUsbIO = VK_PLATFORM_CLASS(VKUsbIO);
using PlatformLptIO = VK_PLATFORM_CLASS(VKLptIO);
using PlatformPrnIO = VK_PLATFORM_CLASS(VKPrnIO);
using PlatformTcpClientIO = VK_PLATFORM_CLASS(VKTcpClientIO);
using PlatformUdpClientIO = VK_PLATFORM_CLASS(VKUdpClientIO);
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
