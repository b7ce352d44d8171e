// The handle every fuzz target drives: a registered handle on a port the target chooses,
// closed when the input is done, so no state carries from one input to the next.
#ifndef VK_FUZZ_FUZZHANDLE_H
#define VK_FUZZ_FUZZHANDLE_H

#include <cstdio>
#include <cstdlib>

#include "api/HandleCall.h"
#include "api/HandleRegistry.h"
#include "vkprinter.h"

// Stops the run with a message libFuzzer reports as a crash, keeping the input.
#define FUZZ_CHECK(condition, ...)                                         \
    do {                                                                   \
        if (!(condition)) {                                                \
            std::fprintf(stderr, "check failed: %s: ", #condition);        \
            std::fprintf(stderr, __VA_ARGS__);                             \
            std::fprintf(stderr, "\n");                                    \
            std::abort();                                                  \
        }                                                                  \
    } while (0)

// A handle on the handle's own memory port of `capacity` bytes.
class MemoryHandle {
public:
    explicit MemoryHandle(const char* capacity) {
        token_ = OpenHandle([capacity](PrinterHandle& h) -> VKIO* {
            return h.memoryPort.Open(capacity) ? &h.memoryPort : nullptr;
        });
        FUZZ_CHECK(token_ != nullptr, "no memory port");
        port_ = &HandleRegistry::Instance().ObjectOf(token_)->memoryPort;
    }
    ~MemoryHandle() { Port_Close(token_); }
    MemoryHandle(const MemoryHandle&) = delete;
    MemoryHandle& operator=(const MemoryHandle&) = delete;

    PrinterHandle* get() const { return token_; }
    VKMemoryIO& port() const { return *port_; }

private:
    PrinterHandle* token_ = nullptr;
    VKMemoryIO* port_ = nullptr;
};

#endif
