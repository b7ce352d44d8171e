/*
 * vkprinter.h - the flat C call interface of the printer SDK.
 *
 * Every function works on an opaque PrinterHandle that one of the Port_Open* calls creates.
 * A handle stays valid until Port_Close; after that every call with the stale pointer returns
 * its failure value (null, 0, -1 or nothing) and never dereferences it.
 *
 * Results: opens return a handle or null. Calls that report success return 1 or 0. Calls
 * that return a count or a status return it, or -1 for an invalid handle. Port operations
 * use -1 for a port that is not open or a transport failure, -2 for a command written only
 * in part, -3 for a failed read and -4 for no reply before the deadline.
 *
 * Texts: 8-bit texts are const char* and zero-terminated. UTF-16 texts are const char16_t*,
 * zero-terminated, in host byte order (never wchar_t, which is 32 bits on Linux).
 *
 * Threads: any call may come from any thread. A handle is kept alive for the duration of every
 * call that uses it, so Port_Close on one thread while another thread writes on the same
 * handle is safe: the port closes at once, the write returns or fails, and the handle is
 * freed when the last call releases it. Calls on one handle are not serialised against each
 * other; a caller that needs commands from two threads to stay in order must order them
 * itself. Callbacks run on the SDK's own threads (a port's reader thread, the thread that
 * closes the port) and must only hand the event on: they must not close or free the handle
 * they belong to.
 */
#ifndef VKPRINTER_H
#define VKPRINTER_H

#ifdef __cplusplus
#include <cstddef>
#else
#include <stddef.h>
#include <uchar.h>
#endif

#if defined(VKPRINTER_BUILDING)
#define VKPRINTER_API __attribute__((visibility("default")))
#else
#define VKPRINTER_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Opaque printer handle; created by the Port_Open* calls, given up by Port_Close. */
typedef struct PrinterHandle PrinterHandle;

/**
 * Called on the port's reader thread with bytes the printer sent.
 * @param bytes the received bytes (valid only during the call)
 * @param count number of bytes
 * @param user the user word given to Port_SetReceivedCallback
 * @return ignored
 */
typedef int (*ReceivedCallback)(const unsigned char* bytes, int count, void* user);

/** Called on the writing thread with the bytes a write handed to the port. */
typedef void (*WrittenCallback)(const unsigned char* bytes, int count, void* user);

/** Called once on the closing thread when the open port is closed. */
typedef void (*ClosedCallback)(void* user);

/** Reports one network printer found by discovery (all texts 8-bit). */
typedef void (*NetPrinterCallback)(const char* localIp, const char* mac, const char* ip,
                                   const char* name, void* user);

/** Reports one network printer found by discovery (all texts UTF-16). */
typedef void (*NetPrinterCallbackW)(const char16_t* localIp, const char16_t* mac,
                                    const char16_t* ip, const char16_t* name, void* user);

/* ---------------------------------------------------------------------------------------- */
/* Opening ports. Each returns a new handle, or null when the port cannot be opened or 100   */
/* handles are already open. No callback is installed by an open.                            */
/* ---------------------------------------------------------------------------------------- */

/**
 * Opens a serial port.
 * @param name in: device name; a name without a leading '/' is looked up under /dev/
 * @param baud in: baud rate; any rate the device accepts
 * @param dataBits in: data bits setting code
 * @param parity in: parity setting code
 * @param stopBits in: stop bits setting code
 * @param flow in: flow control setting code
 * @return a new handle, or null
 */
VKPRINTER_API PrinterHandle* Port_OpenCom(const char* name, int baud, int dataBits, int parity,
                                          int stopBits, int flow);

/**
 * Opens a TCP connection; the same as Port_OpenTcpFrom with no local address.
 * @param host in: host name or dotted IPv4 address
 * @param port in: TCP port (9100 for most printers)
 * @param timeoutMs in: connect time-out in milliseconds
 * @return a new handle, or null
 */
VKPRINTER_API PrinterHandle* Port_OpenTcp(const char* host, unsigned short port, int timeoutMs);

