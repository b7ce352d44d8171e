#include "io/win/OverlappedOperation_win.h"

#include <windows.h>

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
    if (cancel) ::CancelIoEx(handle, &record);
    *transferred = 0;
    if (::GetOverlappedResult(handle, &record, transferred, TRUE)) {
        *error = 0;
        return true;
    }
    *error = ::GetLastError();
    return false;
}
