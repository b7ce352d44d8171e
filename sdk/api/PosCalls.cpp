// Receipt printer calls: each reaches the VKPosPrinter method of the same name on a live
// handle. The setting calls that page-mode placement depends on also remember their values,
// but only once the printer has been sent them.
#include <climits>
#include <mutex>
#include <string>

#include <strings.h>

#include "api/PageLayout.h"
#include "api/PrinterCall.h"
#include "vkprinter.h"
#include "printer/CodePageText.h"

namespace {

constexpr const char* kGbk = "GBK";
constexpr const char* kUtf8 = "UTF-8";

// Text in a named code page or AUTO: built whole (switches included) and sent in one write.
// The handle's record of the printer moves only with a complete write; after a failed one
// nobody knows what the printer took, so the next text switches afresh.
// The record stays locked through the write, so two threads' texts keep it true.
bool PrintCodePageText(PrinterHandle& h, const char* utf8, const char* encoding) {
    // Everything below reads and writes the handle's code-page record under its mutex.
    // Pos_ResetPrinter, Pos_SetMultiByteMode and Pos_SetMultiByteEncoding take the same lock, so
    // none of them can change the record halfway through a text.
    auto& record = h.codePageText;
    std::lock_guard<std::mutex> lock(record.mutex);
    PrinterTextState next = record.state;
    std::string bytes;
    bool built;
    // AUTO is matched without regard to case, so "auto" works too. Only this path uses
    // record.multiByte, the encoding last set by Pos_SetMultiByteEncoding, to build its bytes.
    if (strcasecmp(encoding, "AUTO") == 0) {
        built = EncodeAuto(utf8, record.profile, record.multiByte, next, bytes,
                           record.replacement);
    } else {
        // A negative page number means the name matched no known code page. The call is refused
        // here, before any byte is built or sent.
        const int page = FindCodePage(encoding);
        if (page < 0) {
            const std::string reason = std::string("the printer encoding \"") + encoding +
                                       "\" is not UTF-8, GBK, AUTO or a known code page";
            CallFailure::InvalidArgument(reason.c_str());
            return false;
        }
        built = EncodeInCodePage(utf8, page, record.profile, next, bytes, record.replacement);
    }
    // The encoders return false without the record having moved. Because next was a copy, the
    // saved state stays as it was before the call.
    if (!built) return false;
    // WriteCommandBytes takes an int length. A longer buffer is refused whole rather than cut
    // down, so the printer never receives part of a text.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        CallFailure::InvalidArgument("the text is too long for one write");
        return false;
    }
    const bool sent = h.posPrinter.WriteCommandBytes(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
        h.posPrinter.bulkTimeoutMs);
    // After a failed write the record goes back to a default-constructed state, which forces the
    // next text to send its switches again.
    record.state = sent ? next : PrinterTextState();
    return sent;
}

// The remembering setters, shared by their own calls and by Pos_EnterPageMode.

bool SetCharRightSpacing(PrinterHandle& h, int n) {
    // Each remembering setter sends first and records the value only if the send succeeds. A
    // refused command leaves pageLayout holding the last value the printer accepted.
    if (!h.posPrinter.SetCharRightSpacing(n)) return false;
    h.pageLayout.charRightSpacing = n;
    return true;
}

bool SetLineSpacing(PrinterHandle& h, int n) {
    if (!h.posPrinter.SetLineSpacing(n)) return false;
    h.pageLayout.lineSpacing = n;
    return true;
}

// Both scales are recorded together, and only when the single command carrying them succeeded.
bool SetCharacterSize(PrinterHandle& h, int widthScale, int heightScale) {
    if (!h.posPrinter.SetCharacterSize(widthScale, heightScale)) return false;
    h.pageLayout.charWidthScale = widthScale;
    h.pageLayout.charHeightScale = heightScale;
    return true;
}

