// Printer-level calls with fuzzed arguments on a memory port. Whatever the arguments, a call
// returns 1 or 0, and a call that returns 0 sent nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <functional>
#include <string>
#include <vector>

#include "FuzzHandle.h"

namespace {

// Every argument comes from the one provider shared with the loop below, so arguments and the next
// call's index take bytes in the order the calls read them.
struct Args {
    FuzzedDataProvider& in;
    // The whole int range, negatives and extremes included.
    int Int() { return in.ConsumeIntegral<int>(); }
    // Mostly small values, where the commands' own ranges lie, sometimes anything.
    int Small() { return in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-4, 300) : Int(); }
    // At most 256 bytes; the calls receive it through c_str, so they see it up to its first zero
    // byte.
    std::string Text() { return in.ConsumeRandomLengthString(256); }
    std::u16string Text16() {
        std::u16string text;
        // Up to 128 units, ending early at a zero unit or when fewer than two bytes remain, so the
        // result holds no zero before its terminator.
        const std::size_t units = in.ConsumeIntegralInRange<std::size_t>(0, 128);
        for (std::size_t i = 0; i < units && in.remaining_bytes() >= 2; ++i) {
            const char16_t unit = in.ConsumeIntegral<std::uint16_t>();
            if (unit == 0) break;
            text.push_back(unit);
        }
        return text;
    }
};

using Call = std::function<int(PrinterHandle*, Args&)>;

