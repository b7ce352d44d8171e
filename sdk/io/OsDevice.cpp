/*
 * Keeps one device handle shared by transfer calls and closers: Open installs it under mutex_,
 * each Use counts a call that borrows it, and closing takes two steps. BeginClose raises closing_
 * so no new Use is granted and signals the wake-up events; FinishClose then waits on unused_ until
 * the last Use ends before releasing the handle.
 */
#include "io/OsDevice.h"

bool OsDevice::Open(const std::string& path, const char* kind, const char* listCall,
                    FailureMeaning* why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (device_ != kInvalid) {
        *why = FailureReasons::DeviceOpen(kind, path, 0, listCall);
        return false;
    }
    const Handle made = OpenSystem(path, kind, listCall, why);
    if (made == kInvalid) return false;
    int error = 0;
    if (!AttachEvents(&error)) {
        // The handle never reached device_, so no Use can hold it and it is released directly.
        Release(made);
        const FailureMeaning meaning = ErrorMeaning(error);
        why->code = meaning.code;
        why->reason = "open " + path + ": wake-up events: " + meaning.reason;
        return false;
    }
    device_ = made;
    closing_ = false;
    return true;
}

bool OsDevice::IsValid() {
    std::lock_guard<std::mutex> lock(mutex_);
    return device_ != kInvalid && !closing_;
}

void OsDevice::BeginClose() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (device_ == kInvalid || closing_) return;
    closing_ = true;
    SignalClosing();
}

void OsDevice::FinishClose() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (device_ == kInvalid || !closing_) return;
    // Also wakes when another closer already released the handle, so a second closer does not wait
    // forever.
    unused_.wait(lock, [this] { return users_ == 0 || device_ == kInvalid; });
    if (device_ == kInvalid) return;  // another closer finished meanwhile
    Release(device_);
    device_ = kInvalid;
    closing_ = false;
    unused_.notify_all();  // a second closer waiting above returns too
}

OsDevice::Use::Use(OsDevice& owner) : owner_(owner), device_(kInvalid) {
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    if (owner_.device_ != kInvalid && !owner_.closing_) {
        device_ = owner_.device_;
        ++owner_.users_;
    }
}

OsDevice::Use::~Use() {
    if (device_ == kInvalid) return;
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    if (--owner_.users_ == 0) owner_.unused_.notify_all();
}