// The left and right multi-byte spacings are stored as a pair, in the same way as the character
// scales.
bool SetMultiByteCharSpacing(PrinterHandle& h, int left, int right) {
    if (!h.posPrinter.SetMultiByteCharSpacing(left, right)) return false;
    h.pageLayout.multiByteLeftSpacing = left;
    h.pageLayout.multiByteRightSpacing = right;
    return true;
}

bool SetBarcodeUnitWidth(PrinterHandle& h, int n) {
    if (!h.posPrinter.SetBarcodeUnitWidth(n)) return false;
    h.pageLayout.barcodeUnitWidth = n;
    return true;
}

bool SetBarcodeHeight(PrinterHandle& h, int n) {
    if (!h.posPrinter.SetBarcodeHeight(n)) return false;
    h.pageLayout.barcodeHeight = n;
    return true;
}

bool SetBarcodeHriPosition(PrinterHandle& h, int n) {
    if (!h.posPrinter.SetBarcodeHriPosition(n)) return false;
    h.pageLayout.barcodeHriPosition = n;
    return true;
}

bool SetBarcodeHriFont(PrinterHandle& h, int n) {
    if (!h.posPrinter.SetBarcodeHriFont(n)) return false;
    h.pageLayout.barcodeHriFont = n;
    return true;
}

// All four page-area numbers are stored at once, so pageLayout never mixes an old origin with a
// new size.
bool SetPageArea(PrinterHandle& h, int x, int y, int width, int height) {
    if (!h.posPrinter.SetPageArea(x, y, width, height)) return false;
    h.pageLayout.pageAreaX = x;
    h.pageLayout.pageAreaY = y;
    h.pageLayout.pageAreaWidth = width;
    h.pageLayout.pageAreaHeight = height;
    return true;
}

bool SetPageDirection(PrinterHandle& h, int direction) {
    if (!h.posPrinter.SetPageDirection(direction)) return false;
    h.pageLayout.pageDirection = direction;
    return true;
}

// The black-mark position commands take a sign flag and a magnitude; computed in unsigned
// arithmetic so the most negative offset cannot overflow.
int IsNegative(int offset) { return offset < 0 ? 1 : 0; }
// The negation is done on the unsigned copy. For example, -5 becomes 4294967291u, and 0u minus
// that is 5, which is sent with the flag 1 from IsNegative.
int Magnitude(int offset) {
    unsigned value = static_cast<unsigned>(offset);
    return static_cast<int>(offset < 0 ? 0u - value : value);
}

}  // namespace

extern "C" {

VKPRINTER_API int Pos_ResetPrinter(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) {
        // The send result is kept but not checked before the reset below. The record is cleared
        // whether or not the printer took the command.
        const bool sent = h.posPrinter.ResetPrinter();
        // Models differ in the page and mode they reset to: the next code-page text says both.
        std::lock_guard<std::mutex> lock(h.codePageText.mutex);
        // The state is cleared under the record's lock, so a text written at the same time from
        // another thread cannot put a stale state back.
        h.codePageText.state = PrinterTextState();
        return sent;
    });
}

VKPRINTER_API int Pos_PrintSelfTestPage(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) { return h.posPrinter.PrintSelfTestPage(); });
}

// Milliseconds are passed on in units of 100 ms, with the division truncating. For example, 350 ms
// becomes 3 and 50 ms becomes 0.
VKPRINTER_API int Pos_Beep(PrinterHandle* handle, int count, int durationMs) {
    return PrinterCall(handle,
                       [&](PrinterHandle& h) { return h.posPrinter.Beep(count, durationMs / 100); });
}

VKPRINTER_API int Pos_KickOutDrawer(PrinterHandle* handle, int pin, int onTime, int offTime) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        return h.posPrinter.KickOutDrawer(pin, onTime, offTime);
    });
}

VKPRINTER_API int Pos_FeedLines(PrinterHandle* handle, int lines) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return h.posPrinter.FeedLines(lines); });
}

VKPRINTER_API int Pos_FeedDots(PrinterHandle* handle, int dots) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return h.posPrinter.FeedDots(dots); });
}

