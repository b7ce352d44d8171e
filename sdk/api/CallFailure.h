// How the call interface makes sure a failed call leaves its reason for the calling thread:
// the reason a deeper layer put in the thread's error record during the call, else (for a port
// another thread found broken) the port's kept reason, else one naming the call's kind of
// failure.
#ifndef VK_API_CALLFAILURE_H
#define VK_API_CALLFAILURE_H

struct PrinterHandle;

namespace CallFailure {

// Where the thread's error record stood when a call began, to tell a reason given during the
// call from an older one.
struct Mark {
    unsigned long threadSequence;
};
Mark Begin();

// A null, closed or foreign handle.
void InvalidHandle(const PrinterHandle* handle);
// The registry is full.
void TooManyHandles();
// An argument the call refuses before doing anything; sentence says which and why.
void InvalidArgument(const char* sentence);
// Called inside a catch block: out of memory, or an unexpected failure.
void Exception() noexcept;
// The work on a live handle failed. Keeps a reason given on this thread during the call;
// otherwise copies the port's kept reason when the port is closed (it says why); otherwise
// the command itself could not be built.
void WorkFailed(PrinterHandle& handle, const Mark& mark);
// A write took only written of length bytes: the port's reason when it kept one for this
// (a time-out, or a hangup with the count added), else a general one with the count.
void WriteFellShort(PrinterHandle& handle, int written, int length);
// An open step failed: the reason the port that tried to open gave, else a general one.
void OpenFailed(PrinterHandle& handle, const Mark& mark);

}  // namespace CallFailure

#endif
