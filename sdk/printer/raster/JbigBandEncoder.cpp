#include "printer/raster/JbigBandEncoder.h"

#include <cstring>

extern "C" {
#include <jbig85.h>
}

namespace {

void CollectChunk(unsigned char* start, std::size_t len, void* file) {
    auto* sink = static_cast<JbigSink*>(file);
    if (sink->destination && sink->copied == sink->total && len <= sink->capacity - sink->copied) {
        std::memcpy(sink->destination + sink->copied, start, len);
        sink->copied += len;
    }
    sink->total += len;
}

// Options 0; the stripe height (l0 = 0) keeps the encoder's default of 128.
constexpr int kJbigOptions = 0;
constexpr unsigned long kKeepStripeHeight = 0;
constexpr std::uint32_t kStripeHeight = 128;

// The adaptive-template limit announced in the image header (the encoder's default).
constexpr int kTemplateLimit = 127;
constexpr int kKeepTemplateLimit = -1;
constexpr int kNoTemplateSearch = 0;
constexpr std::size_t kHeaderTemplateLimitOffset = 16;  // MX in the 20-byte image header

// libjbig moves the adaptive-template pixel only at a stripe boundary, so in a one-stripe image
// its search (statistics over up to 127 positions for every pixel, about twice the cost of the
// coding itself) can never pay off. Such an image is coded without the search and its header
// then announces the default limit: the bytes are those of the encoder's default settings,
// which the raster tests check band by band.
bool SkipsTemplateSearch(std::uint32_t rows) { return rows <= kStripeHeight; }

}  // namespace

void EncodeJbigBand(const unsigned char* band, std::uint32_t bytesPerRow, std::uint32_t rows,
                    JbigSink* sink) {
    jbg85_enc_state state;
    jbg85_enc_init(&state, 8ul * bytesPerRow, rows, CollectChunk, sink);
    const bool skipSearch = SkipsTemplateSearch(rows);
    jbg85_enc_options(&state, kJbigOptions, kKeepStripeHeight,
                      skipSearch ? kNoTemplateSearch : kKeepTemplateLimit);
    // The encoder only reads the rows; its interface just is not const-qualified.
    auto* row = const_cast<unsigned char*>(band);
    unsigned char* previous = nullptr;
    unsigned char* beforePrevious = nullptr;
    for (std::uint32_t y = 0; y < rows; ++y) {
        jbg85_enc_lineout(&state, row, previous, beforePrevious);
        beforePrevious = previous;
        previous = row;
        row += bytesPerRow;
    }
    if (skipSearch && sink->destination && sink->copied > kHeaderTemplateLimitOffset) {
        sink->destination[kHeaderTemplateLimitOffset] = static_cast<unsigned char>(kTemplateLimit);
    }
}