VKPRINTER_API int Pos_FullCutPaper(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) { return h.posPrinter.FullCutPaper(); });
}

VKPRINTER_API int Pos_HalfCutPaper(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) { return h.posPrinter.HalfCutPaper(); });
}

VKPRINTER_API int Pos_FullCutBlackMarkPaper(PrinterHandle* handle) {
    return PrinterCall(handle,
                       [](PrinterHandle& h) { return h.posPrinter.FullCutBlackMarkPaper(); });
}

VKPRINTER_API int Pos_HalfCutBlackMarkPaper(PrinterHandle* handle) {
    return PrinterCall(handle,
                       [](PrinterHandle& h) { return h.posPrinter.HalfCutBlackMarkPaper(); });
}

VKPRINTER_API int Pos_FeedAndHalfCutPaper(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) { return h.posPrinter.FeedAndHalfCutPaper(); });
}

VKPRINTER_API int Pos_SetAlignment(PrinterHandle* handle, int n) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return h.posPrinter.SetAlignment(n); });
}

VKPRINTER_API int Pos_SetCharRightSpacing(PrinterHandle* handle, int n) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return SetCharRightSpacing(h, n); });
}

VKPRINTER_API int Pos_SetLineSpacing(PrinterHandle* handle, int n) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return SetLineSpacing(h, n); });
}

VKPRINTER_API int Pos_SetEmphasized(PrinterHandle* handle, int n) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return h.posPrinter.SetEmphasized(n); });
}

VKPRINTER_API int Pos_SetUnderline(PrinterHandle* handle, int n) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // The multi-byte underline goes out even when the first command failed.
        h.posPrinter.SetUnderline(n);
        return h.posPrinter.SetMultiByteUnderline(n);
    });
}

VKPRINTER_API int Pos_SetCharacterSize(PrinterHandle* handle, int widthScale, int heightScale) {
    return PrinterCall(handle,
                       [&](PrinterHandle& h) { return SetCharacterSize(h, widthScale, heightScale); });
}

VKPRINTER_API int Pos_SetLeftMargin(PrinterHandle* handle, int n) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return h.posPrinter.SetLeftMargin(n); });
}

VKPRINTER_API int Pos_SetHorizontalAbsolutePosition(PrinterHandle* handle, int n) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        return h.posPrinter.SetHorizontalAbsolutePosition(n);
    });
}

VKPRINTER_API int Pos_SetMultiByteMode(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) {
        // A failed switch marks the mode Unknown instead of keeping the old value, matching the
        // rule in PrintCodePageText that a failed write leaves the printer's state unknown.
        const bool sent = h.posPrinter.SetMultiByteMode();
        std::lock_guard<std::mutex> lock(h.codePageText.mutex);
        h.codePageText.state.mode =
            sent ? PrinterTextState::Mode::MultiByte : PrinterTextState::Mode::Unknown;
        return sent;
    });
}

VKPRINTER_API int Pos_SetMultiByteEncoding(PrinterHandle* handle, int n) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // The record changes only after the printer accepted the command. Any n other than
        // VK_ENCODING_UTF8 is recorded as GBK.
        if (!h.posPrinter.SetMultiByteEncoding(n)) return false;
        std::lock_guard<std::mutex> lock(h.codePageText.mutex);
        // AUTO text later reads this value to decide which multi-byte bytes to build.
        h.codePageText.multiByte = n == VK_ENCODING_UTF8 ? MultiByteText::Utf8 : MultiByteText::Gbk;
        return true;
    });
}

VKPRINTER_API int Pos_SetMultiByteCharSpacing(PrinterHandle* handle, int left, int right) {
    return PrinterCall(handle,
                       [&](PrinterHandle& h) { return SetMultiByteCharSpacing(h, left, right); });
}

VKPRINTER_API int Pos_PrintText(PrinterHandle* handle, const char* text) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return h.posPrinter.PrintText(text); });
}

