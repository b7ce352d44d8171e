#include "io/posix/VKBleBaseIO_posix.h"

// Connect always fails and SetOptions ignores its values.
bool VKBleBaseIO_posix::Connect(const char*) { return false; }
void VKBleBaseIO_posix::SetOptions(int, int, int, int) {}
