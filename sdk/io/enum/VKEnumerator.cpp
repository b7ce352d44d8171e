#include "io/enum/VKEnumerator.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/TextHelpers.h"

namespace {

// Sizes add up in a wide type and saturate, so a huge list never reports a negative size.
class RequiredSize {
public:
    void Add(std::size_t bytes) {
        total_ = bytes > static_cast<std::size_t>(INT_MAX) - total_ ? INT_MAX : total_ + bytes;
    }
    void StoreIn(int* required) const {
        if (required) *required = static_cast<int>(total_);
    }

private:
    std::size_t total_ = 0;
};

std::size_t UsableSize(const void* buffer, int sizeBytes) {
    return buffer && sizeBytes > 0 ? static_cast<std::size_t>(sizeBytes) : 0;
}

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};

}  // namespace

std::vector<std::string> VKEnumerator::ListEntriesOrNothing() noexcept {
    try {
        return ListEntries();
    } catch (...) {
        return {};
    }
}

int VKEnumerator::Enumerate(char* buffer, int sizeBytes, int* required) noexcept {
    const std::vector<std::string> entries = ListEntriesOrNothing();
    std::size_t remaining = UsableSize(buffer, sizeBytes);
    char* position = buffer;
    RequiredSize needed;
    int written = 0;
    for (const std::string& entry : entries) {
        // A zero inside an entry would end the list early; the text stops there.
        const std::size_t n = std::strlen(entry.c_str());
        if (n == 0) continue;
        needed.Add(n + 2);
        // The text, its zero and the list's closing zero must all fit.
        if (n + 1 < remaining) {
            std::memcpy(position, entry.c_str(), n + 1);
            position += n + 1;
            remaining -= n + 1;
            *position = '\0';
            ++written;
        }
    }
    needed.StoreIn(required);
    return written;
}

int VKEnumerator::EnumerateA(char* buffer, int sizeBytes, int* required) noexcept {
    return Enumerate(buffer, sizeBytes, required);
}

int VKEnumerator::EnumerateW(char16_t* buffer, int sizeBytes, int* required) noexcept {
    // One listing serves both the size and the copy, so the two always agree even when a
    // device comes or goes meanwhile.
    const std::vector<std::string> entries = ListEntriesOrNothing();
    std::size_t remaining = UsableSize(buffer, sizeBytes);
    char16_t* position = buffer;
    RequiredSize needed;
    int written = 0;
    for (const std::string& entry : entries) {
        std::unique_ptr<char16_t, FreeDeleter> wide(WideFromNarrow(entry.c_str()));
        if (!wide) continue;  // out of memory: the entry is skipped, the rest still listed
        const std::size_t n = WideLength(wide.get());
        if (n == 0) continue;
        needed.Add(2 * n + 4);
        if (remaining >= 2 * n + 4) {
            std::memcpy(position, wide.get(), (n + 1) * sizeof(char16_t));
            position += n + 1;
            remaining -= 2 * n + 2;
            *position = u'\0';
            ++written;
        }
    }
    needed.StoreIn(required);
    return written;
}
