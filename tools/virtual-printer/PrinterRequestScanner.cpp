#include "PrinterRequestScanner.h"

#include <algorithm>

namespace {

constexpr int kAny = -1;           // any byte
constexpr int kStatusNumber = -2;  // 1 to 4

struct RequestLayout {
    PrinterRequestScanner::Kind kind;
    int length;
    int cells[11];
};

const RequestLayout kLayouts[] = {
    // DLE EOT n: real-time status n.
    {PrinterRequestScanner::Kind::Status, 3, {0x10, 0x04, kStatusNumber}},
    // GS r 1: answered with one byte once the printer's buffer is empty.
    {PrinterRequestScanner::Kind::BufferState, 3, {0x1D, 0x72, 0x01}},
    // GS ( H, 6 parameter bytes: 30 30 and the ticket index (4 bytes, low byte first).
    {PrinterRequestScanner::Kind::PrintResult, 11,
     {0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30, kAny, kAny, kAny, kAny}},
};

bool CellMatches(int cell, std::uint8_t byte) {
    if (cell == kAny) return true;
    if (cell == kStatusNumber) return byte >= 1 && byte <= 4;
    return cell == byte;
}

bool IsRequestStart(std::uint8_t byte) {
    return std::any_of(std::begin(kLayouts), std::end(kLayouts),
                       [byte](const RequestLayout& layout) { return layout.cells[0] == byte; });
}

}  // namespace

void PrinterRequestScanner::Feed(const std::uint8_t* bytes, std::size_t count,
                                 const std::function<void(const Request&)>& found) {
    std::size_t i = 0;
    while (i < count) {
        if (pending_.empty()) {
            // Most of a print job is not a request: skip to the next byte that may start one.
            while (i < count && !IsRequestStart(bytes[i])) ++i;
            if (i == count) break;
        }
        Advance(bytes[i++], found);
    }
}

void PrinterRequestScanner::Advance(std::uint8_t byte,
                                    const std::function<void(const Request&)>& found) {
    pending_.push_back(byte);
    while (!pending_.empty()) {
        bool isPrefix = false;
        for (const RequestLayout& layout : kLayouts) {
            const std::size_t size = pending_.size();
            if (size > static_cast<std::size_t>(layout.length)) continue;
            bool matches = true;
            for (std::size_t k = 0; k < size && matches; ++k) {
                matches = CellMatches(layout.cells[k], pending_[k]);
            }
            if (!matches) continue;
            if (size == static_cast<std::size_t>(layout.length)) {
                Request request{layout.kind, 0, {0, 0, 0, 0}};
                if (layout.kind == Kind::Status) request.statusNumber = pending_[2];
                if (layout.kind == Kind::PrintResult) {
                    std::copy(pending_.begin() + 7, pending_.begin() + 11, request.index);
                }
                pending_.clear();
                found(request);
                return;
            }
            isPrefix = true;
        }
        if (isPrefix) return;
        // Not the start of any request after all: pass over its first byte and look again.
        pending_.erase(pending_.begin());
    }
}
