// Print queues of the CUPS server the process talks to (CUPS_SERVER, client.conf or the
// local daemon), in the order CUPS returns them. A server that does not answer ends the
// enumeration empty after kServerTimeoutMs at most.
#ifndef VK_IO_ENUM_VKPRNIOENUMERATOR_POSIX_H
#define VK_IO_ENUM_VKPRNIOENUMERATOR_POSIX_H

#include <cups/cups.h>

#include <string>
#include <vector>

#include "io/posix/CupsServerConnection_posix.h"
#include "io/enum/VKPrnIOEnumerator.h"

class VKPrnIOEnumerator_posix : public VKPrnIOEnumerator {
public:
    static constexpr int kServerTimeoutMs = 5000;

    VKPrnIOEnumerator_posix() = default;

    // The queue names in a destination list: each queue once (instances from lpoptions name
    // the same queue and are not listed again), unnamed entries left out. May throw
    // std::bad_alloc.
    static std::vector<std::string> QueueNames(int count, const cups_dest_t* dests);

protected:
    std::vector<std::string> ListEntries() override;

private:
    CupsServerConnection::Clock::time_point deadline_{};
};

#endif
