/*
 * Sums the per-character cell widths of the first line of UTF-16 text. The line's height is the
 * larger of the two cell heights.
 */
#include "printer/page/TextExtent.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

constexpr char16_t kFirstPrintable = 0x20;
constexpr char16_t kFirstMultiByte = 0x100;

}  // namespace

TextExtent MeasureTextExtent(const char16_t* text, int singleByteWidth, int singleByteHeight,
                             int multiByteWidth, int multiByteHeight) {
    std::int64_t width = 0;
    // The walk stops at a null pointer, the terminator, or any control unit such as a newline.
    for (const char16_t* p = text; p && *p >= kFirstPrintable; ++p) {
        width += *p < kFirstMultiByte ? singleByteWidth : multiByteWidth;
        // Clamping on every step keeps a long text or a huge cell width within the int range.
        width = std::clamp<std::int64_t>(width, INT_MIN, INT_MAX);
    }
    return {static_cast<int>(width), std::max(singleByteHeight, multiByteHeight)};
}
