// A wake-up descriptor (Linux eventfd) that poll() can watch beside a device or socket, so
// another thread can end a wait at once. Once signalled it stays readable until drained.
#ifndef VK_IO_WAKEUPEVENT_H
#define VK_IO_WAKEUPEVENT_H

class WakeupEvent {
public:
    WakeupEvent() = default;  // no descriptor until Create: ports that never open use none
    ~WakeupEvent();

    WakeupEvent(const WakeupEvent&) = delete;
    WakeupEvent& operator=(const WakeupEvent&) = delete;

    bool Create();  // true once a descriptor exists (made now or earlier); errno on failure
    bool IsValid() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    void Signal();  // never blocks; nothing without a descriptor
    void Drain();   // never blocks; makes the descriptor unreadable again

private:
    int fd_ = -1;
};

#endif
