// Finds the requests a receipt printer answers in the byte stream it is sent: DLE EOT n
// (real-time status, n = 1 to 4), GS r 1 (buffer state) and GS ( H (print result of the
// ticket with a given index). A request may arrive split over several reads; bytes that
// belong to no request are passed over.
#ifndef VK_TOOLS_PRINTERREQUESTSCANNER_H
#define VK_TOOLS_PRINTERREQUESTSCANNER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class PrinterRequestScanner {
public:
    enum class Kind { Status, BufferState, PrintResult };

    struct Request {
        Kind kind;
        int statusNumber;     // 1 to 4 for Status
        std::uint8_t index[4];  // the ticket index bytes of PrintResult, low byte first
    };

    // Calls found(request) for every request completed by these bytes, in order.
    void Feed(const std::uint8_t* bytes, std::size_t count,
              const std::function<void(const Request&)>& found);
    void Reset() { pending_.clear(); }

private:
    void Advance(std::uint8_t byte, const std::function<void(const Request&)>& found);

    std::vector<std::uint8_t> pending_;  // the start of a request seen so far
};

#endif
