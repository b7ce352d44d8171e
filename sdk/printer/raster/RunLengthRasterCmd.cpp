#include "printer/raster/RunLengthRasterCmd.h"

#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "printer/raster/RasterLayouts.h"
#include "printer/raster/RasterSizes.h"

using namespace raster_layout;

namespace {

constexpr std::uint32_t kChunk = 16;       // neighbour pairs compared at once
constexpr std::uint32_t kMaskPairs = 64;  // neighbour pairs reported at once

inline unsigned PopCount64(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((v * 0x0101010101010101ull) >> 56);
}

#if defined(__SSE2__)
// Bit k set where row[i + k] != row[i + k + 1]; reads row[i] to row[i + 16].
inline std::uint64_t NeighbourChanges(const unsigned char* row, std::uint32_t i) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + 1));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next))) & 0xFFFFu;
}
#endif

// Hands visit(base, mask) the places where a run ends, up to 64 neighbour pairs at a time: bit
// k of mask says row[base + k] != row[base + k + 1]. Every pair is reported once; stops early
// when visit returns false. Wide masks keep the caller's bit loops few, and with them the
// mispredicted loop exits that would otherwise dominate a short row.
template <typename Visit>
bool ForEachChangeMask(const unsigned char* row, std::uint32_t n, Visit&& visit) {
    if (n < 2) return true;
    const std::uint32_t pairs = n - 1;
    std::uint32_t i = 0;
#if defined(__SSE2__)
    if (pairs >= kChunk) {
        while (i < pairs) {
            const std::uint32_t base = i;
            std::uint64_t mask = 0;
            while (i < pairs && i - base < kMaskPairs) {
                if (pairs - i >= kChunk) {
                    mask |= NeighbourChanges(row, i) << (i - base);
                    i += kChunk;
                } else {
                    // The rest, from a chunk that overlaps the previous one.
                    const std::uint32_t last = pairs - kChunk;
                    mask |= (NeighbourChanges(row, last) >> (i - last)) << (i - base);
                    i = pairs;
                }
            }
            if (!visit(base, mask)) return false;
        }
        return true;
    }
#endif
    for (; i < pairs; i += kMaskPairs) {
        std::uint64_t mask = 0;
        for (std::uint32_t k = 0; k < kMaskPairs && i + k < pairs; ++k) {
            mask |= static_cast<std::uint64_t>(row[i + k] != row[i + k + 1]) << k;
        }
        if (!visit(i, mask)) return false;
    }
    return true;
}

// The number of runs in row[0, n), or maxRuns + 1 as soon as there are more: a noisy row is
// given up after a few bytes.
std::uint32_t CountRuns(const unsigned char* row, std::uint32_t n, std::uint32_t maxRuns) {
    std::uint32_t runs = 1;
    const bool fits = ForEachChangeMask(row, n, [&](std::uint32_t, std::uint64_t mask) {
        runs += PopCount64(mask);
        return runs <= maxRuns;
    });
    return fits ? runs : maxRuns + 1;
}

// Writes the (value, count) pairs of row[0, n) to pairs (when not null); false when a run is
// longer than a count byte carries, which only a row longer than that can hold.
template <bool kRowCanHoldLongRuns>
bool WritePairs(const unsigned char* row, std::uint32_t n, unsigned char* pairs) {
    std::uint32_t start = 0;
    auto endRun = [&](std::uint32_t end) {
        if (kRowCanHoldLongRuns && end - start > kRunLengthMaxRun) return false;
        if (pairs) {
            pairs[0] = row[start];
            pairs[1] = static_cast<unsigned char>(end - start);
            pairs += 2;
        }
        start = end;
        return true;
    };
    const bool fits = ForEachChangeMask(row, n, [&](std::uint32_t base, std::uint64_t mask) {
        for (; mask; mask &= mask - 1) {
            if (!endRun(base + static_cast<std::uint32_t>(__builtin_ctzll(mask)) + 1)) return false;
        }
        return true;
    });
    return fits && endRun(n);
}

// How a row goes out: its number of runs, or 0 when it is sent raw.
std::uint32_t PlanRow(const unsigned char* row, std::uint32_t n) {
    // Pairs are only worth sending while they stay shorter than the row itself, and their
    // byte count must fit its one-byte field.
    const std::uint32_t pairLimit = n < kRunLengthMaxPairBytes + 1 ? (n > 0 ? n - 1 : 0)
                                                                   : kRunLengthMaxPairBytes;
    const std::uint32_t maxRuns = pairLimit / 2;
    if (maxRuns == 0) return 0;
    const std::uint32_t runs = CountRuns(row, n, maxRuns);
    if (runs > maxRuns) return 0;
    if (n > kRunLengthMaxRun && !WritePairs<true>(row, n, nullptr)) return 0;
    return runs;
}

std::size_t PayloadLength(std::uint32_t runs, std::uint32_t n) {
    return runs > 0 ? 1 + 2 * static_cast<std::size_t>(runs) : 1 + static_cast<std::size_t>(n);
}

void WritePayload(const unsigned char* row, std::uint32_t n, std::uint32_t runs,
                  unsigned char* payload) {
    if (runs > 0) {
        payload[0] = static_cast<unsigned char>(2 * runs);
        WritePairs<false>(row, n, payload + 1);  // planned: every run fits
    } else {
        payload[0] = kRunLengthRawMarker;
        if (n > 0) std::memcpy(payload + 1, row, n);
    }
}

}  // namespace

std::size_t CompressRasterRow(const unsigned char* row, std::uint32_t n, unsigned char* payload) {
    const std::uint32_t runs = PlanRow(row, n);
    if (payload) WritePayload(row, n, runs, payload);
    return PayloadLength(runs, n);
}

unsigned char* BuildCompressRasterCmd1(std::uint32_t bytesPerRow, std::uint32_t height,
                                       const unsigned char* bitmap, std::size_t* length) {
    if (!bitmap || bytesPerRow + 1ull > kMaxWord) return nullptr;

    // The first pass plans every row and sizes the block exactly, so it is allocated once; the
    // second writes the rows as planned.
    std::vector<unsigned char> runs;
    try {
        runs.resize(height);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::uint64_t total = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = bitmap + static_cast<std::size_t>(y) * bytesPerRow;
        runs[y] = static_cast<unsigned char>(PlanRow(row, bytesPerRow));
        total += kRunLengthRowHeaderSize + PayloadLength(runs[y], bytesPerRow);
    }
    std::size_t size = 0;
    if (!CheckedBlockSize(1, total, 0, &size)) return nullptr;
    unsigned char* block = AllocateBlock(size);
    if (!block) return nullptr;

    unsigned char* out = block;
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = bitmap + static_cast<std::size_t>(y) * bytesPerRow;
        out = PutBytes(out, kRunLengthRowPrefix);
        out = PutWordLowFirst(out, static_cast<std::uint32_t>(PayloadLength(runs[y], bytesPerRow)));
        WritePayload(row, bytesPerRow, runs[y], out);
        out += PayloadLength(runs[y], bytesPerRow);
    }
    *length = size;
    return block;
}
