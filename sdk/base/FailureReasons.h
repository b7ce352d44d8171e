// What a failure reported by the system, the resolver or the print spooler means for the
// caller: its VK_ERR_* code, the reason in words and, where one exists, a hint a technician
// can act on. The tables live in one place so every port says the same thing the same way.
#ifndef VK_IO_FAILUREREASONS_H
#define VK_IO_FAILUREREASONS_H

#include <string>

struct FailureMeaning {
    int code;
    std::string reason;  // "permission denied", "connection refused" ...
};

// The error numbers: errno values for OfErrno and FileCreate everywhere. The other calls take
// the platform's own codes: errno, getaddrinfo and CUPS codes on Linux; Win32 and Winsock
// codes (GetLastError, WSAGetLastError) on Windows.
namespace FailureReasons {

FailureMeaning OfErrno(int error);
// A failed socket call's error (errno on Linux, a Winsock code on Windows).
FailureMeaning OfSocketError(int error);
// Whether a file creation failed because its folder is missing (an errno value).
bool IsMissingFolder(int error);
#ifdef _WIN32
// A Win32 or Winsock error code.
FailureMeaning OfSystemError(unsigned long error);
#endif
// The platform's parts of the texts below: what a device open's error means, who may open a
// device (empty when nothing useful can be said), and whether a resolver error means the
// name does not exist.
FailureMeaning OfDeviceError(int error);
std::string DevicePermissionHint(const std::string& path);
bool IsUnknownName(int resolverError);
// A getaddrinfo result; savedErrno is errno right after it (for EAI_SYSTEM).
FailureMeaning OfResolver(int resolverError, int savedErrno);
// A CUPS status (ipp_status_t) with the library's own text for it (cupsLastErrorString).
FailureMeaning OfSpooler(int ippStatus, const char* spoolerText);

// "cannot open /dev/usb/lp0: permission denied (the device belongs to group lp; ...)";
// kind names the device for the busy case ("serial port /dev/ttyUSB0 is in use by another
// program"); listCall names the call that lists such devices, for the missing case.
FailureMeaning DeviceOpen(const char* kind, const std::string& path, int error,
                          const char* listCall);
// "cannot open /tmp/x as a USB printer: it is a regular file, not a device; use the file
// port (Port_OpenFile) for files"; what says what the path is ("a directory"), isFile
// whether it is an ordinary file (the file port takes those).
FailureMeaning NotADevice(const char* kind, const std::string& path, const char* what,
                          bool isFile, const char* listCall);
// "serial port /dev/ttyUSB0 hung up (Input/output error): the printer was switched off or
// unplugged, or closed the line; the port is closed". systemText is the system's word
// for the error, or empty.
FailureMeaning DeviceHungUp(const char* kind, const std::string& path,
                            const std::string& systemText);
// "the USB printer P cannot send anything back (it has no IN endpoint): ..." (the reads and
// queries of a printer without a way back).
FailureMeaning UsbCannotTalkBack(const std::string& path);
// "cannot create the file /tmp/x/out.bin: the folder /tmp/x does not exist".
FailureMeaning FileCreate(const std::string& path, int error);
// "cannot connect to 192.168.1.50:9100: connection refused (is the printer on ...?)".
FailureMeaning Connect(const std::string& host, unsigned short port, int error, unsigned timeoutMs);
// "cannot find the host 'printer.local': the name is unknown (...)".
FailureMeaning Resolve(const std::string& host, int resolverError, int savedErrno);
// "CUPS queue 'Receipt' does not exist (...)"; doing says what failed otherwise ("cannot
// start a job on").
FailureMeaning Spooler(const std::string& queue, const char* doing, int ippStatus,
                       const char* spoolerText);
// "cannot reach the print spooler (CUPS) at /run/cups/cups.sock: ... (is it running? ...)".
FailureMeaning SpoolerConnect(const std::string& server, int error);
// "write incomplete: the printer took 4096 of 102400 bytes within 11 s (...)".
FailureMeaning WriteIncomplete(const std::string& object, int taken, int length, unsigned timeoutMs,
                               const char* hint);

}  // namespace FailureReasons

#endif
