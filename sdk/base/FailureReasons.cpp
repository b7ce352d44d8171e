/*
 * Builds the sentences callers see for failures. Most functions start from a platform table's code
 * and reason (OfDeviceError, OfErrno, OfSocketError, OfResolver), put what was attempted and the
 * path or host in front, and for some codes add a hint in parentheses that a technician can act
 * on. DeviceOpen, Resolve, FileCreate and Connect keep the table's code. NotADevice, DeviceHungUp,
 * UsbCannotTalkBack and WriteIncomplete set their own.
 */
#include "base/FailureReasons.h"

#include "vkprinter.h"

namespace {

#ifdef _WIN32
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

// The folder part of a path, for messages. "out.bin" gives ".", "/out.bin" gives "/" so the root
// does not come out empty, and "/tmp/x/out.bin" gives "/tmp/x".
std::string FolderOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of(kPathSeparators);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
}

FailureMeaning WithHint(FailureMeaning meaning, const std::string& hint) {
    // An empty hint adds nothing, so no empty parentheses appear; DevicePermissionHint returns one
    // when nothing useful can be said.
    if (!hint.empty()) meaning.reason += " (" + hint + ")";
    return meaning;
}

}  // namespace

namespace FailureReasons {

FailureMeaning DeviceOpen(const char* kind, const std::string& path, int error,
                          const char* listCall) {
    FailureMeaning meaning = OfDeviceError(error);
    // The busy case replaces the table's reason with its own sentence naming the device kind. The
    // other cases keep the table's reason after the path.
    switch (meaning.code) {
    case VK_ERR_BUSY:
        meaning.reason = std::string(kind) + " " + path + " is in use by another program";
        return meaning;
    case VK_ERR_PERMISSION_DENIED:
        meaning.reason = "cannot open " + path + ": " + meaning.reason;
        return WithHint(meaning, DevicePermissionHint(path));
    case VK_ERR_NOT_FOUND:
        meaning.reason = "cannot open " + path + ": " + meaning.reason;
        return WithHint(meaning, std::string("is the ") + kind +
                                     " plugged in and the name right? " + listCall +
                                     " lists the ones there are");
    default: meaning.reason = "cannot open " + path + ": " + meaning.reason; return meaning;
    }
}

FailureMeaning NotADevice(const char* kind, const std::string& path, const char* what,
                          bool isFile, const char* listCall) {
    // For example, kind "USB printer", path "/tmp/x", what "a regular file" and isFile true give
    // the header's sentence ending in the file-port advice. With isFile false, the sentence ends
    // by pointing to listCall instead.
    std::string reason = "cannot open " + path + " as a " + kind + ": it is " + what +
                         ", not a device; ";
    reason += isFile ? std::string("use the file port (Port_OpenFile) for files")
                     : std::string(listCall) + " lists the " + kind + "s there are";
    return {VK_ERR_INVALID_ARGUMENT, reason};
}

FailureMeaning DeviceHungUp(const char* kind, const std::string& path,
                            const std::string& systemText) {
    std::string reason = std::string(kind) + " " + path + " hung up";
    if (!systemText.empty()) reason += " (" + systemText + ")";
    reason += ": the printer was switched off or unplugged, or closed the line; the port is "
              "closed (open it again once the printer is back)";
    return {VK_ERR_CONNECTION_CLOSED, reason};
}

FailureMeaning UsbCannotTalkBack(const std::string& path) {
    return {VK_ERR_NOT_SUPPORTED,
            "the USB printer " + path +
                " cannot send anything back (it has no IN endpoint): it prints, but it answers "
                "no status query"};
}

FailureMeaning Resolve(const std::string& host, int resolverError, int savedErrno) {
    FailureMeaning meaning = OfResolver(resolverError, savedErrno);
    meaning.reason = "cannot find the host '" + host + "': " + meaning.reason;
    // The spelling hint is added only when the resolver error means the name does not exist, not
    // for other resolver failures.
    if (IsUnknownName(resolverError))
        meaning.reason += " (check the spelling, or use the printer's IP address)";
    return meaning;
}


FailureMeaning FileCreate(const std::string& path, int error) {
    FailureMeaning meaning = OfErrno(error);
    const std::string folder = FolderOf(path);
    const std::string what = "cannot create the file " + path + ": ";
    // A missing folder is checked before the code, because its wording names the folder taken from
    // FolderOf instead of giving the system's reason.
    if (IsMissingFolder(error)) {
        meaning.reason = what + "the folder " + folder + " does not exist";
    } else if (meaning.code == VK_ERR_PERMISSION_DENIED) {
        meaning.reason = what + meaning.reason + " (choose a folder this user may write to)";
    } else {
        meaning.reason = what + meaning.reason;
    }
    return meaning;
}

FailureMeaning Connect(const std::string& host, unsigned short port, int error,
                       unsigned timeoutMs) {
    FailureMeaning meaning = OfSocketError(error);
    const std::string what = "cannot connect to " + host + ":" + std::to_string(port) + ": ";
    const std::string portText = std::to_string(port);
    switch (meaning.code) {
    case VK_ERR_CONNECTION_REFUSED:
        meaning.reason =
            what + meaning.reason + " (is the printer on and is " + portText + " its raw port?)";
        break;
    case VK_ERR_TIMED_OUT:
        // The timed-out case drops the table's reason for its own. A timeoutMs of 5000 gives "no
        // answer within 5000 ms"; 0 gives only "no answer".
        meaning.reason = what +
                         (timeoutMs ? "no answer within " + std::to_string(timeoutMs) + " ms"
                                    : std::string("no answer")) +
                         " (is the printer on, and is the address right and on this network?)";
        break;
    case VK_ERR_UNREACHABLE:
        meaning.reason =
            what + meaning.reason + " (check the address and this computer's network connection)";
        break;
    default: meaning.reason = what + meaning.reason; break;
    }
    return meaning;
}

FailureMeaning WriteIncomplete(const std::string& object, int taken, int length, unsigned timeoutMs,
                               const char* hint) {
    std::string reason = "write incomplete: " + object + " took " + std::to_string(taken) + " of " +
                         std::to_string(length) + " bytes within " + std::to_string(timeoutMs) +
                         " ms";
    // A null or empty hint adds nothing.
    if (hint && *hint) reason += std::string(" (") + hint + ")";
    return {VK_ERR_WRITE_INCOMPLETE, reason};
}

}  // namespace FailureReasons
