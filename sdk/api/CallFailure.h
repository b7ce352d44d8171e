// How the call interface makes sure a failed call leaves its reason for the calling thread:
// the reason a deeper layer gave during the call, else the port's own kept reason, else one
// naming the call's kind of failure.
#ifndef VK_API_CALLFAILURE_H
#define VK_API_CALLFAILURE_H

struct PrinterHandle;

namespace CallFailure {

// A null, closed or foreign handle.
void InvalidHandle(const PrinterHandle* handle);
// An argument the call refuses before doing anything; sentence says which and why.
void InvalidArgument(const char* sentence);
// Called inside a catch block: out of memory, or an unexpected failure.
void Exception() noexcept;
// The work on a live handle failed. Keeps a reason given since the thread's last-error
// sequence was sequenceBefore; otherwise copies the port's kept reason, or a general one.
void WorkFailed(PrinterHandle& handle, unsigned long sequenceBefore);
// A write took only written of length bytes: the port's reason when it kept one for this,
// else a general one with the count.
void WriteFellShort(PrinterHandle& handle, int written, int length);
// An open step failed: the reason of whichever of the handle's ports tried to open.
void OpenFailed(PrinterHandle& handle, unsigned long sequenceBefore);

}  // namespace CallFailure

#endif