/**
 * Opens a TCP connection from a chosen local address and switches keep-alive on.
 * @param host in: host name or dotted IPv4 address
 * @param port in: TCP port
 * @param localIp in: local address to bind to, or null for any
 * @param timeoutMs in: connect time-out in milliseconds
 * @return a new handle, or null
 */
VKPRINTER_API PrinterHandle* Port_OpenTcpFrom(const char* host, unsigned short port,
                                              const char* localIp, int timeoutMs);

/** Opens a USB printer by its device path (a usblp device such as /dev/usb/lp0); null on failure. */
VKPRINTER_API PrinterHandle* Port_OpenUsb(const char* path);

/** Opens the first USB printer with the ids in text, "VID:0x%04X,PID:0x%04X"; null on failure. */
VKPRINTER_API PrinterHandle* Port_OpenUsbVidPid(const char* text);

/** Opens a parallel port (a name without a leading '/' is looked up under /dev/); null on failure. */
VKPRINTER_API PrinterHandle* Port_OpenLpt(const char* name);

/** Opens a print queue; every flush sends what was written as one raw job. Null on failure. */
VKPRINTER_API PrinterHandle* Port_OpenPrn(const char* queue);

/**
 * Opens a file port: creates or truncates the file; every write appends to it.
 * @param path in: file path (8-bit text in the user's encoding)
 * @return a new handle, or null when the file cannot be created
 */
VKPRINTER_API PrinterHandle* Port_OpenFile(const char* path);

/** Opens a Bluetooth serial-profile connection; not available on this platform, always null. */
VKPRINTER_API PrinterHandle* Port_OpenBtSpp(const char* address);

/**
 * Waits for a Bluetooth serial-profile connection; not available on this platform, always null.
 * @param timeoutMs in: how long to wait
 * @param peerAddress out: receives the peer's address text on success; may be null
 */
VKPRINTER_API PrinterHandle* Port_OpenBtSppServer(int timeoutMs, char* peerAddress);

/** Opens a Bluetooth low-energy connection; not available on this platform, always null. */
VKPRINTER_API PrinterHandle* Port_OpenBle(const char* address);

/* ---------------------------------------------------------------------------------------- */
/* Port-level calls                                                                          */
/* ---------------------------------------------------------------------------------------- */

/**
 * Closes the port (firing the closed callback once) and gives up the handle. The handle is
 * freed when the last call still using it returns. Null and stale handles are ignored; a
 * second close of the same handle does nothing.
 */
VKPRINTER_API void Port_Close(PrinterHandle* handle);

/** Ends the current document on a print queue; does nothing on other ports. */
VKPRINTER_API void Port_Flush(PrinterHandle* handle);

/**
 * Writes raw bytes in one write and calls the written callback with what was taken.
 * @param handle in: the port
 * @param bytes in: the bytes
 * @param length in: number of bytes; negative lengths are refused
 * @param timeoutMs in: write time-out in milliseconds
 * @return bytes written (fewer on time-out), -1 for a closed port, an invalid handle, a null
 *         pointer with a non-zero length or a negative length, another negative transport code
 */
VKPRINTER_API int Port_Write(PrinterHandle* handle, const void* bytes, int length, int timeoutMs);

/**
 * Installs the callback for received bytes (replacing any earlier one; null removes it).
 * @return 1, or 0 for an invalid handle
 */
VKPRINTER_API int Port_SetReceivedCallback(PrinterHandle* handle, ReceivedCallback callback,
                                           void* user);

/**
 * Installs the callback that fires once when the port is closed, by Port_Close or because the
 * connection broke.
 * @return 1, or 0 for an invalid handle
 */
VKPRINTER_API int Port_SetClosedCallback(PrinterHandle* handle, ClosedCallback callback,
                                         void* user);

/** Passes four options to a Bluetooth low-energy port; does nothing on other ports. */
VKPRINTER_API void Port_SetBleOptions(PrinterHandle* handle, int a, int b, int c, int d);

#ifdef __cplusplus
}
#endif

#endif /* VKPRINTER_H */
