// The process-wide table of live handles. Callers never see the object's address: an open
// returns a token made of the slot and that slot's generation, which is never dereferenced
// and never handed out twice in a process, so a stale token can never reach the object that
// took its slot later. A handle's registration (given up by Port_Close) is kept apart from
// the holds of calls in progress, so a second close can never drop a reference that another
// call still holds. A handle is destroyed when it is no longer registered and no call holds it.
#ifndef VK_API_HANDLEREGISTRY_H
#define VK_API_HANDLEREGISTRY_H

#include <cstdint>
#include <mutex>

struct PrinterHandle;

class HandleRegistry {
public:
    static constexpr int kCapacity = 100;

    static HandleRegistry& Instance();

    // Takes the lowest free slot and returns the token that names this registration; null
    // when the table is full or the handle is null.
    PrinterHandle* Register(PrinterHandle* object);
    // Adds a hold and returns the object behind the token; null for a token that names no
    // live registration (never issued, closed and gone, or any other value).
    PrinterHandle* Acquire(PrinterHandle* token);
    // Drops a hold; destroys the handle when that was the last reference.
    void Release(PrinterHandle* token);
    // Gives up the registration once; later calls do nothing. Destroys the handle when no
    // call holds it.
    void Unregister(PrinterHandle* token);

    // The object behind a live token, without a hold: for tests and diagnostics that reach
    // into a handle the caller keeps open. Null for a stale token.
    PrinterHandle* ObjectOf(PrinterHandle* token);

    int LiveCount();

    // The largest generation a token can carry in a pointer; the next one is 1 again.
    static constexpr int kSlotBits = 7;
    static constexpr std::uint64_t kGenerationLimit =
        static_cast<std::uint64_t>(UINTPTR_MAX) >> kSlotBits;
    // Tests: every free slot continues from this generation (to reach the wrap).
    void SetFreeSlotGenerationsForTest(std::uint64_t generation);

private:
    HandleRegistry() = default;

    struct Slot {
        PrinterHandle* object = nullptr;
        std::uint64_t generation = 0;  // raised by every registration, kept when freed
        bool registered = false;
        int holds = 0;
    };

    Slot* Find(PrinterHandle* token);  // caller holds mutex_
    // Clears the slot when nothing keeps the handle; returns the handle to destroy, or null.
    PrinterHandle* TakeIfUnused(Slot* slot);  // caller holds mutex_
    // Destroys a handle no one references. On a thread running one of the handle's own
    // callbacks, the destruction (which waits for that thread) goes to a thread of its own.
    static void Destroy(PrinterHandle* object);

    std::mutex mutex_;
    Slot slots_[kCapacity];
};

#endif
