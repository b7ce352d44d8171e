/*
 * Translates Windows failures (Win32 and Winsock codes, C runtime errno values and spooler errors)
 * into a VK_ERR_* code with a short reason. OfSystemError searches one table and falls back to
 * VK_ERR_IO with FormatMessage's English text; socket, device, resolver and spooler errors all
 * pass through it. OfErrno keeps a separate small table for C runtime errno values. Spooler and
 * SpoolerConnect then rewrite the reason into a sentence naming the printer or server, with a hint
 * chosen by the code.
 */
#include "base/FailureReasons.h"

#include <winsock2.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "vkprinter.h"

namespace {

// unsigned long holds every Win32 and Winsock code; the errno table reuses the type and casts back
// to int to compare.
struct CodeRow {
    unsigned long error;
    int code;
    const char* reason;  // null: the system's own text
};

// The Win32 and Winsock errors a port meets in practice; anything else is an input/output
// error in the system's words. Opening a serial port that another program holds gives
// ERROR_ACCESS_DENIED, so that one says both.
const CodeRow kSystemRows[] = {
    {ERROR_FILE_NOT_FOUND, VK_ERR_NOT_FOUND, "it does not exist"},
    {ERROR_PATH_NOT_FOUND, VK_ERR_NOT_FOUND, "it does not exist"},
    {ERROR_BAD_UNIT, VK_ERR_NOT_FOUND, "no such device"},
    {ERROR_DEV_NOT_EXIST, VK_ERR_NOT_FOUND, "no such device"},
    {ERROR_DEVICE_NOT_CONNECTED, VK_ERR_NOT_FOUND, "the device is not connected"},
    {ERROR_ACCESS_DENIED, VK_ERR_PERMISSION_DENIED,
     "access denied (another program may be using it)"},
    {ERROR_SHARING_VIOLATION, VK_ERR_BUSY, "in use by another program"},
    {ERROR_BUSY, VK_ERR_BUSY, "in use by another program"},
    {ERROR_WRITE_PROTECT, VK_ERR_PERMISSION_DENIED, "the medium is write-protected"},
    {ERROR_NOT_ENOUGH_MEMORY, VK_ERR_OUT_OF_MEMORY, "out of memory"},
    {ERROR_OUTOFMEMORY, VK_ERR_OUT_OF_MEMORY, "out of memory"},
    {ERROR_TOO_MANY_OPEN_FILES, VK_ERR_IO, "too many open files in this program"},
    {ERROR_SEM_TIMEOUT, VK_ERR_TIMED_OUT, "timed out"},
    {WAIT_TIMEOUT, VK_ERR_TIMED_OUT, "timed out"},
    {ERROR_OPERATION_ABORTED, VK_ERR_CANCELLED, "cancelled"},
    {ERROR_INVALID_PRINTER_NAME, VK_ERR_QUEUE_UNKNOWN, "no such printer"},
    {ERROR_INVALID_DATATYPE, VK_ERR_QUEUE_NOT_ACCEPTING, "the printer does not take RAW documents"},
    {RPC_S_SERVER_UNAVAILABLE, VK_ERR_SPOOLER_NOT_RUNNING, "the print spooler does not answer"},
    {WSAECONNREFUSED, VK_ERR_CONNECTION_REFUSED, "connection refused"},
    {WSAETIMEDOUT, VK_ERR_TIMED_OUT, "timed out"},
    {WSAEHOSTUNREACH, VK_ERR_UNREACHABLE, "host unreachable"},
    {WSAEHOSTDOWN, VK_ERR_UNREACHABLE, "host is down"},
    {WSAENETUNREACH, VK_ERR_UNREACHABLE, "network unreachable"},
    {WSAENETDOWN, VK_ERR_UNREACHABLE, "network is down"},
    {WSAEADDRNOTAVAIL, VK_ERR_UNREACHABLE, "the local address is not on this computer"},
    {WSAECONNRESET, VK_ERR_CONNECTION_CLOSED, "connection reset by the printer"},
    {WSAECONNABORTED, VK_ERR_CONNECTION_CLOSED, "connection aborted"},
    {WSAESHUTDOWN, VK_ERR_CONNECTION_CLOSED, "connection closed by the printer"},
    {WSAENOBUFS, VK_ERR_OUT_OF_MEMORY, "out of buffer space"},
    {WSAEMFILE, VK_ERR_IO, "too many open sockets in this program"},
    {WSAEACCES, VK_ERR_PERMISSION_DENIED, "permission denied"},
    {WSANOTINITIALISED, VK_ERR_IO, "Winsock is not started"},
};

// errno values share numbers with unrelated Win32 codes, so they get a table of their own.
const CodeRow kErrnoRows[] = {
    {EACCES, VK_ERR_PERMISSION_DENIED, "permission denied"},
    {EPERM, VK_ERR_PERMISSION_DENIED, "permission denied"},
    {EROFS, VK_ERR_PERMISSION_DENIED, "the file system is read-only"},
    {ENOENT, VK_ERR_NOT_FOUND, "it does not exist"},
    {ENOTDIR, VK_ERR_NOT_FOUND, "a part of the path is not a folder"},
    {EBUSY, VK_ERR_BUSY, "in use by another program"},
    {ENOMEM, VK_ERR_OUT_OF_MEMORY, "out of memory"},
    {EMFILE, VK_ERR_IO, "too many open files in this program"},
    {ENFILE, VK_ERR_IO, "too many open files on this computer"},
};

// FormatMessage's text without its line ending, or "error N".
std::string SystemText(unsigned long error) {
    char buffer[256] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                       buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    // System messages end in a period and CR LF, e.g. "Access is denied.\r\n" becomes "Access is
    // denied", so the reason can sit inside a longer sentence.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.'))
        text.pop_back();
    // Example: a code 12345 with no message gives "error 12345".
    if (text.empty()) text = "error " + std::to_string(error);
    return text;
}

}  // namespace

