// Page-mode placement calls: each lays out its object from the settings the handle last sent
// successfully, then writes the position commands and the object one write at a time.
// Placing reads the settings and never changes them.
#include "api/PageLayout.h"
#include "api/PrinterCall.h"
#include "vkprinter.h"
#include "printer/page/PageDrawSequences.h"

namespace {

// Each field is loaded on its own, so a setting call on another thread between two loads can leave
// the copy with values from two calls, though no single field is torn. Line spacing, character
// spacing, the page area's origin and the print-result counter are not copied.
PagePlacementLayout PlacementLayoutOf(const PageLayout& p) {
    PagePlacementLayout layout;
    layout.textBaselineOffset = p.textBaselineOffset.load();
    layout.charWidthScale = p.charWidthScale.load();
    layout.charHeightScale = p.charHeightScale.load();
    layout.singleByteCharWidth = p.singleByteCharWidth.load();
    layout.singleByteCharHeight = p.singleByteCharHeight.load();
    layout.multiByteCharWidth = p.multiByteCharWidth.load();
    layout.multiByteCharHeight = p.multiByteCharHeight.load();
    layout.barcodeUnitWidth = p.barcodeUnitWidth.load();
    layout.barcodeHeight = p.barcodeHeight.load();
    layout.barcodeHriPosition = p.barcodeHriPosition.load();
    layout.barcodeHriFont = p.barcodeHriFont.load();
    layout.pageAreaWidth = p.pageAreaWidth.load();
    layout.pageAreaHeight = p.pageAreaHeight.load();
    layout.pageDirection = p.pageDirection.load();
    return layout;
}

bool WriteSequence(VKPosPrinter& printer, const PageSequence& sequence) {
    return WritePageSequence(sequence, [&printer](const PageCommand& command) {
        // Commands marked Bulk get the printer's bulk time-out and all others its command
        // time-out; the byte count is narrowed to int for WriteCommandBytes.
        const unsigned timeoutMs = command.timeout == PageWriteTimeout::Bulk
                                       ? printer.bulkTimeoutMs
                                       : printer.commandTimeoutMs;
        return printer.WriteCommandBytes(command.bytes.data(),
                                         static_cast<int>(command.bytes.size()), timeoutMs);
    });
}

// build(const PagePlacementLayout&) returns the call's sequence.
template <typename Build>
int PageCall(PrinterHandle* handle, Build&& build) noexcept {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // The layout is copied once, before build runs, so every command of one sequence is placed
        // from the same settings.
        return WriteSequence(h.posPrinter, build(PlacementLayoutOf(h.pageLayout)));
    });
}

// UTF-16 text printed in encoding. Converting first means a text the printer's encoding
// cannot carry sends nothing, not even the positions.
int PageEncodedTextCall(PrinterHandle* handle, int x, int y, const char16_t* text,
                        const char* encoding) noexcept {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // The layout is read before the conversion; PageEncodedTextSequence receives both the
        // UTF-16 text and its encoded bytes, and runs only inside WithConvertedText's callback.
        const PagePlacementLayout layout = PlacementLayoutOf(h.pageLayout);
        return WithConvertedText(text, encoding, [&](const char* encoded) {
            return WriteSequence(h.posPrinter,
                                 PageEncodedTextSequence(layout, x, y, text, encoded));
        });
    });
}

}  // namespace

extern "C" {

VKPRINTER_API int Pos_PageDrawBarcode(PrinterHandle* handle, int x, int y, int type,
                                      const char* data) {
    // Barcode data goes to the sequence as given, with no conversion; the copied layout carries
    // the barcode unit width, height and HRI settings.
    return PageCall(handle, [&](const PagePlacementLayout& layout) {
        return PageBarcodeSequence(layout, x, y, type, data);
    });
}

VKPRINTER_API int Pos_PageDrawQRCode(PrinterHandle* handle, int x, int y, int moduleSize,
                                     int ecLevel, const char* data) {
    return PageCall(handle, [&](const PagePlacementLayout& layout) {
        return PageQrCodeSequence(layout, x, y, moduleSize, ecLevel, data);
    });
}

VKPRINTER_API int Pos_PageDrawText(PrinterHandle* handle, int x, int y, const char* text) {
    // Raw text is passed on as given, with no encoding step, unlike the GBK and UTF-8 calls below.
    return PageCall(handle, [&](const PagePlacementLayout& layout) {
        return PageTextSequence(layout, x, y, text);
    });
}

VKPRINTER_API int Pos_PageDrawTextGBK(PrinterHandle* handle, int x, int y, const char16_t* text) {
    // The two encoded text calls differ only in the encoding name handed to PageEncodedTextCall.
    return PageEncodedTextCall(handle, x, y, text, "GBK");
}

VKPRINTER_API int Pos_PageDrawTextUTF8(PrinterHandle* handle, int x, int y, const char16_t* text) {
    return PageEncodedTextCall(handle, x, y, text, "UTF-8");
}

VKPRINTER_API int Pos_PageDrawRect(PrinterHandle* handle, int x, int y, int width, int height,
                                   int borderWidth, int color) {
    // Outline and fill differ only in the sequence built; borderWidth reaches only the outline.
    return PageCall(handle, [&](const PagePlacementLayout& layout) {
        return PageDrawRectSequence(layout, x, y, width, height, borderWidth, color);
    });
}

VKPRINTER_API int Pos_PageFillRect(PrinterHandle* handle, int x, int y, int width, int height,
                                   int color) {
    return PageCall(handle, [&](const PagePlacementLayout& layout) {
        return PageFillRectSequence(layout, x, y, width, height, color);
    });
}

}  // extern "C"
