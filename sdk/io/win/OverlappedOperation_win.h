// One overlapped operation's record and its own manual-reset event. Its owner completes the
// operation (Complete, which waits for the system) before it goes out of scope, so the
// system never writes into a released record.
#ifndef VK_IO_OVERLAPPEDOPERATION_WIN_H
#define VK_IO_OVERLAPPEDOPERATION_WIN_H

// Only the base types: windows.h would bring winuser.h, whose A/W macros (DrawText ...)
// would rename the SDK's own methods in every file that includes this header.
#include <windef.h>
#include <winbase.h>

struct OverlappedOperation {
    OVERLAPPED record{};

    OverlappedOperation();
    ~OverlappedOperation();
    OverlappedOperation(const OverlappedOperation&) = delete;
    OverlappedOperation& operator=(const OverlappedOperation&) = delete;

    bool Valid() const { return record.hEvent != nullptr; }
    void Reset();  // for the next operation: a fresh record, the event unsignalled
    // Cancels the operation first when asked (a wait that did not see it complete), then
    // waits until the system is done with the record. True when it succeeded; *error is its
    // failure otherwise. *transferred counts the bytes moved either way.
    bool Complete(HANDLE handle, bool cancel, DWORD* transferred, DWORD* error);
};

#endif
