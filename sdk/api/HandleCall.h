// The one path every call of the interface takes to reach a handle: acquire it from the
// registry (which keeps it alive, not exclusive), do the work, release it. Nothing thrown
// inside the work crosses the C boundary: it becomes the call's failure value. Every failure
// leaves its reason for the calling thread (CallFailure).
#ifndef VK_API_HANDLECALL_H
#define VK_API_HANDLECALL_H

#include <memory>
#include <new>
#include <utility>

#include "api/CallFailure.h"
#include "api/HandleRegistry.h"
#include "api/PrinterHandle.h"

// `handle` is the caller's token (see HandleRegistry); the hold gives the object behind it.
class HandleHold {
public:
    explicit HandleHold(PrinterHandle* handle)
        : token_(handle), object_(handle ? HandleRegistry::Instance().Acquire(handle) : nullptr) {}
    ~HandleHold() {
        if (object_) HandleRegistry::Instance().Release(token_);
    }
    HandleHold(const HandleHold&) = delete;
    HandleHold& operator=(const HandleHold&) = delete;

    explicit operator bool() const { return object_ != nullptr; }
    PrinterHandle& operator*() const { return *object_; }

private:
    PrinterHandle* token_;
    PrinterHandle* object_;
};

// Runs work(PrinterHandle&) on a live handle; failure for a null, stale or foreign handle.
template <typename Result, typename Work>
Result CallWithHandle(PrinterHandle* handle, Result failure, Work&& work) noexcept {
    const CallFailure::Mark mark = CallFailure::Begin();
    try {
        HandleHold hold(handle);
        if (!hold) {
            CallFailure::InvalidHandle(handle);
            return failure;
        }
        Result result = std::forward<Work>(work)(*hold);
        if (result == failure) CallFailure::WorkFailed(*hold, mark);
        return result;
    } catch (...) {
        CallFailure::Exception();
        return failure;
    }
}

// The same for calls without a result.
template <typename Work>
void CallWithHandle(PrinterHandle* handle, Work&& work) noexcept {
    try {
        HandleHold hold(handle);
        if (hold)
            std::forward<Work>(work)(*hold);
        else
            CallFailure::InvalidHandle(handle);
    } catch (...) {
        CallFailure::Exception();
    }
}

// The open path shared by every Port_Open* call: a new handle, the kind's open step
// (returning the opened port's VKIO part, or null), attachment and registration. A full
// registry closes the fresh port again. Returns the registration's token, not the object.
template <typename OpenStep>
PrinterHandle* OpenHandle(OpenStep&& openStep) noexcept {
    const CallFailure::Mark mark = CallFailure::Begin();
    try {
        std::unique_ptr<PrinterHandle> handle(new PrinterHandle);
        VKIO* port = std::forward<OpenStep>(openStep)(*handle);
        if (!port) {
            CallFailure::OpenFailed(*handle, mark);
            return nullptr;
        }
        handle->Attach(port);
        PrinterHandle* token = HandleRegistry::Instance().Register(handle.get());
        if (!token) {
            port->SafeClose();
            CallFailure::TooManyHandles();
            return nullptr;
        }
        handle.release();
        return token;
    } catch (...) {
        CallFailure::Exception();
        return nullptr;
    }
}

#endif
