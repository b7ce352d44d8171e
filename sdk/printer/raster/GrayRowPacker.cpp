#include "printer/raster/GrayRowPacker.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

unsigned char PackEight(const unsigned char* gray, std::uint32_t count,
                        const unsigned char* levels) {
    unsigned char byte = 0;
    for (std::uint32_t bit = 0; bit < count; ++bit) {
        if (gray[bit] <= levels[bit]) byte |= static_cast<unsigned char>(0x80u >> bit);
    }
    return byte;
}

#if defined(__SSE2__)
// movemask puts the leftmost pixel in bit 0; the bitmap wants it in bit 7 of each byte.
inline std::uint64_t ReverseBitsInEachByte(std::uint64_t v) {
    v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    return v;
}

inline std::uint64_t DotMask16(const unsigned char* gray, __m128i levels) {
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray));
    const __m128i dot = _mm_cmpeq_epi8(_mm_min_epu8(g, levels), g);  // g <= level
    return static_cast<std::uint32_t>(_mm_movemask_epi8(dot));
}
#endif

}  // namespace

void PackDotsAtOrBelow(const unsigned char* gray, std::uint32_t width,
                       const unsigned char (&levels)[16], unsigned char* out) {
    std::uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i levelVector = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels));
    for (; width - x >= 64; x += 64) {
        const std::uint64_t mask = DotMask16(gray + x, levelVector) |
                                   DotMask16(gray + x + 16, levelVector) << 16 |
                                   DotMask16(gray + x + 32, levelVector) << 32 |
                                   DotMask16(gray + x + 48, levelVector) << 48;
        // Little-endian store: byte k of the mask is pixels 8k to 8k + 7.
        const std::uint64_t packed = ReverseBitsInEachByte(mask);
        std::memcpy(out + x / 8, &packed, sizeof packed);
    }
#endif
    // x is a multiple of 16 here, so levels stay aligned with the columns.
    for (; x < width; x += 8) {
        const std::uint32_t count = width - x < 8 ? width - x : 8;
        out[x / 8] = PackEight(gray + x, count, levels + (x % 16));
    }
}
