// An operation's view of its port's cancel sequence (see VKIO::Cancel): raised once the
// sequence differs from the value taken when the operation began, so a cancel that came
// before the operation leaves it alone. The systems' waits (OsDevice, OsSocket) end when
// it is raised.
#ifndef VK_IO_CANCELWATCH_H
#define VK_IO_CANCELWATCH_H

#include <atomic>

struct CancelWatch {
    const std::atomic<unsigned>* sequence;
    unsigned taken;
    bool Raised() const { return sequence && sequence->load() != taken; }
};

#endif
