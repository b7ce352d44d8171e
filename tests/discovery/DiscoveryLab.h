// A private network for discovery tests: a searching namespace and a printer namespace
// joined by one or two veth pairs (link i: 10.77.<i+1>.1 on the searching side,
// 10.77.<i+1>.2 on the printer side), a scripted printer on UDP port 3289, and a runner
// that searches from a thread inside the searching namespace. Nothing is ever sent from the
// test's own namespace: a thread that cannot confirm where it is sends nothing.
#ifndef VK_TESTS_DISCOVERY_DISCOVERYLAB_H
#define VK_TESTS_DISCOVERY_DISCOVERYLAB_H

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "NetNamespace.h"

using Bytes = std::vector<unsigned char>;
using Mac = std::array<unsigned char, 6>;

// A well-formed 184-byte answer.
Bytes MakeAnswer(const Mac& mac, const std::string& name);

class DiscoveryLab {
public:
    explicit DiscoveryLab(int links);

    // Empty when the lab is ready, otherwise why it is not. Isolated() is false when this
    // machine cannot make namespaces at all (the test skips); any other problem fails it.
    const std::string& Problem() const { return problem_; }
    bool Isolated() const { return searcher_.Valid() && printer_.Valid(); }

    static std::string SearcherAddress(int link);  // "10.77.1.1"
    static std::string PrinterAddress(int link);   // "10.77.1.2"

    const NetNamespace& Searcher() const { return searcher_; }
    const NetNamespace& Printer() const { return printer_; }

private:
    NetNamespace searcher_;
    NetNamespace printer_;
    std::string problem_;
};

// The printer side: bound to 0.0.0.0:3289 in its namespace, it records every datagram that
// arrives and sends back, to the sender, whatever the script gives for it.
class Responder {
public:
    struct Query {
        std::string from;  // sender address
        std::string to;    // destination address of the datagram
        Bytes bytes;
    };
    using Script = std::function<std::vector<Bytes>(const Query& query)>;

    Responder(const NetNamespace& where, Script script);
    ~Responder();  // stops and joins

    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    bool Ready();  // waits until the socket is bound (or failed)
    std::vector<Query> Queries();
    // Waits until at least `count` queries arrived.
    bool WaitForQueries(std::size_t count, int timeoutMs);

private:
    void Serve(const NetNamespace& where);

    Script script_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int state_ = 0;  // 0 starting, 1 serving, -1 failed
    int wake_ = -1;  // eventfd that ends Serve
    std::vector<Query> queries_;
    std::thread thread_;
};

// One callback as the search reported it; wide texts are narrowed unit by unit (units above
// 0xFF become '?').
struct Report {
    bool hasLocal = false;
    std::string local, mac, ip, name;
};

struct SearchRun {
    bool ran = false;  // false: the thread could not enter the namespace, nothing was called
    int result = -1;
    std::vector<Report> reports;
    double seconds = 0;  // how long the call took
};

enum class Form { Narrow, Wide };
inline void PrintTo(Form form, std::ostream* out) {
    *out << (form == Form::Narrow ? "narrow" : "wide");
}

// Calls the discovery call of the given form from a thread inside `where` and waits for it.
SearchRun RunSearch(const NetNamespace& where, Form form, int timeoutMs, const int* stop);

#endif
