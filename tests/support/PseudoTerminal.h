// A pseudo-terminal pair for the device ports: the port opens the device side by its path
// (/dev/pts/N), the test plays the device on the master side. Closing the master looks like
// an unplugged device to the port; leaving the master unread fills the port's output.
#ifndef VK_TESTS_PSEUDOTERMINAL_H
#define VK_TESTS_PSEUDOTERMINAL_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class PseudoTerminal {
public:
    PseudoTerminal();  // throws std::runtime_error when no pair can be had
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& path() const { return path_; }  // "/dev/pts/N"
    std::string nameUnderDev() const;                    // "pts/N"

    // Up to `count` bytes from the master, waiting at most `timeout` in all.
    std::vector<std::uint8_t> Read(std::size_t count, std::chrono::milliseconds timeout);
    bool Write(const std::vector<std::uint8_t>& bytes);
    void CloseMaster();

private:
    int master_ = -1;
    std::string path_;
};

// Descriptors this process has open now (entries of /proc/self/fd).
int OpenDescriptorCount();

#endif
