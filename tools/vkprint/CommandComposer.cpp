/*
 * Creates a unique scratch file and opens it as a library file port, so command calls write there.
 * Take closes the port and reads the bytes back, and the destructor removes the file.
 */
#include "CommandComposer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Failure.h"
#include "FileBytes.h"

CommandComposer::CommandComposer() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/vkprint-XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0) throw Failure("cannot make a scratch file in " + pattern.substr(0, pattern.rfind('/')));
    close(fd);
    path_ = pattern;
    handle_ = Port_OpenFile(path_.c_str());
    if (!handle_) {
        // The destructor does not run when the constructor throws, so the scratch file is removed
        // here.
        std::remove(path_.c_str());
        throw Failure(WithLibraryReason("cannot prepare the job"));
    }
}

CommandComposer::~CommandComposer() {
    Port_Close(handle_);  // ignored when Take closed it already
    std::remove(path_.c_str());
}

void CommandComposer::Require(int result, const std::string& what) {
    if (result != 1) throw Failure(WithLibraryReason(what));
}

std::vector<unsigned char> CommandComposer::Take() {
    Port_Close(handle_);
    return ReadFileBytes(path_);
}
