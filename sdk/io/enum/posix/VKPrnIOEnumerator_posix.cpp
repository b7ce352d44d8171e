#include "io/enum/posix/VKPrnIOEnumerator_posix.h"

#include <algorithm>
#include <cstring>

#include "io/posix/CupsServerConnection_posix.h"

std::vector<std::string> VKPrnIOEnumerator_posix::QueueNames(int count,
                                                             const cups_dest_t* dests) {
    std::vector<std::string> names;
    if (!dests) return names;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = dests[i];
        if (!dest.name || !dest.name[0]) continue;
        // A queue opens by its name alone; "queue/instance" would name no queue.
        if (std::find(names.begin(), names.end(), dest.name) != names.end()) continue;
        names.emplace_back(dest.name);
    }
    return names;
}

std::vector<std::string> VKPrnIOEnumerator_posix::ListEntries() {
    // One bound for the whole enumeration, which lists twice.
    const auto now = CupsServerConnection::Clock::now();
    if (deadline_ == CupsServerConnection::Clock::time_point())
        deadline_ = now + std::chrono::milliseconds(kServerTimeoutMs);
    if (now >= deadline_) return {};
    CupsServerConnection connection;
    if (!connection.Connect(deadline_)) return {};
    // Asked by hand: cupsGetDests2 also asks for the default destination with waits of its
    // own, browses the network for printers that are no queues, and reads lpoptions.
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char* const kWanted[] = {"printer-name"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1,
                  nullptr, kWanted);
    ipp_t* response = connection.Request(request, "/");
    if (connection.GaveUp()) deadline_ = now;  // the second listing would wait in vain
    std::vector<std::string> names;
    try {
        for (ipp_attribute_t* attribute = response ? ippFirstAttribute(response) : nullptr;
             attribute; attribute = ippNextAttribute(response)) {
            const char* attributeName = ippGetName(attribute);
            if (!attributeName || std::strcmp(attributeName, "printer-name") != 0 ||
                ippGetValueTag(attribute) != IPP_TAG_NAME)
                continue;
            const char* name = ippGetString(attribute, 0, nullptr);
            if (!name || !*name || std::find(names.begin(), names.end(), name) != names.end())
                continue;
            names.emplace_back(name);
        }
    } catch (...) {
        ippDelete(response);
        throw;
    }
    ippDelete(response);
    return names;
}
