#include "io/enum/VKPrnIOEnumerator_posix.h"

#include <algorithm>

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
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> names;
    try {
        names = QueueNames(count, dests);
    } catch (...) {
        cupsFreeDests(count, dests);
        throw;
    }
    cupsFreeDests(count, dests);
    return names;
}
