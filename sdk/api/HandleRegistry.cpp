#include "api/HandleRegistry.h"

#include <system_error>
#include <thread>

#include "api/PrinterHandle.h"

namespace {
// Token layout: generation above the slot number, slot number + 1 in the low bits, so 0 is
// never a token and the generation alone makes each one unique. The generation wraps within
// what a pointer holds: with 32-bit pointers a slot repeats a token after 2^25 opens, and a
// live token always matches its slot.
constexpr std::uint64_t kSlotBits = HandleRegistry::kSlotBits;
static_assert((1u << kSlotBits) > HandleRegistry::kCapacity, "slot numbers must fit");

PrinterHandle* TokenOf(int index, std::uint64_t generation) {
    const std::uint64_t value = (generation << kSlotBits) | static_cast<std::uint64_t>(index + 1);
    return reinterpret_cast<PrinterHandle*>(static_cast<std::uintptr_t>(value));
}
}  // namespace

HandleRegistry& HandleRegistry::Instance() {
    static HandleRegistry registry;
    return registry;
}

HandleRegistry::Slot* HandleRegistry::Find(PrinterHandle* token) {
    const std::uint64_t value = reinterpret_cast<std::uintptr_t>(token);
    const std::uint64_t index = value & ((1u << kSlotBits) - 1);
    if (index == 0 || index > kCapacity) return nullptr;
    Slot& slot = slots_[index - 1];
    if (!slot.object || slot.generation != (value >> kSlotBits)) return nullptr;
    return &slot;
}

PrinterHandle* HandleRegistry::TakeIfUnused(Slot* slot) {
    if (slot->registered || slot->holds > 0) return nullptr;
    PrinterHandle* unused = slot->object;
    slot->object = nullptr;
    return unused;
}

void HandleRegistry::Destroy(PrinterHandle* object) {
    if (!object) return;
    if (object->currentPort && VKIO::InCallbackOf(object->currentPort)) {
        // The ports' destructors join their reader and close threads, and this is one of
        // them: it finishes the callback first, then the other thread can wait for it.
        try {
            std::thread([object] { delete object; }).detach();
            return;
        } catch (const std::system_error&) {
            // No thread to spare: leaking one handle beats destroying it under our feet.
            return;
        }
    }
    delete object;
}

PrinterHandle* HandleRegistry::Register(PrinterHandle* object) {
    if (!object) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < kCapacity; ++i) {
        Slot& slot = slots_[i];
        if (slot.object) continue;
        slot.object = object;
        slot.generation = slot.generation >= kGenerationLimit ? 1 : slot.generation + 1;
        slot.registered = true;
        slot.holds = 0;
        return TokenOf(i, slot.generation);
    }
    return nullptr;
}

void HandleRegistry::SetFreeSlotGenerationsForTest(std::uint64_t generation) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Slot& slot : slots_)
        if (!slot.object) slot.generation = generation;
}

PrinterHandle* HandleRegistry::Acquire(PrinterHandle* token) {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot* slot = Find(token);
    if (!slot) return nullptr;
    ++slot->holds;
    return slot->object;
}

// The handle is destroyed after the lock is given up: its ports stop their reader threads
// on destruction, and a reader callback that calls into the interface meanwhile must find
// the registry free (it then fails at Acquire, the slot being gone).
void HandleRegistry::Release(PrinterHandle* token) {
    PrinterHandle* unused = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot* slot = Find(token);
        if (!slot || slot->holds == 0) return;
        --slot->holds;
        unused = TakeIfUnused(slot);
    }
    Destroy(unused);
}

void HandleRegistry::Unregister(PrinterHandle* token) {
    PrinterHandle* unused = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot* slot = Find(token);
        if (!slot || !slot->registered) return;
        slot->registered = false;
        unused = TakeIfUnused(slot);
    }
    Destroy(unused);
}

PrinterHandle* HandleRegistry::ObjectOf(PrinterHandle* token) {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot* slot = Find(token);
    return slot ? slot->object : nullptr;
}

int HandleRegistry::LiveCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    int live = 0;
    for (const Slot& slot : slots_) {
        if (slot.object) ++live;
    }
    return live;
}
