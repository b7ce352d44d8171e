#include "io/enum/VKPrnIOEnumerator_posix.h"

#include <algorithm>

#include "io/CupsServerConnection_posix.h"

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
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(connection.Http(), &dests);
    if (connection.GaveUp()) deadline_ = now;  // the second listing would wait in vain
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
