// The process-wide table of live handles. A handle's registration (given up by Port_Close)
// is kept apart from the holds of calls in progress, so a second close can never drop a
// reference that another call still holds. A handle is destroyed when it is no longer
// registered and no call holds it.
#ifndef VK_API_HANDLEREGISTRY_H
#define VK_API_HANDLEREGISTRY_H

#include <mutex>

struct PrinterHandle;

class HandleRegistry {
public:
    static constexpr int kCapacity = 100;

    static HandleRegistry& Instance();

    // Takes the lowest free slot; false when the table is full or the handle is null.
    bool Register(PrinterHandle* handle);
    // Adds a hold; false for a pointer that is not in the table (never registered or gone).
    // The pointer is only compared, never dereferenced.
    bool Acquire(PrinterHandle* handle);
    // Drops a hold; destroys the handle when that was the last reference.
    void Release(PrinterHandle* handle);
    // Gives up the registration once; later calls do nothing. Destroys the handle when no
    // call holds it.
    void Unregister(PrinterHandle* handle);

    int LiveCount();

private:
    HandleRegistry() = default;

    struct Slot {
        PrinterHandle* handle = nullptr;
        bool registered = false;
        int holds = 0;
    };

    Slot* Find(PrinterHandle* handle);  // caller holds mutex_
    // Clears the slot when nothing keeps the handle; returns the handle to destroy, or null.
    PrinterHandle* TakeIfUnused(Slot* slot);  // caller holds mutex_

    std::mutex mutex_;
    Slot slots_[kCapacity];
};

#endif
