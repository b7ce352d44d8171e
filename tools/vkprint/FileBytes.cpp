/*
 * Reads a whole file or standard input into memory in 64 KiB blocks, and refuses input past
 * kMaxInputBytes.
 */
#include "FileBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Failure.h"

namespace {
// Deleter used for standard input, so the unique_ptr never closes stdin.
int KeepOpen(FILE*) { return 0; }
}  // namespace

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    std::unique_ptr<FILE, int (*)(FILE*)> file(standardInput ? stdin : std::fopen(path.c_str(), "rb"),
                                               standardInput ? KeepOpen : std::fclose);
    if (!file) throw Failure("cannot read " + path + ": " + std::strerror(errno));
    std::vector<unsigned char> bytes;
    unsigned char block[1 << 16];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file.get())) > 0) {
        bytes.insert(bytes.end(), block, block + n);
        // Checked after each block, so at most one block beyond the limit is held. Input of
        // exactly the limit is accepted.
        if (bytes.size() > kMaxInputBytes) throw Failure(TooLargeMessage(name));
    }
    // fread returns 0 both at end of file and on error; ferror tells the two apart.
    if (std::ferror(file.get())) throw Failure("cannot read " + name + ": " + std::strerror(errno));
    return bytes;
}

std::string TooLargeMessage(const std::string& what) {
    const std::string limit = std::to_string(kMaxInputBytes >> 20) + " MiB";
    return what + " is larger than " + limit + ": vkprint reads at most " + limit +
           " from a file or standard input";
}
