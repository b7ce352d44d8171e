#include "io/win/OverlappedOperation_win.h"

#include <windows.h>

namespace {

constexpr DWORD kCancelRetryMs = 50;

}  // namespace

OverlappedOperation::OverlappedOperation() {
    record.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

OverlappedOperation::~OverlappedOperation() {
    if (record.hEvent) ::CloseHandle(record.hEvent);
}

void OverlappedOperation::Reset() {
    HANDLE event = record.hEvent;
    record = OVERLAPPED{};
    record.hEvent = event;
    ::ResetEvent(event);
}

bool OverlappedOperation::Complete(HANDLE handle, bool cancel, DWORD* transferred,
                                   DWORD* error) {
    // A cancel that comes right after the operation started may find nothing to cancel yet
    // (Wine hands a device's operation to its server a moment later), and an operation left
    // pending on a stalled device would keep the wait below for good: ask again until it
    // ends.
    while (cancel) {
        ::CancelIoEx(handle, &record);
        if (::WaitForSingleObject(record.hEvent, kCancelRetryMs) != WAIT_TIMEOUT) break;
    }
    *transferred = 0;
    if (::GetOverlappedResult(handle, &record, transferred, TRUE)) {
        *error = 0;
        return true;
    }
    *error = ::GetLastError();
    return false;
}