const std::vector<Call>& Calls() {
    // Built once on first use; the index drawn in the loop spans the table's size, so a new entry
    // is reachable without any other change.
    static const std::vector<Call> calls = {
        [](PrinterHandle* h, Args&) { return Pos_ResetPrinter(h); },
        [](PrinterHandle* h, Args& a) { return Pos_Beep(h, a.Small(), a.Small()); },
        [](PrinterHandle* h, Args& a) { return Pos_KickOutDrawer(h, a.Small(), a.Small(), a.Small()); },
        [](PrinterHandle* h, Args& a) { return Pos_FeedLines(h, a.Small()); },
        [](PrinterHandle* h, Args& a) { return Pos_FeedDots(h, a.Small()); },
        [](PrinterHandle* h, Args&) { return Pos_FeedAndHalfCutPaper(h); },
        [](PrinterHandle* h, Args& a) { return Pos_SetAlignment(h, a.Small()); },
        [](PrinterHandle* h, Args& a) { return Pos_SetLineSpacing(h, a.Small()); },
        [](PrinterHandle* h, Args& a) { return Pos_SetCharacterSize(h, a.Small(), a.Small()); },
        [](PrinterHandle* h, Args& a) { return Pos_SetLeftMargin(h, a.Small()); },
        [](PrinterHandle* h, Args& a) { return Pos_SetMultiByteEncoding(h, a.Small()); },
        [](PrinterHandle* h, Args& a) { return Pos_SetMultiByteCharSpacing(h, a.Small(), a.Small()); },
        [](PrinterHandle* h, Args& a) { return Pos_PrintText(h, a.Text().c_str()); },
        [](PrinterHandle* h, Args& a) { return Pos_PrintTextGBK(h, a.Text16().c_str()); },
        [](PrinterHandle* h, Args& a) { return Pos_PrintTextUTF8(h, a.Text16().c_str()); },
        [](PrinterHandle* h, Args& a) { return Pos_SetBarcodeUnitWidth(h, a.Small()); },
        [](PrinterHandle* h, Args& a) { return Pos_SetBarcodeHeight(h, a.Small()); },
        [](PrinterHandle* h, Args& a) {
            // Arguments are read into locals before the call because C++ leaves the order of
            // evaluating function arguments unspecified; fixing it makes an input consume its
            // bytes, and so replay, the same way everywhere.
            const int type = a.Small();
            return Pos_PrintBarcode(h, type, a.Text().c_str());
        },
        [](PrinterHandle* h, Args& a) {
            const int size = a.Small(), level = a.Small();
            return Pos_PrintQRCode(h, size, level, a.Text().c_str());
        },
        [](PrinterHandle* h, Args& a) {
            const int version = a.Small(), level = a.Small();
            return Pos_PrintQRCodeWithVersion(h, version, level, a.Text16().c_str());
        },
        [](PrinterHandle* h, Args& a) {
            std::vector<int> starts, ends;
            // Drawn first, so it may exceed or fall below the number of pairs that follow.
            const int count = a.Small();
            // At most 300 start and end pairs, fewer when the input runs out.
            for (int i = 0; i < 300 && a.in.remaining_bytes() > 0; ++i) {
                starts.push_back(a.Small());
                ends.push_back(a.Small());
            }
            // A count beyond the pairs drawn passes null lists: count 5 with three pairs, or count
            // -1, which becomes huge as size_t. The call must then refuse rather than read past
            // the lists.
            if (static_cast<std::size_t>(count) > starts.size()) return Pos_PrintHorizontalLines(h, count, nullptr, nullptr);
            return Pos_PrintHorizontalLines(h, count, starts.data(), ends.data());
        },
        [](PrinterHandle* h, Args& a) {
            // The same fixed-order rule: five arguments go into locals, and the last is read
            // inside the call only after they are taken.
            const int ux = a.Small(), uy = a.Small(), x = a.Small(), y = a.Small(), w = a.Small();
            return Pos_EnterPageMode(h, ux, uy, x, y, w, a.Small());
        },
        [](PrinterHandle* h, Args& a) {
            const int x = a.Small(), y = a.Small(), w = a.Small();
            return Pos_SetPageArea(h, x, y, w, a.Small());
        },
        [](PrinterHandle* h, Args& a) { return Pos_SetPageDirection(h, a.Small()); },
        [](PrinterHandle* h, Args& a) {
            const int x = a.Small(), y = a.Small(), type = a.Small();
            return Pos_PageDrawBarcode(h, x, y, type, a.Text().c_str());
        },
        [](PrinterHandle* h, Args& a) {
            const int x = a.Small(), y = a.Small(), size = a.Small(), level = a.Small();
            return Pos_PageDrawQRCode(h, x, y, size, level, a.Text().c_str());
        },
        [](PrinterHandle* h, Args& a) {
            const int x = a.Small(), y = a.Small();
            return Pos_PageDrawText(h, x, y, a.Text().c_str());
        },
        [](PrinterHandle* h, Args& a) {
            const int x = a.Small(), y = a.Small();
            return Pos_PageDrawTextUTF8(h, x, y, a.Text16().c_str());
        },
        [](PrinterHandle* h, Args& a) {
            const int x = a.Small(), y = a.Small(), w = a.Small(), ht = a.Small(), b = a.Small();
            return Pos_PageDrawRect(h, x, y, w, ht, b, a.Small());
        },
        [](PrinterHandle* h, Args& a) {
            const int x = a.Small(), y = a.Small(), w = a.Small(), ht = a.Small();
            return Pos_PageFillRect(h, x, y, w, ht, a.Small());
        },
        [](PrinterHandle* h, Args&) { return Pos_PrintPage(h); },
        [](PrinterHandle* h, Args& a) { return Pos_SetBlackMarkMaxFindLength(h, a.Small()); },
        [](PrinterHandle* h, Args& a) { return Pos_SetPrintHeatPara(h, a.Small(), a.Small(), a.Small()); },
        [](PrinterHandle* h, Args& a) {
            const int x = a.Small(), y = a.Small(), w = a.Small(), ht = a.Small();
            return Label_PageBegin(h, x, y, w, ht, a.Small());
        },
        [](PrinterHandle* h, Args& a) { return Label_PagePrint(h, a.Small()); },
        [](PrinterHandle* h, Args& a) {
            const int x = a.Small(), y = a.Small(), fh = a.Small(), style = a.Small();
            return Label_DrawText(h, x, y, fh, style, a.Text16().c_str());
        },
        [](PrinterHandle* h, Args& a) {
            const int x = a.Small(), y = a.Small(), type = a.Small(), ht = a.Small(),
                      unit = a.Small(), rotation = a.Small();
            return Label_DrawBarcode(h, x, y, type, ht, unit, rotation, a.Text().c_str());
        },
        [](PrinterHandle* h, Args& a) {
            const int x = a.Small(), y = a.Small(), w = a.Small(), ht = a.Small(), lw = a.Small();
            return Label_DrawRect(h, x, y, w, ht, lw, a.Small());
        },
        [](PrinterHandle* h, Args&) { return Label_PageEnd(h); },
    };
    return calls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh handle per input: page-mode settings live in the handle.
    MemoryHandle handle("1048576");
    FuzzedDataProvider in(data, size);
    Args args{in};
    // At most 16 calls on one handle, so settings one call makes, page mode among them, carry into
    // the calls after it.
    for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
        // Picks any entry of the table, 0 to its size minus one.
        const std::size_t which = in.ConsumeIntegralInRange<std::size_t>(0, Calls().size() - 1);
        // Emptied before each call, so the length checked afterwards counts only this call's
        // bytes.
        handle.port().Reset();
        const int result = Calls()[which](handle.get(), args);
        FUZZ_CHECK(result == 0 || result == 1, "call %zu returned %d", which, result);
        // A call that returns 0 must have sent nothing at all.
        FUZZ_CHECK(result == 1 || handle.port().GetLength() == 0,
                   "call %zu failed after sending %d bytes", which, handle.port().GetLength());
    }
    return 0;
}
