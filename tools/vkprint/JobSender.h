// Writes a job to the printer's port in chunks, so Ctrl-C can end it between or inside chunks
// (the interruption cancels the pending write). While it writes, a progress line on standard
// error (a terminal) shows how far it got, and says so when the printer has taken nothing for
// a while. The job is done only once PrinterPort::Finish saw it delivered (a CUPS queue prints
// it as one job then).
#ifndef VK_TOOLS_VKPRINT_JOBSENDER_H
#define VK_TOOLS_VKPRINT_JOBSENDER_H

#include <string>
#include <vector>

#include "PrinterPort.h"

// Throws Failure with how far it got when the port takes less or Ctrl-C came; after Ctrl-C
// the port is closed, and the failure tells what was handed to the system and what of it the
// printer took.
void SendJob(PrinterPort& port, const std::vector<unsigned char>& bytes, const std::string& label);

#endif