// The UTF-16 text is converted to GBK bytes before anything is sent, and PrintText sends those
// bytes unchanged.
VKPRINTER_API int Pos_PrintTextGBK(PrinterHandle* handle, const char16_t* text) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        return WithConvertedText(text, kGbk,
                                 [&](const char* bytes) { return h.posPrinter.PrintText(bytes); });
    });
}

// This matches Pos_PrintTextGBK except that the target is UTF-8.
VKPRINTER_API int Pos_PrintTextUTF8(PrinterHandle* handle, const char16_t* text) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        return WithConvertedText(text, kUtf8,
                                 [&](const char* bytes) { return h.posPrinter.PrintText(bytes); });
    });
}

VKPRINTER_API int Pos_PrintTextUtf8Bytes(PrinterHandle* handle, const char* utf8,
                                         const char* printerEncoding) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // A null text is refused with a reason, since neither the conversion nor the encoders
        // below are given one.
        if (!utf8) {
            CallFailure::InvalidArgument("Pos_PrintTextUtf8Bytes: the text is null");
            return false;
        }
        // A null encoding, GBK or UTF-8 (matched without regard to case) takes the plain
        // conversion path, with null treated as UTF-8. Every other name, AUTO included, goes to
        // PrintCodePageText.
        if (!printerEncoding || strcasecmp(printerEncoding, kGbk) == 0 ||
            strcasecmp(printerEncoding, kUtf8) == 0) {
            // Checked and converted whole before anything is sent; the conversion records
            // why it refused.
            std::unique_ptr<char, void (*)(void*)> converted(
                ConvertFromUtf8(utf8, printerEncoding ? printerEncoding : kUtf8), std::free);
            // If the conversion returned null, && stops before PrintText, so nothing reaches the
            // printer. The buffer is released with std::free.
            return converted && h.posPrinter.PrintText(converted.get());
        }
        // This path updates the handle's code-page record. The GBK and UTF-8 path above leaves it
        // alone.
        return PrintCodePageText(h, utf8, printerEncoding);
    });
}

VKPRINTER_API int Pos_SetBarcodeUnitWidth(PrinterHandle* handle, int n) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return SetBarcodeUnitWidth(h, n); });
}

VKPRINTER_API int Pos_SetBarcodeHeight(PrinterHandle* handle, int n) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return SetBarcodeHeight(h, n); });
}

VKPRINTER_API int Pos_SetBarcodeHriPosition(PrinterHandle* handle, int n) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return SetBarcodeHriPosition(h, n); });
}

VKPRINTER_API int Pos_SetBarcodeHriFont(PrinterHandle* handle, int n) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return SetBarcodeHriFont(h, n); });
}

// The data goes to the printer method unchanged. It is not converted the way the UTF-16 text calls
// are.
VKPRINTER_API int Pos_PrintBarcode(PrinterHandle* handle, int type, const char* data) {
    return PrinterCall(handle,
                       [&](PrinterHandle& h) { return h.posPrinter.PrintBarcode(type, data); });
}

VKPRINTER_API int Pos_PrintQRCode(PrinterHandle* handle, int moduleSize, int ecLevel,
                                  const char* data) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        return h.posPrinter.PrintQRCode(moduleSize, ecLevel, data);
    });
}

// This QR call takes UTF-16 text and converts it to UTF-8 first, unlike Pos_PrintQRCode, which
// sends its bytes as given.
VKPRINTER_API int Pos_PrintQRCodeWithVersion(PrinterHandle* handle, int version, int ecLevel,
                                             const char16_t* text) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        return WithConvertedText(text, kUtf8, [&](const char* bytes) {
            return h.posPrinter.PrintQRCodeWithVersion(version, ecLevel, bytes);
        });
    });
}

VKPRINTER_API int Pos_PrintHorizontalLines(PrinterHandle* handle, int count, const int* starts,
                                           const int* ends) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        return h.posPrinter.PrintHorizontalLines(count, starts, ends);
    });
}

