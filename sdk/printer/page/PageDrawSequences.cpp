/*
 * Builds the page-mode command sequences without touching a port. Each drawing call refuses data
 * its command cannot carry, measures the object (barcode or QR modules, text cells), resolves
 * placement codes through PlaceInPage and moves y to the point the printer anchors that object on.
 * It then lays out ESC $ and GS $ ahead of the object's command; Command fills every command's
 * bytes from its command-table layout. WritePageSequence then hands each command in order to the
 * caller's write function.
 */
#include "printer/page/PageDrawSequences.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "base/TextHelpers.h"
#include "printer/CommandTable.h"
#include "printer/VKPosPrinter.h"
#include "printer/page/BarcodeMeasure.h"
#include "printer/page/PagePlacement.h"
#include "printer/page/QrCodeMeasure.h"
#include "printer/page/TextExtent.h"

namespace {

constexpr int kHriLineHeightFont0 = 24;
constexpr int kHriLineHeightOtherFonts = 18;

// Page arithmetic on settings a caller may have set to anything: computed wide, then wrapped
// like the 16-bit fields they end up in.
int Wrap(std::int64_t value) {
    // Keeps only the low 32 bits, so 2147483648 comes back as -2147483648 rather than being
    // clamped.
    return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

// Clamps to the int range instead. It is used for sizes that feed measuring and placement, where
// wrapping would turn a huge size negative.
int Saturate(std::int64_t value) {
    return static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

// A negative CommandLength means the numbers or data do not fit the layout; nullopt then makes the
// caller's sequence empty. input points into numbers, which outlives the call, so the pointer is
// used only here.
std::optional<PageCommand> Command(CommandId id, std::initializer_list<int> numbers,
                                   const char* data = nullptr, std::size_t dataLength = 0) {
    CommandInput input;
    input.numbers = numbers.begin();
    input.numberCount = static_cast<int>(numbers.size());
    input.data = reinterpret_cast<const unsigned char*>(data);
    input.dataLength = dataLength;
    const CommandLayout& layout = LayoutOf(id);
    const long long length = CommandLength(layout, input);
    if (length < 0) return std::nullopt;
    PageCommand command{std::vector<unsigned char>(static_cast<std::size_t>(length)),
                        PageWriteTimeout::Command};
    FillCommand(layout, input, command.bytes.data());
    return command;
}

// ESC $ x, GS $ y, then the object; empty when the object cannot be laid out.
PageSequence PositionedObject(PagePosition at, std::optional<PageCommand> object) {
    PageSequence sequence;
    if (!object) return sequence;
    // The object goes last, because the printer draws it at the positions just set.
    sequence.commands = {*Command(CommandId::SetHorizontalAbsolutePosition, {at.x}),
                         *Command(CommandId::SetVerticalAbsolutePosition, {at.y}),
                         std::move(*object)};
    return sequence;
}

PagePosition Place(const PagePlacementLayout& layout, int x, int y, int width, int height) {
    return PlaceInPage(layout.pageAreaWidth, layout.pageAreaHeight, layout.pageDirection, x, y,
                       width, height);
}

std::optional<PageCommand> TextCommand(const char* bytes) {
    const std::size_t length = std::strlen(bytes);
    // Text longer than INT_MAX bytes is refused, so the whole call writes nothing.
    if (length > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    return PageCommand{std::vector<unsigned char>(bytes, bytes + length), PageWriteTimeout::Bulk};
}

PagePosition PlaceText(const PagePlacementLayout& layout, int x, int y, const char16_t* text) {
    // Computed in 64 bits so that a scale of INT_MAX does not overflow when 1 is added.
    const std::int64_t widthFactor = static_cast<std::int64_t>(layout.charWidthScale) + 1;
    const std::int64_t heightFactor = static_cast<std::int64_t>(layout.charHeightScale) + 1;
    const TextExtent extent = MeasureTextExtent(
        text, Saturate(layout.singleByteCharWidth * widthFactor),
        Saturate(layout.singleByteCharHeight * heightFactor),
        Saturate(layout.multiByteCharWidth * widthFactor),
        Saturate(layout.multiByteCharHeight * heightFactor));
    PagePosition at = Place(layout, x, y, extent.width, extent.height);
    // The position sent for text is its baseline.
    if (at.y >= 0) {
        at.y = Wrap(static_cast<std::int64_t>(at.y) + extent.height - layout.textBaselineOffset);
    }
    return at;
}

std::optional<PageCommand> FillRect(int x0, int y0, int x1, int y1, int color) {
    return Command(CommandId::FillPageRect, {x0, y0, x1, y1, color});
}

}  // namespace

bool WritePageSequence(const PageSequence& sequence,
                       const std::function<bool(const PageCommand&)>& write) {
    // An empty sequence is the refused case, so it fails without calling write.
    if (sequence.commands.empty()) return false;
    bool result = false;
    for (const PageCommand& command : sequence.commands) {
        result = write(command);
        // In the framed rectangle a failed first fill does not stop the second; only the last
        // result is returned.
        if (!result && !sequence.onlyLastResultCounts) return false;
    }
    return result;
}

PageSequence PageBarcodeSequence(const PagePlacementLayout& layout, int x, int y, int type,
                                 const char* data) {
    // Data the printer would refuse sends nothing at all, not even the positions.
    if (!data || !VKPosPrinter::BarcodeDataFits(type, data)) return {};
    const std::int64_t modules = MeasureBarcodeModules(data, type);
    const int hriPosition = layout.barcodeHriPosition & 3;
    // HRI position 0 gives 0 rows, 1 and 2 give 1, and 3 gives 2.
    const int hriRows = (hriPosition + 1) / 2;  // ceil(position / 2): none, 1, 1, 2 lines
    const int hriHeight = layout.barcodeHriFont == 0 ? kHriLineHeightFont0 : kHriLineHeightOtherFonts;
    const int width = Saturate(layout.barcodeUnitWidth * modules);
    const int height = Saturate(static_cast<std::int64_t>(layout.barcodeHeight) + hriHeight * hriRows);
    PagePosition at = Place(layout, x, y, width, height);
    // The position sent for a barcode is the lowest dot row of its bars.
    if (at.y >= 0) {
        // HRI text above the bars (bit 0) pushes them down by one text line. With the defaults
        // (height 60, HRI below) y becomes top + 59; with HRI above in font 0 it becomes top + 60
        // + 24 - 1 = top + 83.
        at.y = Wrap(static_cast<std::int64_t>(at.y) + layout.barcodeHeight +
                    (layout.barcodeHriPosition & 1) * hriHeight - 1);
    }
    return PositionedObject(at, Command(CommandId::PrintBarcode, {type}, data, std::strlen(data)));
}

PageSequence PageQrCodeSequence(const PagePlacementLayout& layout, int x, int y, int moduleSize,
                                int errorCorrectionLevel, const char* data) {
    if (!data || !VKPosPrinter::QrDataFits(data)) return {};
    // A symbol that cannot be measured gives side 0, so the placement codes treat it as having no
    // extent.
    const int side = Saturate(static_cast<std::int64_t>(moduleSize) *
                              MeasureQrCodeModules(data, errorCorrectionLevel));
    const PagePosition at = Place(layout, x, y, side, side);
    return PositionedObject(at, Command(CommandId::PrintQRCode, {moduleSize, errorCorrectionLevel},
                                        data, std::strlen(data)));
}

PageSequence PageTextSequence(const PagePlacementLayout& layout, int x, int y, const char* text) {
    if (!text) return {};
    // When widening fails, x and y go out unresolved, so placement codes are sent as they are.
    char16_t* wide = WideFromNarrow(text);  // for measuring only; the caller's bytes are sent
    const PagePosition at = wide ? PlaceText(layout, x, y, wide) : PagePosition{x, y};
    std::free(wide);
    return PositionedObject(at, TextCommand(text));
}

PageSequence PageEncodedTextSequence(const PagePlacementLayout& layout, int x, int y,
                                     const char16_t* text, const char* encodedText) {
    if (!text || !encodedText) return {};
    return PositionedObject(PlaceText(layout, x, y, text), TextCommand(encodedText));
}

PageSequence PageFillRectSequence(const PagePlacementLayout& layout, int x, int y, int width,
                                  int height, int color) {
    const PagePosition at = Place(layout, x, y, width, height);
    PageSequence sequence;
    // Corners are inclusive: x' 10 with width 100 gives x1 = 109.
    sequence.commands.push_back(*FillRect(at.x, at.y, Wrap(static_cast<std::int64_t>(at.x) + width - 1),
                                          Wrap(static_cast<std::int64_t>(at.y) + height - 1), color));
    return sequence;
}

PageSequence PageDrawRectSequence(const PagePlacementLayout& layout, int x, int y, int width,
                                  int height, int borderWidth, int color) {
    const int border = borderWidth & 0xFF;
    const PagePosition at = Place(layout, x, y, width, height);
    const int x1 = Wrap(static_cast<std::int64_t>(at.x) + width - 1) & 0xFFFF;
    const int y1 = Wrap(static_cast<std::int64_t>(at.y) + height - 1) & 0xFFFF;
    // The inside takes the opposite colour: 1 when the colour's low byte is 0, otherwise 0.
    const int inside = (color & 0xFF) == 0 ? 1 : 0;
    PageSequence sequence;
    sequence.onlyLastResultCounts = true;
    // With colour 1, border 2, position (10, 10) and size 100 x 50, this fills (10,10)-(109,59).
    // The next fill clears (12,12)-(107,57), leaving a 2-dot frame.
    sequence.commands.push_back(*FillRect(at.x, at.y, x1, y1, color));
    sequence.commands.push_back(*FillRect(Wrap(static_cast<std::int64_t>(at.x) + border),
                                          Wrap(static_cast<std::int64_t>(at.y) + border),
                                          x1 - border, y1 - border, inside));
    return sequence;
}
