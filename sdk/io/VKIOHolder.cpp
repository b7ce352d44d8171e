/*
 * Forwards each port operation of a printer object to the attached VKIO and adds nothing of its
 * own. While no port is attached, each call returns -1 or false, or does nothing. The holder never
 * owns the port: attaching, detaching and destroying the holder leave the port's lifetime to
 * whoever created it.
 */
#include "io/VKIOHolder.h"

// Defaulted, so the attached port is neither closed nor deleted; that stays with the port's owner.
VKIOHolder::~VKIOHolder() = default;

// Only swaps the pointer: the previous port is not closed or told. Passing nullptr detaches, after
// which every forward takes its no-port branch.
void VKIOHolder::SetIO(VKIO* port) { io = port; }
VKIO* VKIOHolder::GetIO() { return io; }
bool VKIOHolder::Open(const char* name) { return io && io->Open(name); }
bool VKIOHolder::OpenA(const char* name) { return io && io->Open(name); }
bool VKIOHolder::OpenW(const char16_t* name) { return io && io->OpenW(name); }
bool VKIOHolder::IsOpen() { return io && io->IsOpen(); }

// Uses SafeClose rather than the port's Close, so the once-only close runs with its closed
// callback; the port's Close never calls callbacks.
void VKIOHolder::Close() {
    if (io) io->SafeClose();
}

void VKIOHolder::Delay(unsigned milliseconds) {
    if (io) io->Delay(milliseconds);
}

// Goes through LockedWriteRaw so the raw bytes are sent under the port's write lock and cannot
// interleave with a Write, WriteAll or query command from another thread.
int VKIOHolder::WriteRaw(const unsigned char* bytes, int length, unsigned timeoutMs) {
    return io ? io->LockedWriteRaw(bytes, length, timeoutMs) : -1;
}

int VKIOHolder::Read(unsigned char* buffer, int length, unsigned timeoutMs) {
    return io ? io->Read(buffer, length, timeoutMs) : -1;
}

void VKIOHolder::ClearInput() {
    if (io) io->ClearInput();
}

// Same effect as ClearInput on the attached port.
void VKIOHolder::DiscardInput() {
    if (io) io->ClearInput();
}

int VKIOHolder::Write(const unsigned char* bytes, int length, unsigned timeoutMs) {
    return io ? io->Write(bytes, length, timeoutMs) : -1;
}

int VKIOHolder::ReadBytes(unsigned char* buffer, int length, unsigned timeoutMs) {
    return io ? io->Read(buffer, length, timeoutMs) : -1;
}

int VKIOHolder::ReadUntil(unsigned char* buffer, int maxLength, unsigned timeoutMs,
                          unsigned char terminator) {
    return io ? io->ReadUntil(buffer, maxLength, timeoutMs, terminator) : -1;
}

int VKIOHolder::ReadUntilPattern(unsigned char* buffer, int maxLength, unsigned timeoutMs,
                                 const unsigned char* pattern, int patternLength, bool* found) {
    return io ? io->ReadUntilPattern(buffer, maxLength, timeoutMs, pattern, patternLength, found)
              : -1;
}

int VKIOHolder::ReadExact(unsigned char* buffer, int length, unsigned timeoutMs) {
    return io ? io->ReadExact(buffer, length, timeoutMs) : -1;
}

int VKIOHolder::WriteAll(const unsigned char* bytes, int length, unsigned timeoutMs) {
    return io ? io->WriteAll(bytes, length, timeoutMs) : -1;
}

int VKIOHolder::QueryByte(const unsigned char* command, int length, unsigned timeoutMs) {
    return io ? io->QueryByte(command, length, timeoutMs) : -1;
}

int VKIOHolder::Query(const unsigned char* command, int commandLength, unsigned char* reply,
                      int replyLength, unsigned timeoutMs) {
    return io ? io->Query(command, commandLength, reply, replyLength, timeoutMs) : -1;
}

void VKIOHolder::SetReceivedCallback(ReceivedCallback callback, void* user) {
    if (io) io->SetReceivedCallback(callback, user);
}

void VKIOHolder::SetWrittenCallback(WrittenCallback callback, void* user) {
    if (io) io->SetWrittenCallback(callback, user);
}
