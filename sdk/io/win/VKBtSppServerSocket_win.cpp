/*
 * Bluetooth listening socket on this platform: listen and accept always fail.
 */
#include "io/win/VKBtSppServerSocket_win.h"

bool VKBtSppServerSocket_win::Listen(const char*) { return false; }
void VKBtSppServerSocket_win::Close() {}
bool VKBtSppServerSocket_win::Accept(int, VKBtSppBaseIO*, char*) { return false; }
