/*
 * Binarizes a gray picture against one level. MeanGrayLevel sums every row into an integer, and
 * ThresholdGray8 turns that mean into a whole level. PackDotsAtOrBelow then packs each row, and
 * the bytes past the packed width are zeroed.
 */
#include "printer/raster/MeanThresholding.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "printer/raster/GrayRowPacker.h"
#include "printer/raster/RasterSizes.h"

namespace {

std::uint64_t RowSum(const unsigned char* row, std::uint32_t width) {
    std::uint64_t sum = 0;
    std::uint32_t x = 0;
#if defined(__SSE2__)
    __m128i partial = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (; width - x >= 16; x += 16) {
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        // _mm_sad_epu8 against zero adds each group of eight bytes into one 64-bit lane. The two
        // lanes together carry the row's running sum and are added below.
        partial = _mm_add_epi64(partial, _mm_sad_epu8(g, zero));
    }
    sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(partial)) +
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(partial, partial)));
#endif
    for (; x < width; ++x) sum += row[x];
    return sum;
}

}  // namespace

double MeanGrayLevel(const unsigned char* gray, std::uint32_t width, std::uint32_t height,
                     std::size_t stride) {
    // An integer sum equals the sum of the values added one by one into a double for every
    // picture smaller than 2^45 pixels, and is much faster.
    std::uint64_t sum = 0;
    for (std::uint32_t y = 0; y < height; ++y) sum += RowSum(gray + y * stride, width);
    // Divides by width and then by height rather than by their product. A zero width or height
    // gives 0 / 0, which is NaN.
    return (static_cast<double>(sum) / static_cast<double>(width)) / static_cast<double>(height);
}

void ThresholdGray8(const unsigned char* gray, std::uint32_t width, std::uint32_t height,
                    std::size_t stride, unsigned char* bitmap, std::size_t bytesPerRow) {
    const double mean = MeanGrayLevel(gray, width, height, stride);
    // For whole gray values, gray <= mean is the same as gray <= floor(mean).
    unsigned char level = 0;
    // A NaN mean fails both tests and leaves level 0. Example: a mean of 127.6 gives level 127, so
    // gray 127 prints and 128 does not, just as with the double comparison.
    if (mean >= 255.0) {
        level = 255;
    } else if (mean >= 0.0) {
        level = static_cast<unsigned char>(std::floor(mean));
    }
    unsigned char levels[16];
    std::memset(levels, level, sizeof levels);

    const std::size_t packed = static_cast<std::size_t>(PackedRowBytes(width));
    for (std::uint32_t y = 0; y < height; ++y) {
        unsigned char* row = bitmap + y * bytesPerRow;
        PackDotsAtOrBelow(gray + y * stride, width, levels, row);
        // Zeroes the rest of the row up to bytesPerRow, which must be at least the packed byte
        // count.
        std::memset(row + packed, 0, bytesPerRow - packed);
    }
}
