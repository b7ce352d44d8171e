// The calling thread's one error record: a VK_ERR_* code and one sentence saying what failed
// and why, read back with Port_GetLastError/Port_GetLastErrorText. Any layer fills it the
// moment it knows the reason, on the thread where the failure happens (a port's own failures
// arrive through LastErrorText); a thread only ever sees its own failures, like errno.
#ifndef VK_IO_THREADLASTERROR_H
#define VK_IO_THREADLASTERROR_H

#include <string>

namespace ThreadLastError {

// Replaces the calling thread's last error.
void Set(int code, std::string text);

int Code();
// Valid until the calling thread's next Set.
const char* Text();

// Records a port's failure (see LastErrorText) as the calling thread's last error, marked as
// the port's, so a caller that knows more can put it in context.
void SetFromPort(int code, std::string text);

// Changes with every Set on the calling thread: a call compares it before and after its work
// to learn whether a deeper layer already gave a reason.
unsigned long Sequence();
// Whether the record was last filled by a port (SetFromPort) rather than by a caller.
bool FromPort();

}  // namespace ThreadLastError

#endif
