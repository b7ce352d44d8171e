/*
 * Opens the printer port named by the invocation and closes it with a check of what the printer
 * took. The constructor checks the URI first, then either marks the run as standard output,
 * leaving handle_ null, or opens a handle with Port_OpenUri. Finish and CloseAfterInterruption
 * each take the handle out of handle_ before closing it, so the destructor's Port_Close only gets
 * a handle that neither of them closed. AnsweringHandle turns away standard output for subcommands
 * that wait for a reply.
 */
#include "PrinterPort.h"

#include <cctype>
#include <cstdlib>

#include "Failure.h"

namespace {

// True only when the URI parses, is a file URI, and its target is exactly "-": "file:-" yes,
// "file:out.bin" no.
bool NamesStandardOutput(const std::string& uri) {
    VKPortUri fields;
    return Port_ParseUri(uri.c_str(), &fields) == 1 && fields.kind == VK_PORT_FILE &&
           std::string(fields.target) == "-";
}

// The count in the library's sentence for bytes a TCP printer never took ("... did not take
// the last N bytes ..."); -1 when the sentence names none.
long LostBytes(const std::string& reason) {
    const std::string mark = "the last ";
    const std::size_t at = reason.find(mark);
    if (at == std::string::npos) return -1;
    // The digits must follow the mark directly. strtol stops at the first non-digit, so "did not
    // take the last 512 bytes" gives 512.
    const char* digits = reason.c_str() + at + mark.size();
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return -1;
    return std::strtol(digits, nullptr, 10);
}

}  // namespace

void RequirePortUri(const Invocation& invocation) {
    if (invocation.port.empty())
        throw UsageError(invocation.command +
                         " needs a port: --port URI (or $VKPRINT_PORT), e.g. --port tcp://192.168.1.50");
    // A null fields pointer makes the parse only check the grammar.
    if (Port_ParseUri(invocation.port.c_str(), nullptr) != 1) throw UsageError(Port_GetLastErrorText());
}

PrinterPort::PrinterPort(const Invocation& invocation) {
    RequirePortUri(invocation);
    // Standard output opens no library port, so handle_ stays null and the job's bytes are written
    // elsewhere.
    if (NamesStandardOutput(invocation.port)) {
        standardOutput_ = true;
        return;
    }
    handle_ = Port_OpenUri(invocation.port.c_str());
    if (!handle_) throw Failure(WithLibraryReason("cannot open " + invocation.port));
}

PrinterPort::~PrinterPort() { Port_Close(handle_); }

PrinterHandle* PrinterPort::AnsweringHandle(const std::string& what) const {
    if (standardOutput_)
        throw Failure(what + " needs a printer that answers; file:- is standard output");
    return handle_;
}

void PrinterPort::Finish() {
    // The handle is cleared before the checked close, so even when that close throws, the
    // destructor does not close it a second time.
    PrinterHandle* handle = handle_;
    handle_ = nullptr;
    if (standardOutput_) return;
    if (Port_CloseChecked(handle) != 1)
        throw Failure(WithLibraryReason("the printer did not take the whole job"));
}

std::string PrinterPort::CloseAfterInterruption(std::size_t handed) {
    PrinterHandle* handle = handle_;
    handle_ = nullptr;
    if (standardOutput_) return "written to standard output";
    // With nothing handed and a clean close, the answer is an empty string.
    if (Port_CloseChecked(handle) == 1) return handed ? "all of them taken by the printer" : "";
    const std::string reason = Port_GetLastErrorText();
    const long lost = LostBytes(reason);
    // For example, 4096 handed and 1024 lost give "3072 taken by the printer". A count of -1, or
    // one larger than what was handed, falls through to "not known".
    if (lost >= 0 && static_cast<std::size_t>(lost) <= handed)
        return std::to_string(handed - static_cast<std::size_t>(lost)) + " taken by the printer";
    return "how many the printer took is not known (" + reason + ")";
}
