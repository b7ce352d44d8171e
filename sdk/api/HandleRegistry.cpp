#include "api/HandleRegistry.h"

#include "api/PrinterHandle.h"

HandleRegistry& HandleRegistry::Instance() {
    static HandleRegistry registry;
    return registry;
}

HandleRegistry::Slot* HandleRegistry::Find(PrinterHandle* handle) {
    for (Slot& slot : slots_) {
        if (slot.handle == handle) return &slot;
    }
    return nullptr;
}

PrinterHandle* HandleRegistry::TakeIfUnused(Slot* slot) {
    if (slot->registered || slot->holds > 0) return nullptr;
    PrinterHandle* unused = slot->handle;
    *slot = Slot{};
    return unused;
}

bool HandleRegistry::Register(PrinterHandle* handle) {
    if (!handle) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Slot* slot = Find(nullptr);
    if (!slot) return false;
    slot->handle = handle;
    slot->registered = true;
    slot->holds = 0;
    return true;
}

bool HandleRegistry::Acquire(PrinterHandle* handle) {
    if (!handle) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Slot* slot = Find(handle);
    if (!slot) return false;
    ++slot->holds;
    return true;
}

// The handle is destroyed after the lock is given up: its ports stop their reader threads
// on destruction, and a reader callback that calls into the interface meanwhile must find
// the registry free (it then fails at Acquire, the slot being gone).
void HandleRegistry::Release(PrinterHandle* handle) {
    if (!handle) return;
    PrinterHandle* unused = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot* slot = Find(handle);
        if (!slot || slot->holds == 0) return;
        --slot->holds;
        unused = TakeIfUnused(slot);
    }
    delete unused;
}

void HandleRegistry::Unregister(PrinterHandle* handle) {
    if (!handle) return;
    PrinterHandle* unused = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot* slot = Find(handle);
        if (!slot || !slot->registered) return;
        slot->registered = false;
        unused = TakeIfUnused(slot);
    }
    delete unused;
}

int HandleRegistry::LiveCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    int live = 0;
    for (const Slot& slot : slots_) {
        if (slot.handle) ++live;
    }
    return live;
}