VKPRINTER_API int Pos_PrintPicture(PrinterHandle* handle, const unsigned char* pixels,
                                   int byteCount, int width, int height, int stride,
                                   int pixelType, int binarizeMethod, int commandKind) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // The pixel buffer is checked against byteCount, width, height and stride before any
        // command is built. The current paper width is read once for this picture, and 0 means no
        // width is set.
        return PictureWithinBlock(pixels, byteCount, width, height, stride) &&
               h.posPrinter.PrintPictureWithin(h.paperDots.load(), pixels, width, height, stride,
                                               pixelType, binarizeMethod, commandKind);
    });
}

VKPRINTER_API int Pos_SetPaperWidth(PrinterHandle* handle, int dots) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // 0 is let through to forget the width. Any other value must lie in the VK_PAPER range;
        // 384 for 58 mm paper is one such width.
        if (dots != 0 && (dots < VK_PAPER_MIN_DOTS || dots > VK_PAPER_MAX_DOTS)) {
            const std::string reason = "a paper " + std::to_string(dots) + " dots wide: the width is " +
                                       std::to_string(VK_PAPER_MIN_DOTS) + " to " +
                                       std::to_string(VK_PAPER_MAX_DOTS) + " dots (384 for 58 mm "
                                       "paper, 576 for 80 mm), or 0 to forget it";
            CallFailure::InvalidArgument(reason.c_str());
            return false;
        }
        // The width goes into an atomic, which Pos_PrintPicture and Pos_GetPaperWidth read with
        // load. Nothing is sent to the printer.
        h.paperDots.store(dots);
        return true;
    });
}

VKPRINTER_API int Pos_GetPaperWidth(PrinterHandle* handle, int* dots) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // A null out-pointer is refused with a reason, and no value is written.
        if (!dots) {
            CallFailure::InvalidArgument("Pos_GetPaperWidth: dots is null");
            return false;
        }
        *dots = h.paperDots.load();
        return true;
    });
}

VKPRINTER_API int Pos_EnterPageMode(PrinterHandle* handle, int unitX, int unitY, int x, int y,
                                    int width, int height) {
    namespace d = PageLayoutDefault;
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // Motion units and page mode are sent before the page area and the defaults, and the chain
        // of && stops at the first command the printer refuses. Settings sent before that point
        // stay recorded. Those after it are neither sent nor changed in pageLayout.
        return h.posPrinter.SetMotionUnits(unitX, unitY) && h.posPrinter.SelectPageMode() &&
               SetPageArea(h, x, y, width, height) && SetPageDirection(h, d::kPageDirection) &&
               SetLineSpacing(h, d::kLineSpacing) && SetCharRightSpacing(h, d::kCharSpacing) &&
               SetMultiByteCharSpacing(h, d::kCharSpacing, d::kCharSpacing) &&
               SetCharacterSize(h, d::kCharScale, d::kCharScale) &&
               SetBarcodeUnitWidth(h, d::kBarcodeUnitWidth) &&
               SetBarcodeHeight(h, d::kBarcodeHeight) &&
               SetBarcodeHriPosition(h, d::kBarcodeHriPosition) &&
               SetBarcodeHriFont(h, d::kBarcodeHriFont);
    });
}

// Leaving page mode changes nothing in pageLayout. The values set in page mode stay recorded.
VKPRINTER_API int Pos_SelectStandardMode(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) { return h.posPrinter.SelectStandardMode(); });
}

// This is the same setter Pos_EnterPageMode uses, so a later change to the area is remembered in
// the same way.
VKPRINTER_API int Pos_SetPageArea(PrinterHandle* handle, int x, int y, int width, int height) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return SetPageArea(h, x, y, width, height); });
}

VKPRINTER_API int Pos_SetPageDirection(PrinterHandle* handle, int direction) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return SetPageDirection(h, direction); });
}

