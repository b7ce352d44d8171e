// A whole file's bytes, read in one go (jobs, pictures and raw files may be megabytes), up to
// a limit: an endless source (/dev/zero, a pipe that never ends) is refused, not read until
// memory runs out.
#ifndef VK_TOOLS_VKPRINT_FILEBYTES_H
#define VK_TOOLS_VKPRINT_FILEBYTES_H

#include <cstddef>
#include <string>
#include <vector>

// The most vkprint reads from one file or from standard input.
constexpr std::size_t kMaxInputBytes = 64u << 20;

// "-" is standard input. Throws Failure "cannot read PATH: <system reason>", or the refusal of
// TooLargeMessage().
std::vector<unsigned char> ReadFileBytes(const std::string& path);

// "WHAT is larger than 64 MiB: vkprint reads at most 64 MiB from a file or standard input".
std::string TooLargeMessage(const std::string& what);

#endif
