/*
 * Builds the network side of the discovery tests. DiscoveryLab joins two namespaces with veth
 * pairs, Responder serves UDP from a thread inside the printer namespace, and RunSearch calls
 * discovery from a thread inside the searching namespace. Responder's thread and the test thread
 * share state_ and queries_ under mutex_, and changed_ wakes waiters on each change. Ready must
 * succeed before a search starts, so the socket is bound when queries go out. Callbacks append
 * reports to the SearchRun's vector, and wide texts are narrowed first.
 */
#include "discovery/DiscoveryLab.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "vkprinter.h"

namespace {

constexpr unsigned short kPrinterPort = 3289;

// Zeroed buffer, so a failed conversion yields an empty string.
std::string Dotted(in_addr address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// Units up to 0xFF stay one byte and larger units become '?': é (0xE9) stays 0xE9, € (0x20AC)
// gives '?'. A null pointer gives an empty string.
std::string Narrowed(const char16_t* text) {
    std::string narrow;
    for (; text && *text; ++text) narrow += *text <= 0xFF ? static_cast<char>(*text) : '?';
    return narrow;
}

// user must point to a std::vector<Report>; a null local address is stored as hasLocal false with
// empty text.
void OnNarrow(const char* local, const char* mac, const char* ip, const char* name,
              void* user) {
    static_cast<std::vector<Report>*>(user)->push_back(
        {local != nullptr, local ? local : "", mac, ip, name});
}

void OnWide(const char16_t* local, const char16_t* mac, const char16_t* ip,
            const char16_t* name, void* user) {
    static_cast<std::vector<Report>*>(user)->push_back(
        {local != nullptr, Narrowed(local), Narrowed(mac), Narrowed(ip), Narrowed(name)});
}

}  // namespace

Bytes MakeAnswer(const Mac& mac, const std::string& name) {
    // 184 zero bytes, a six-byte signature at 0, the MAC at 14..19 and the name at 56. The name is
    // cut to 128 bytes, exactly the end (56 + 128 = 184), so a 128-byte name has no terminating
    // zero.
    Bytes answer(184, 0);
    const unsigned char signature[] = {0x45, 0x50, 0x53, 0x4F, 0x4E, 0x71};
    std::memcpy(answer.data(), signature, sizeof signature);
    std::memcpy(answer.data() + 14, mac.data(), mac.size());
    std::memcpy(answer.data() + 56, name.data(), std::min<std::size_t>(name.size(), 128));
    return answer;
}

std::string DiscoveryLab::SearcherAddress(int link) {
    return "10.77." + std::to_string(link + 1) + ".1";
}

std::string DiscoveryLab::PrinterAddress(int link) {
    return "10.77." + std::to_string(link + 1) + ".2";
}

DiscoveryLab::DiscoveryLab(int links) {
    // Without both namespaces no link is built; Problem() takes the searcher's error first.
    if (!searcher_.Valid() || !printer_.Valid()) {
        problem_ = !searcher_.Valid() ? searcher_.Error() : printer_.Error();
        return;
    }
    for (int link = 0; link < links; ++link) {
        // Link i uses vkd(2i) and vkd(2i+1): link 1 gives vkd2 on the searcher side and vkd3,
        // which the netns clause moves to the printer namespace.
        const std::string near = "vkd" + std::to_string(2 * link);
        const std::string far = "vkd" + std::to_string(2 * link + 1);
        // The printer half runs only after its interface has been moved in, and each && chain
        // stops at its first failing command.
        if (!searcher_.Shell("ip link add " + near + " type veth peer name " + far + " netns " +
                             printer_.Path() + " && ip addr add " + SearcherAddress(link) +
                             "/24 dev " + near + " && ip link set " + near + " up") ||
            !printer_.Shell("ip addr add " + PrinterAddress(link) + "/24 dev " + far +
                            " && ip link set " + far + " up")) {
            // Earlier links stay in place.
            problem_ = "veth link " + std::to_string(link) + " cannot be set up";
            return;
        }
    }
}

Responder::Responder(const NetNamespace& where, Script script) : script_(std::move(script)) {
    // Created before the thread starts, so Serve sees a valid eventfd or -1; where is captured by
    // reference and must outlive this object.
    wake_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this, &where] { Serve(where); });
}

Responder::~Responder() {
    const std::uint64_t one = 1;
    // Makes a blocked poll return at once rather than after 100 ms.
    if (wake_ >= 0 && write(wake_, &one, sizeof one) < 0) {
        // The serving loop also ends on its own poll limit below.
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only serving becomes stopping (2), so a failed -1 stays visible; a still-starting Serve
        // ends on its first poll because the eventfd stays readable.
        state_ = state_ == 1 ? 2 : state_;
    }
    // Joined before wake_ is closed, so Serve never polls a closed descriptor.
    thread_.join();
    if (wake_ >= 0) close(wake_);
}

void Responder::Serve(const NetNamespace& where) {
    int fd = -1;
    // Shared exit for every setup failure; setting -1 wakes Ready, which then returns false.
    auto fail = [&] {
        if (fd >= 0) close(fd);
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = -1;
        changed_.notify_all();
    };
    // Enter precedes socket() so the socket is made in the namespace this thread entered.
    if (wake_ < 0 || !where.Enter()) return fail();
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(kPrinterPort);
    // IP_PKTINFO makes recvmsg return the destination address, which fills Query::to.
    if (fd < 0 || setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
        return fail();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == 0) state_ = 1;
        changed_.notify_all();
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (state_ != 1) break;
        }
        pollfd waits[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
        // A poll error or a wake ends the loop; a timeout only loops back to recheck state_.
        if (poll(waits, 2, 100) < 0 || (waits[1].revents & POLLIN)) break;
        if (!(waits[0].revents & POLLIN)) continue;
        unsigned char buffer[2048];
        alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))];
        sockaddr_in from{};
        iovec part{buffer, sizeof buffer};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(fd, &message, 0);
        if (got < 0) continue;
        Query query{Dotted(from.sin_addr), "", Bytes(buffer, buffer + got)};
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                query.to = Dotted(info.ipi_addr);
            }
        }
        // Runs without the lock, so the script may take its own locks or time.
        const std::vector<Bytes> answers = script_ ? script_(query) : std::vector<Bytes>{};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the answers are sent, so a woken waiter may run before they leave.
            queries_.push_back(query);
            changed_.notify_all();
        }
        for (const Bytes& answer : answers) {
            sendto(fd, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from),
                   sizeof from);
            // Paced, so a long batch never overruns the searcher's receive buffer.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    close(fd);
}

bool Responder::Ready() {
    std::unique_lock<std::mutex> lock(mutex_);
    // After 10 s still starting counts as not ready.
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return state_ != 0; });
    return state_ == 1;
}

std::vector<Responder::Query> Responder::Queries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queries_;
}

bool Responder::WaitForQueries(std::size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // True at once if count is already reached, and always for 0; false on timeout.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return queries_.size() >= count; });
}

SearchRun RunSearch(const NetNamespace& where, Form form, int timeoutMs, const int* stop) {
    SearchRun run;
    // Only this thread enters the namespace; join keeps the by-reference captures valid.
    std::thread searcher([&] {
        // On failure ran stays false and result -1.
        if (!where.Enter()) return;
        run.ran = true;
        const auto start = std::chrono::steady_clock::now();
        run.result = form == Form::Narrow
                         ? Port_DiscoverNetPrinters(timeoutMs, stop, OnNarrow, &run.reports)
                         : Port_DiscoverNetPrintersW(timeoutMs, stop, OnWide, &run.reports);
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    searcher.join();
    return run;
}
