// Writes a job to the printer's port in chunks, so a long write shows progress and Ctrl-C
// can end it between or inside chunks (the interruption closes the port). The job is done
// only once PrinterPort::Finish saw it delivered (a CUPS queue prints it as one job then).
#ifndef VK_TOOLS_VKPRINT_JOBSENDER_H
#define VK_TOOLS_VKPRINT_JOBSENDER_H

#include <string>
#include <vector>

#include "vkprinter.h"

// Throws Failure with how far it got when the port takes less or Ctrl-C came.
void SendJob(PrinterHandle* handle, const std::vector<unsigned char>& bytes,
             const std::string& label);

#endif
