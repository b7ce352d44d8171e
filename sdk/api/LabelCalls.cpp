// Label printer calls: each reaches the VKLabelPrinter method of the same name on a live
// handle.
#include "api/PrinterCall.h"
#include "vkprinter.h"

namespace {

// The encoding Label_DrawText converts its UTF-16 text into before DrawText gets any bytes; the
// other label calls pass their data on as given.
constexpr const char* kLabelTextEncoding = "GBK";

// x + width in wrapping arithmetic: only the low 16 bits are sent, and a huge width must not
// overflow.
int FarEdge(int origin, int extent) {
    // Both operands go through unsigned so the sum wraps modulo 2^32 instead of overflowing a
    // signed int: origin 10 with extent 50 gives 60, and origin 0x7FFFFFFF with extent 1 gives the
    // bit pattern 0x80000000, whose low 16 bits are 0.
    return static_cast<int>(static_cast<unsigned>(origin) + static_cast<unsigned>(extent));
}

}  // namespace

extern "C" {

VKPRINTER_API int Label_PageBegin(PrinterHandle* handle, int x, int y, int width, int height,
                                  int rotation) {
    // The lambda takes the arguments by reference and runs inside PrinterCall, which hands it the
    // handle object; the label printer receives the arguments unchanged.
    return PrinterCall(handle, [&](PrinterHandle& h) {
        return h.labelPrinter.PageBegin(x, y, width, height, rotation);
    });
}

VKPRINTER_API int Label_PageEnd(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) { return h.labelPrinter.PageEnd(); });
}

VKPRINTER_API int Label_PagePrint(PrinterHandle* handle, int copies) {
    return PrinterCall(handle, [&](PrinterHandle& h) { return h.labelPrinter.PagePrint(copies); });
}

VKPRINTER_API int Label_DrawText(PrinterHandle* handle, int x, int y, int fontHeight, int style,
                                 const char16_t* text) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // DrawText runs only inside WithConvertedText's callback, with the GBK bytes that call
        // produced; the UTF-16 text itself never reaches the printer.
        return WithConvertedText(text, kLabelTextEncoding, [&](const char* bytes) {
            return h.labelPrinter.DrawText(x, y, fontHeight, style, bytes);
        });
    });
}

VKPRINTER_API int Label_DrawBarcode(PrinterHandle* handle, int x, int y, int type, int height,
                                    int unitWidth, int rotation, const char* data) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        return h.labelPrinter.DrawBarcode(x, y, type, height, unitWidth, rotation, data);
    });
}

VKPRINTER_API int Label_DrawRect(PrinterHandle* handle, int x, int y, int width, int height,
                                 int lineWidth, int color) {
    // The far corner is x + width, not minus one: the label command's own convention.
    return PrinterCall(handle, [&](PrinterHandle& h) {
        return h.labelPrinter.DrawRect(x, y, FarEdge(x, width), FarEdge(y, height), lineWidth,
                                       color);
    });
}

VKPRINTER_API int Label_DrawPicture(PrinterHandle* handle, int x, int y,
                                    const unsigned char* pixels, int byteCount, int width,
                                    int height, int stride, int pixelType, int binarizeMethod) {
    return PrinterCall(handle, [&](PrinterHandle& h) {
        // The && short-circuits: DrawPicture runs only after PictureWithinBlock has accepted
        // byteCount against width, height and stride, and byteCount itself is not passed on.
        return PictureWithinBlock(pixels, byteCount, width, height, stride) &&
               h.labelPrinter.DrawPicture(x, y, pixels, width, height, stride, pixelType,
                                          binarizeMethod);
    });
}

VKPRINTER_API int Label_EnableLabelMode(PrinterHandle* handle) {
    // The mode and feed calls carry nothing but the handle, so their lambdas capture nothing.
    return PrinterCall(handle, [](PrinterHandle& h) { return h.labelPrinter.EnableLabelMode(); });
}

VKPRINTER_API int Label_DisableLabelMode(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) { return h.labelPrinter.DisableLabelMode(); });
}

VKPRINTER_API int Label_CalibrateLabel(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) { return h.labelPrinter.CalibrateLabel(); });
}

VKPRINTER_API int Label_FeedLabel(PrinterHandle* handle) {
    return PrinterCall(handle, [](PrinterHandle& h) { return h.labelPrinter.FeedLabel(); });
}

}  // extern "C"
