/*
 * Translates POSIX failures (errno values, getaddrinfo results and CUPS IPP statuses) into a
 * VK_ERR_* code with a short reason in a FailureMeaning. OfErrno looks errors up in a fixed table
 * and falls back to VK_ERR_IO with the system's text, and socket and device errors go through the
 * same table. Spooler and SpoolerConnect first classify with OfSpooler or OfErrno, then rebuild
 * the reason into a sentence naming the queue or server, with a hint chosen by the code.
 * PermissionHint reads the device node's group and mode to suggest how the user could gain access.
 */
#include "base/FailureReasons.h"

#include <grp.h>
#include <netdb.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <cups/ipp.h>

#include "vkprinter.h"

namespace {

// One errno value, the code it maps to and its reason; the table is searched in order and the
// first matching row wins.
struct ErrnoRow {
    int error;
    int code;
    const char* reason;  // null: the system's own text
};

// The errors a port meets in practice; anything else is an input/output error in the
// system's words.
const ErrnoRow kErrnoRows[] = {
    {EACCES, VK_ERR_PERMISSION_DENIED, "permission denied"},
    {EPERM, VK_ERR_PERMISSION_DENIED, "permission denied"},
    {EROFS, VK_ERR_PERMISSION_DENIED, "the file system is read-only"},
    {ENOENT, VK_ERR_NOT_FOUND, "it does not exist"},
    {ENODEV, VK_ERR_NOT_FOUND, "no such device"},
    {ENXIO, VK_ERR_NOT_FOUND, "no such device"},
    {ENOTDIR, VK_ERR_NOT_FOUND, "a part of the path is not a folder"},
    {EBUSY, VK_ERR_BUSY, "in use by another program"},
    {ECONNREFUSED, VK_ERR_CONNECTION_REFUSED, "connection refused"},
    {ETIMEDOUT, VK_ERR_TIMED_OUT, "timed out"},
    {EHOSTUNREACH, VK_ERR_UNREACHABLE, "host unreachable"},
    {EHOSTDOWN, VK_ERR_UNREACHABLE, "host is down"},
    {ENETUNREACH, VK_ERR_UNREACHABLE, "network unreachable"},
    {ENETDOWN, VK_ERR_UNREACHABLE, "network is down"},
    {EADDRNOTAVAIL, VK_ERR_UNREACHABLE, "the local address is not on this computer"},
    {ECONNRESET, VK_ERR_CONNECTION_CLOSED, "connection reset by the printer"},
    {ECONNABORTED, VK_ERR_CONNECTION_CLOSED, "connection aborted"},
    {EPIPE, VK_ERR_CONNECTION_CLOSED, "connection closed by the printer"},
    {ENOMEM, VK_ERR_OUT_OF_MEMORY, "out of memory"},
    {ENOBUFS, VK_ERR_OUT_OF_MEMORY, "out of buffer space"},
    {EMFILE, VK_ERR_IO, "too many open files in this program"},
    {ENFILE, VK_ERR_IO, "too many open files on this computer"},
};

// The returned pointer may point into buffer, so the text is copied into the std::string before
// buffer goes out of scope.
std::string SystemText(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not live in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

// The name of the group of gid, or empty.
std::string GroupName(gid_t gid) {
    // 4096 bytes hold the group's name and member list; a larger entry makes getgrgid_r fail,
    // which gives an empty name.
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    // A failed call and a gid with no entry (found left null) both give an empty name.
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    return found->gr_name;
}

// Who may open the device, from its owner, group and mode, and what to do about it.
std::string PermissionHint(const std::string& path) {
    struct stat status {};
    // A path that cannot be examined gives no hint at all.
    if (::stat(path.c_str(), &status) != 0) return {};
    const std::string group = GroupName(status.st_gid);
    // Suggests joining the group only when it is not gid 0, has a name, and its bits are exactly
    // read and write without execute: mode 0660 with group lp qualifies, 0664 too since only group
    // bits are tested, 0670 does not.
    if (status.st_gid != 0 && !group.empty() && (status.st_mode & S_IRWXG) == (S_IRGRP | S_IWGRP))
        return "the device belongs to group " + group + "; add your user to it: sudo usermod -aG " +
               group + " $USER, then log in again";
    char mode[8];
    // Keeps the permission and special bits and prints them as four octal digits, e.g. 0600; at
    // most 07777, so eight bytes suffice.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return std::string("only its owner may open it (mode ") + mode +
           "); a udev rule can give it to a group such as lp or dialout";
}

}  // namespace

namespace FailureReasons {

// A row's own reason wins over the system text; any errno missing from the table, such as EIO,
// becomes VK_ERR_IO in the system's words.
FailureMeaning OfErrno(int error) {
    for (const ErrnoRow& row : kErrnoRows)
        if (row.error == error) return {row.code, row.reason ? row.reason : SystemText(error)};
    return {VK_ERR_IO, SystemText(error)};
}

// Sockets report through errno here, so they share OfErrno's table.
FailureMeaning OfSocketError(int error) { return OfErrno(error); }

bool IsMissingFolder(int error) { return error == ENOENT; }

// Device errors are errno values too and use the same table.
FailureMeaning OfDeviceError(int error) { return OfErrno(error); }

std::string DevicePermissionHint(const std::string& path) { return PermissionHint(path); }

// Only the two "no such name" answers count; EAI_ADDRFAMILY maps to the same code in OfResolver
// but is not counted here.
bool IsUnknownName(int resolverError) {
    return resolverError == EAI_NONAME || resolverError == EAI_NODATA;
}

// savedErrno is used only for EAI_SYSTEM, where getaddrinfo leaves the real cause in errno; the
// caller must capture errno right after the call.
FailureMeaning OfResolver(int resolverError, int savedErrno) {
    switch (resolverError) {
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return {VK_ERR_HOST_UNKNOWN, "the name is unknown"};
    case EAI_AGAIN:
        return {VK_ERR_HOST_UNKNOWN,
                "the name server did not answer (try again, or use the "
                "printer's IP address)"};
    case EAI_FAIL: return {VK_ERR_HOST_UNKNOWN, "the name server failed"};
    case EAI_MEMORY: return {VK_ERR_OUT_OF_MEMORY, "out of memory"};
    case EAI_SYSTEM: return OfErrno(savedErrno);
    // Any other resolver code keeps VK_ERR_HOST_UNKNOWN with the resolver library's own message.
    default: return {VK_ERR_HOST_UNKNOWN, gai_strerror(resolverError)};
    }
}

FailureMeaning OfSpooler(int ippStatus, const char* spoolerText) {
    // A non-empty text from the spooler is preferred; a null or empty one falls back to
    // ippErrorString for the status.
    const std::string text = spoolerText && *spoolerText
                                 ? spoolerText
                                 : ippErrorString(static_cast<ipp_status_t>(ippStatus));
    switch (ippStatus) {
    case IPP_STATUS_ERROR_NOT_FOUND: return {VK_ERR_QUEUE_UNKNOWN, text};
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED: return {VK_ERR_QUEUE_NOT_ACCEPTING, text};
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED: return {VK_ERR_PERMISSION_DENIED, text};
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE: return {VK_ERR_SPOOLER_NOT_RUNNING, text};
    case IPP_STATUS_ERROR_INTERNAL:
        // The client library's own failures: no connection to the server at all.
        return {VK_ERR_SPOOLER_NOT_RUNNING, text};
    case IPP_STATUS_ERROR_TIMEOUT: return {VK_ERR_TIMED_OUT, text};
    // Any other status becomes a generic I/O failure carrying the same text.
    default: return {VK_ERR_IO, text};
    }
}

FailureMeaning Spooler(const std::string& queue, const char* doing, int ippStatus,
                       const char* spoolerText) {
    // The code from OfSpooler is kept and only the reason is rewritten: e.g. doing "cannot print
    // to" and queue "lab" with a timeout give "cannot print to CUPS queue 'lab': " followed by the
    // spooler's text.
    FailureMeaning meaning = OfSpooler(ippStatus, spoolerText);
    const std::string named = "CUPS queue '" + queue + "'";
    switch (meaning.code) {
    case VK_ERR_QUEUE_UNKNOWN:
        // For an unknown queue the spooler's text is dropped in favour of the sentence and the
        // lpstat hint.
        meaning.reason = named + " does not exist (lpstat -p lists the queues there are)";
        break;
    case VK_ERR_QUEUE_NOT_ACCEPTING:
        meaning.reason = named + " is not accepting jobs: " + meaning.reason +
                         " (let it: sudo cupsaccept " + queue + "; sudo cupsenable " + queue +
                         ")";
        break;
    case VK_ERR_SPOOLER_NOT_RUNNING:
        meaning.reason = std::string(doing) + " " + named +
                         ": the print spooler (CUPS) does not answer: " + meaning.reason +
                         " (is it running? sudo systemctl start cups)";
        break;
    case VK_ERR_PERMISSION_DENIED:
        meaning.reason = std::string(doing) + " " + named + ": permission denied: " +
                         meaning.reason;
        break;
    default: meaning.reason = std::string(doing) + " " + named + ": " + meaning.reason; break;
    }
    return meaning;
}

FailureMeaning SpoolerConnect(const std::string& server, int error) {
    // Error 0 means no system error was seen, so a fixed phrase is used; the code is then forced
    // to VK_ERR_SPOOLER_NOT_RUNNING whatever OfErrno chose.
    FailureMeaning meaning = error ? OfErrno(error) : FailureMeaning{0, "it does not answer"};
    // ENOENT here means the server's socket path is absent, so the table's "it does not exist" is
    // replaced by a phrase naming the socket.
    if (error == ENOENT) meaning.reason = "its socket does not exist";
    meaning.code = VK_ERR_SPOOLER_NOT_RUNNING;
    meaning.reason = "cannot reach the print spooler (CUPS) at " + server + ": " +
                     meaning.reason + " (is it running? sudo systemctl start cups)";
    return meaning;
}

}  // namespace FailureReasons