// A vertical position is not a remembered setting; it goes straight to the printer.
VKPRINTER_API int Pos_SetVerticalAbsolutePosition(PrinterHandle* handle, int n) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        return h.posPrinter.SetVerticalAbsolutePosition(n);
    });
}

VKPRINTER_API int Pos_PrintPage(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) { return h.posPrinter.PrintPage(); });
}

VKPRINTER_API int Pos_EnableBlackMarkMode(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) { return h.posPrinter.EnableBlackMarkMode(); });
}

VKPRINTER_API int Pos_DisableBlackMarkMode(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) { return h.posPrinter.DisableBlackMarkMode(); });
}

VKPRINTER_API int Pos_SetBlackMarkMaxFindLength(PrinterHandle* handle, int length) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        return h.posPrinter.SetBlackMarkMaxFindLength(length);
    });
}

VKPRINTER_API int Pos_FindBlackMark(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) { return h.posPrinter.FindBlackMark(); });
}

VKPRINTER_API int Pos_SetBlackMarkPaperPrintPosition(PrinterHandle* handle, int offset) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // The printer takes a sign flag and a magnitude. For example, an offset of -12 is sent as
        // the flag 1 with 12, and 30 as the flag 0 with 30.
        return h.posPrinter.SetBlackMarkPaperPrintPosition(IsNegative(offset), Magnitude(offset));
    });
}

VKPRINTER_API int Pos_SetBlackMarkPaperCutPosition(PrinterHandle* handle, int offset) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // This is split the same way as the print position above.
        return h.posPrinter.SetBlackMarkPaperCutPosition(IsNegative(offset), Magnitude(offset));
    });
}

VKPRINTER_API int Pos_SetPrintSpeed(PrinterHandle* handle, int speed) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return h.posPrinter.SetPrintSpeed(speed); });
}

VKPRINTER_API int Pos_SetPrintDensity(PrinterHandle* handle, int density) {
    return PrinterCall(handle,
                       [&](PrinterHandle& h) { return h.posPrinter.SetPrintDensity(density); });
}

VKPRINTER_API int Pos_SetPrintHeatPara(PrinterHandle* handle, int heatDots, int onTimeUs,
                                       int offTimeUs) {
    // The printer counts heated dots in groups of eight, minus one, and times in 10 us.
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // For example, 64 heated dots, 250 us on and 100 us off become (64>>3)-1 = 7, 25 and 10.
        // heatDots below 8 gives -1.
        return h.posPrinter.SetPrintHeatPara((heatDots >> 3) - 1, onTimeUs / 10, offTimeUs / 10);
    });
}

VKPRINTER_API int Pos_QueryPrinterStatus(PrinterHandle* handle, int timeoutMs) {
    // The query calls return the printer's reply value rather than a success flag. CallWithHandle
    // is given -1 as their result when it does not run the query.
    return CallWithHandle(handle, -1, [&](PrinterHandle& h) {
        return h.posPrinter.QueryPrinterStatus(timeoutMs);
    });
}

VKPRINTER_API int Pos_QueryPrinterBufferEmpty(PrinterHandle* handle, int timeoutMs) {
    return CallWithHandle(handle, -1, [&](PrinterHandle& h) {
        return h.posPrinter.QueryPrinterBufferEmpty(timeoutMs);
    });
}

VKPRINTER_API int Pos_QueryPrintResult(PrinterHandle* handle, int timeoutMs) {
    return CallWithHandle(handle, -1, [&](PrinterHandle& h) {
        // Counted before asking, also when the query then fails, so every query of a handle
        // carries the next index.
        const unsigned count = h.pageLayout.printResultCounter.fetch_add(1) + 1;
        // Only the last decimal digit is sent. The first query is counted 1, so it sends index 1,
        // the tenth sends 0, and the eleventh sends 1 again.
        return h.posPrinter.QueryPrintResult(static_cast<int>(count % 10), timeoutMs);
    });
}

}  // extern "C"
