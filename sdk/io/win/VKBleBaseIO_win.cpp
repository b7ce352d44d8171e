/*
 * Bluetooth LE on this platform: connecting always fails, options are ignored.
 */
#include "io/win/VKBleBaseIO_win.h"

bool VKBleBaseIO_win::Connect(const char*) { return false; }
void VKBleBaseIO_win::SetOptions(int, int, int, int) {}
