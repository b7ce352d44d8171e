/*
 * Label-printer operations. Most methods pass their integer arguments, in the order of the
 * matching CommandTable layout, to SendCommand or SendCommandWithData. The drawing calls that
 * carry text or barcode data also send those bytes with their length. Pictures are turned into a
 * bitmap, built into one command block and written through WriteBlock with the command timeout.
 */
#include "printer/VKLabelPrinter.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "base/ThreadLastError.h"
#include "printer/BarcodeData.h"
#include "printer/raster/RasterImageCommand.h"
#include "vkprinter.h"

namespace {

const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

}  // namespace

VKLabelPrinter::~VKLabelPrinter() = default;

bool VKLabelPrinter::PageBegin(int x, int y, int width, int height, int rotation) {
    // The argument order matches LabelPageBegin's fields: x, y, width and height as low-first
    // words, then rotation as a byte.
    return SendCommand(CommandId::LabelPageBegin, {x, y, width, height, rotation});
}
bool VKLabelPrinter::PageEnd() { return SendCommand(CommandId::LabelPageEnd); }
bool VKLabelPrinter::PagePrint(int copies) { return SendCommand(CommandId::LabelPagePrint, {copies}); }

bool VKLabelPrinter::DrawText(int x, int y, int fontHeight, int style, const char* text) {
    // A null text fails without setting a last error. The length leaves out the terminator,
    // because the layout adds its own 00 after the data.
    if (!text) return false;
    return SendCommandWithData(CommandId::LabelDrawText, {x, y, fontHeight, style}, Bytes(text),
                               std::strlen(text));
}

bool VKLabelPrinter::DrawBarcode(int x, int y, int type, int height, int unitWidth, int rotation,
                                 const char* data) {
    if (!data) return false;
    // Types 0 to 8 are checked as GS k's symbologies (Code 128 as plain text); the meaning of
    // other numbers is the label printer's own, so their data go as given.
    const int symbology = BarcodeSymbology(type, BarcodeCommand::Label);
    std::string reason;
    if (symbology >= 0 && !CheckBarcodeData(symbology, data, BarcodeCommand::Label, &reason)) {
        // The reason filled in by CheckBarcodeData becomes the caller's error message.
        ThreadLastError::Set(VK_ERR_INVALID_ARGUMENT, reason);
        return false;
    }
    return SendCommandWithData(CommandId::LabelDrawBarcode,
                               {x, y, type, height, unitWidth, rotation}, Bytes(data),
                               std::strlen(data));
}

bool VKLabelPrinter::DrawRect(int x0, int y0, int x1, int y1, int lineWidth, int color) {
    return SendCommand(CommandId::LabelDrawRect, {x0, y0, x1, y1, lineWidth, color});
}
bool VKLabelPrinter::DrawPicture(int x, int y, const unsigned char* pixels, int width, int height,
                                 int stride, int pixelType, int binarizeMethod) {
    int bytesPerRow = 0;
    const MallocBlock bitmap =
        ConvertPicture(pixels, width, height, stride, pixelType, binarizeMethod, &bytesPerRow);
    if (!bitmap) return false;
    // Pictures are always sent with bitmap mode 0.
    return DrawBitmap(x, y, bytesPerRow, width, height, 0, bitmap.get());
}

bool VKLabelPrinter::DrawBitmap(int x, int y, int bytesPerRow, int width, int height, int mode,
                                const unsigned char* bits) {
    // Negative sizes are refused here because the casts below would turn them into very large
    // unsigned values.
    if (bytesPerRow < 0 || width < 0 || height < 0) return false;
    std::size_t length = 0;
    unsigned char* block = BuildLabelBitmapCommand(
        x, y, static_cast<std::uint32_t>(bytesPerRow), static_cast<std::uint32_t>(width),
        static_cast<std::uint32_t>(height), mode, bits, &length);
    return WriteBlock(block, length, commandTimeoutMs);
}

bool VKLabelPrinter::EnableLabelMode() { return SendCommand(CommandId::LabelEnableLabelMode); }
bool VKLabelPrinter::DisableLabelMode() { return SendCommand(CommandId::LabelDisableLabelMode); }
bool VKLabelPrinter::CalibrateLabel() { return SendCommand(CommandId::LabelCalibrateLabel); }
bool VKLabelPrinter::FeedLabel() { return SendCommand(CommandId::LabelFeedLabel); }
