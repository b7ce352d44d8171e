// Writes a long block in slices so that a job can report the bytes taken and stop within a
// slice when cancelled, while the whole write keeps one overall time-out.
#ifndef SLICEDWRITE_H
#define SLICEDWRITE_H

#include "vkprinter.h"

// Bytes per slice, and the longest a single slice may wait for the port.
constexpr int kWriteSliceBytes = 64 * 1024;
constexpr int kWriteSliceWaitMs = 400;

// Writes length bytes with Port_Write within timeoutMs overall. Returns the bytes taken, or -1
// when the port took none and reported a failure. Outside a job it reports nothing and never
// stops early; inside one it reports progress and stops at the first slice after a cancel. A
// slice that falls short for any reason but time ends the write.
// The calling thread's last error is that of the failing slice.
int writeInSlices(PrinterHandle* handle, const char* bytes, int length, int timeoutMs);

#endif