namespace FailureReasons {

// Any errno not listed becomes VK_ERR_IO with strerror's text, copied into the result at once.
FailureMeaning OfErrno(int error) {
    for (const CodeRow& row : kErrnoRows)
        if (static_cast<int>(row.error) == error) return {row.code, row.reason};
    return {VK_ERR_IO, std::strerror(error)};
}

// A row's own reason wins over the system text; codes not in the table become VK_ERR_IO with
// FormatMessage's wording.
FailureMeaning OfSystemError(unsigned long error) {
    for (const CodeRow& row : kSystemRows)
        if (row.error == error) return {row.code, row.reason ? row.reason : SystemText(error)};
    return {VK_ERR_IO, SystemText(error)};
}

// Winsock codes share the table with Win32 codes, so the int is only widened.
FailureMeaning OfSocketError(int error) { return OfSystemError(static_cast<unsigned long>(error)); }

// Compares an errno value, not a Win32 code.
bool IsMissingFolder(int error) { return error == ENOENT; }

FailureMeaning OfDeviceError(int error) { return OfSystemError(static_cast<unsigned long>(error)); }

// Windows gives a device's access rights no group to join: the hint would only guess.
std::string DevicePermissionHint(const std::string& /*path*/) { return {}; }

// Only the Winsock "host not found" and "no data" answers count as an unknown name.
bool IsUnknownName(int resolverError) {
    return resolverError == WSAHOST_NOT_FOUND || resolverError == WSANO_DATA;
}

// savedErrno plays no part here: the cause is in resolverError itself, and codes not listed go
// through the general table, e.g. WSAENOBUFS gives out of buffer space.
FailureMeaning OfResolver(int resolverError, int /*savedErrno*/) {
    switch (resolverError) {
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA: return {VK_ERR_HOST_UNKNOWN, "the name is unknown"};
    case WSATRY_AGAIN:
        return {VK_ERR_HOST_UNKNOWN,
                "the name server did not answer (try again, or use the printer's IP address)"};
    case WSANO_RECOVERY: return {VK_ERR_HOST_UNKNOWN, "the name server failed"};
    default: return OfSystemError(static_cast<unsigned long>(resolverError));
    }
}

// A non-empty spooler text replaces the reason, but the code still comes from the Win32 error.
FailureMeaning OfSpooler(int error, const char* spoolerText) {
    FailureMeaning meaning = OfSystemError(static_cast<unsigned long>(error));
    if (spoolerText && *spoolerText) meaning.reason = spoolerText;
    return meaning;
}

FailureMeaning Spooler(const std::string& queue, const char* doing, int error,
                       const char* spoolerText) {
    FailureMeaning meaning = OfSpooler(error, spoolerText);
    const std::string named = "printer '" + queue + "'";
    // ERROR_FILE_NOT_FOUND and similar codes classify as VK_ERR_NOT_FOUND, which for a printer
    // means an unknown name, so both cases report VK_ERR_QUEUE_UNKNOWN with the listing hint and
    // without the system text.
    switch (meaning.code) {
    case VK_ERR_QUEUE_UNKNOWN:
    case VK_ERR_NOT_FOUND:
        meaning.code = VK_ERR_QUEUE_UNKNOWN;
        meaning.reason = named + " does not exist (Port_EnumPrn lists the printers there are)";
        break;
    case VK_ERR_QUEUE_NOT_ACCEPTING:
        // Example: doing "cannot open" and queue "Lab" with ERROR_INVALID_DATATYPE give "cannot
        // open printer 'Lab': the printer does not take RAW documents".
        meaning.reason = std::string(doing) + " " + named + ": " + meaning.reason;
        break;
    case VK_ERR_SPOOLER_NOT_RUNNING:
        meaning.reason = std::string(doing) + " " + named + ": " + meaning.reason +
                         " (is the Print Spooler service running?)";
        break;
    default: meaning.reason = std::string(doing) + " " + named + ": " + meaning.reason; break;
    }
    return meaning;
}

FailureMeaning SpoolerConnect(const std::string& server, int error) {
    // Error 0 means no system code was captured, so a fixed phrase is used; the code is forced to
    // VK_ERR_SPOOLER_NOT_RUNNING either way.
    FailureMeaning meaning = error ? OfSystemError(static_cast<unsigned long>(error))
                                   : FailureMeaning{0, "it does not answer"};
    meaning.code = VK_ERR_SPOOLER_NOT_RUNNING;
    meaning.reason = "cannot reach the print spooler at " + server + ": " + meaning.reason +
                     " (is the Print Spooler service running?)";
    return meaning;
}

}  // namespace FailureReasons
