// The three queries fed fuzzed printer answers. The answers arrive in fuzzed pieces and the
// printer goes quiet (the port closes) when they run out, so no input waits for a deadline.
// Whatever comes back, a query returns one of its documented codes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "FuzzHandle.h"

namespace {

class AnsweringPort : public VKIO {
public:
    AnsweringPort(std::vector<std::uint8_t> answer, std::vector<std::size_t> pieces)
        : answer_(std::move(answer)), pieces_(std::move(pieces)) {}

    bool Open(const char*) override {
        open_ = true;
        return true;
    }
    bool IsOpen() override { return open_; }
    void Close() override { open_ = false; }
    int WriteRaw(const unsigned char*, int length, unsigned) override {
        return open_ ? length : -1;
    }
    int ReadRaw(unsigned char* buffer, int length, unsigned, const std::atomic<bool>*) override {
        if (!open_) return -1;
        if (next_ >= answer_.size()) {
            open_ = false;  // a printer with nothing more to say
            return 0;
        }
        std::size_t piece = pieces_.empty() ? 1 : pieces_[piece_++ % pieces_.size()];
        piece = std::min({piece, answer_.size() - next_, static_cast<std::size_t>(length)});
        std::memcpy(buffer, answer_.data() + next_, piece);
        next_ += piece;
        return static_cast<int>(piece);
    }

private:
    std::vector<std::uint8_t> answer_;
    std::vector<std::size_t> pieces_;
    std::size_t next_ = 0;
    std::size_t piece_ = 0;
    bool open_ = false;
};

bool Failure(int code) { return code >= -4 && code <= -1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int query = in.ConsumeIntegralInRange<int>(0, 2);
    std::vector<std::size_t> pieces;
    for (int i = in.ConsumeIntegralInRange<int>(0, 4); i > 0; --i) {
        pieces.push_back(in.ConsumeIntegralInRange<std::size_t>(1, 16));
    }
    AnsweringPort port(in.ConsumeRemainingBytes<std::uint8_t>(), pieces);
    PrinterHandle* h = OpenHandle([&port](PrinterHandle&) -> VKIO* {
        return port.Open("answers") ? &port : nullptr;
    });
    FUZZ_CHECK(h != nullptr, "no handle");
    int result = 0;
    switch (query) {
        case 0:
            // Any four bytes are a status; otherwise a failure code.
            result = Pos_QueryPrinterStatus(h, 1000);
            break;
        case 1:
            result = Pos_QueryPrinterBufferEmpty(h, 1000);
            FUZZ_CHECK(result == 0 || Failure(result), "buffer query gave %d", result);
            break;
        default:
            result = Pos_QueryPrintResult(h, 1000);
            FUZZ_CHECK(result == 0 || result == -102 || result == -103 || Failure(result),
                       "print-result query gave %d", result);
            break;
    }
    Port_Close(h);
    return 0;
}
