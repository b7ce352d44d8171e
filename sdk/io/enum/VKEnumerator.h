// A lister of things that can be opened (ports, print queues, local addresses).
//
// Every form writes the same list shape into the caller's buffer: zero-terminated texts one
// after another, then one empty text. An entry that does not fit is skipped whole, never cut,
// so a later shorter entry can still land; the required size always covers the whole list,
// so a caller can retry with enough room. Nothing is written when no entry fits, and a buffer
// of a given size is never written past that size.
#ifndef VK_IO_ENUM_VKENUMERATOR_H
#define VK_IO_ENUM_VKENUMERATOR_H

#include <string>
#include <vector>

class VKEnumerator {
public:
    virtual ~VKEnumerator() = default;

    VKEnumerator(const VKEnumerator&) = delete;
    VKEnumerator& operator=(const VKEnumerator&) = delete;

    // 8-bit list. A null buffer or a size below 1 only computes the required size: the sum of
    // (length + 2) bytes over every entry found. required may be null; it receives 0 when
    // nothing was found. Returns the number of entries written. Never throws.
    virtual int Enumerate(char* buffer, int sizeBytes, int* required) noexcept;
    virtual int EnumerateA(char* buffer, int sizeBytes, int* required) noexcept;  // Enumerate

    // UTF-16 list of the same entries (converted with WideFromNarrow); the required size is
    // the sum of (2 x length + 4) bytes. Otherwise as Enumerate.
    virtual int EnumerateW(char16_t* buffer, int sizeBytes, int* required) noexcept;

protected:
    VKEnumerator() = default;

    // Every entry found, in listing order. Failures of the system end the listing quietly with
    // what was gathered so far. May throw std::bad_alloc, which the callers above turn into an
    // empty list.
    virtual std::vector<std::string> ListEntries() = 0;

private:
    std::vector<std::string> ListEntriesOrNothing() noexcept;
};

#endif
