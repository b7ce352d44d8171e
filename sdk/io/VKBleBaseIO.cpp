/*
 * Default bodies: Open forwards to Connect, which fails, and the options are ignored.
 */
#include "io/VKBleBaseIO.h"

bool VKBleBaseIO::Open(const char* address) { return Connect(address); }
bool VKBleBaseIO::Connect(const char*) { return false; }
void VKBleBaseIO::SetOptions(int, int, int, int) {}
