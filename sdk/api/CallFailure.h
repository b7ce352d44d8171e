// How the call interface makes sure a failed call leaves its reason for the calling thread:
// the reason a deeper layer gave during the call, else the port's own kept reason, else one
// naming the call's kind of failure.
#ifndef VK_API_CALLFAILURE_H
#define VK_API_CALLFAILURE_H

struct PrinterHandle;

namespace CallFailure {

// Where the reasons stood when a call began, to tell a reason given during the call from
// an older one.
struct Mark {
    unsigned long threadSequence;
    unsigned long long keptStamp;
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
// otherwise copies the port's kept reason when the port kept it during the call or is
// closed (it says why); otherwise the command itself could not be built.
void WorkFailed(PrinterHandle& handle, const Mark& mark);
// A write took only written of length bytes: the port's reason when it kept one for this
// (a time-out, or a hangup with the count added), else a general one with the count.
void WriteFellShort(PrinterHandle& handle, int written, int length);
// An open step failed: the reason of whichever of the handle's ports tried to open.
void OpenFailed(PrinterHandle& handle, const Mark& mark);

}  // namespace CallFailure

#endif
