// Builds a print job with the library's own command calls, but into a scratch file port
// instead of the printer, so the job's exact bytes are known before any is sent. The sender
// then writes them in chunks (progress, Ctrl-C) to the real port: what the printer receives
// is byte for byte what the same calls on its port would have sent.
#ifndef VK_TOOLS_VKPRINT_COMMANDCOMPOSER_H
#define VK_TOOLS_VKPRINT_COMMANDCOMPOSER_H

#include <string>
#include <vector>

#include "vkprinter.h"

class CommandComposer {
public:
    CommandComposer();  // throws Failure when no scratch file can be made
    ~CommandComposer();

    CommandComposer(const CommandComposer&) = delete;
    CommandComposer& operator=(const CommandComposer&) = delete;

    PrinterHandle* Handle() const { return handle_; }

    // Throws Failure "what: <library reason>" unless result is 1.
    static void Require(int result, const std::string& what);

    // Closes the scratch port and returns everything the calls wrote.
    std::vector<unsigned char> Take();

private:
    std::string path_;
    PrinterHandle* handle_ = nullptr;
};

#endif
