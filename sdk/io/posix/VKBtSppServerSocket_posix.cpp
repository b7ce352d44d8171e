#include "io/posix/VKBtSppServerSocket_posix.h"

// Listen and Accept always fail, and Close does nothing.
bool VKBtSppServerSocket_posix::Listen(const char*) { return false; }
void VKBtSppServerSocket_posix::Close() {}
bool VKBtSppServerSocket_posix::Accept(int, VKBtSppBaseIO*, char*) { return false; }
