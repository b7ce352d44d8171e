// The calling thread's last failure: a VK_ERR_* code and one sentence saying what failed and
// why, read back with Port_GetLastError/Port_GetLastErrorText. Any layer records here the
// moment it knows the reason; a thread only ever sees its own failures, like errno.
#ifndef VK_IO_THREADLASTERROR_H
#define VK_IO_THREADLASTERROR_H

#include <string>

namespace ThreadLastError {

// Replaces the calling thread's last error.
void Set(int code, std::string text);

int Code();
// Valid until the calling thread's next Set.
const char* Text();

// Changes with every Set on the calling thread: a call compares it before and after its work
// to learn whether a deeper layer already gave a reason.
unsigned long Sequence();

}  // namespace ThreadLastError

#endif
