// A whole file's bytes, read in one go (jobs, pictures and raw files may be megabytes).
#ifndef VK_TOOLS_VKPRINT_FILEBYTES_H
#define VK_TOOLS_VKPRINT_FILEBYTES_H

#include <string>
#include <vector>

// Throws Failure "cannot read PATH: <system reason>".
std::vector<unsigned char> ReadFileBytes(const std::string& path);

#endif
