// Platform-neutral spooler port: the bytes go to an installed print queue as raw documents,
// one print job per flush. It starts no reader, so Read fails (-1) and every transaction
// that waits for a reply fails (-3) at once. Every open fails until a platform half opens a
// queue.
#ifndef VK_IO_VKPRNIO_H
#define VK_IO_VKPRNIO_H

#include <string>

#include "io/VKThreadIO.h"

class VKPrnIO : public virtual VKThreadIO {
public:
    static constexpr const char* kDocumentName = "PrinterIO";

    // A queue passes the job on; the printer's answers never come back through it. A query
    // sent anyway would print as a job of request bytes.
    bool CanReadAnswers() override { return false; }
    std::string NoAnswersReason() override {
        return "a print queue cannot read the printer's answers (open the printer's own port "
               "for status queries)";
    }

    // The reason a write keeps while its ticket is abandoned after an earlier failure
    // (earlierReason): nothing more is taken until the next flush.
    static std::string EarlierWriteFailed(const std::string& earlierReason) {
        return "an earlier write of this ticket failed (" + earlierReason +
               "); nothing more is taken until Port_Flush starts the next ticket";
    }
};

#endif
