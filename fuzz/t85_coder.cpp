// The SDK's own T.85 coder on fuzzed bytes, two ways:
//  - the bytes as a JBIG image for the decoder, which must refuse or decode them within its
//    limits without crashing or running long;
//  - the bytes as a band (bytes per row from the first byte, rows from the second, the dots
//    from the rest, repeated to fill the band): the band encoder must write exactly what
//    libjbig writes for it, and both libjbig's decoder and ours must give the band back.
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <jbig85.h>
}

#include "FuzzHandle.h"
#include "printer/RasterTestDecoders.h"
#include "printer/raster/JbigBandEncoder.h"
#include "T85Decoder.h"

namespace {

constexpr std::uint32_t kMaxBytesPerRow = 75;  // 600 dots
constexpr std::uint32_t kMaxRows = 24;         // the raster form's band height

void AppendChunk(unsigned char* start, std::size_t len, void* file) {
    static_cast<Bytes*>(file)->insert(static_cast<Bytes*>(file)->end(), start, start + len);
}

// libjbig with its defaults, as the raster tests use it: one stripe holds the whole band, so
// its template search never moves the template and the header keeps MX 127.
Bytes ReferenceEncode(const Bytes& bits, std::uint32_t bytesPerRow, std::uint32_t rows) {
    Bytes out;
    jbg85_enc_state encoder;
    jbg85_enc_init(&encoder, 8 * bytesPerRow, rows, AppendChunk, &out);
    jbg85_enc_options(&encoder, 0, 0, -1);
    auto* row = const_cast<unsigned char*>(bits.data());
    for (std::uint32_t y = 0; y < rows; ++y, row += bytesPerRow) {
        jbg85_enc_lineout(&encoder, row, y > 0 ? row - bytesPerRow : nullptr,
                          y > 1 ? row - 2 * bytesPerRow : nullptr);
    }
    return out;
}

Bytes OwnEncode(const Bytes& bits, std::uint32_t bytesPerRow, std::uint32_t rows) {
    JbigSink count;
    EncodeJbigBand(bits.data(), bytesPerRow, rows, &count);
    Bytes out(count.total);
    JbigSink sink{out.data(), out.size(), 0, 0};
    EncodeJbigBand(bits.data(), bytesPerRow, rows, &sink);
    FUZZ_CHECK(sink.Complete() && sink.total == count.total, "encoder wrote %zu of %zu bytes",
               sink.copied, sink.total);
    return out;
}

void DecodeAnything(const std::uint8_t* data, std::size_t size) {
    T85Limits limits;
    limits.maxDots = std::uint64_t{1} << 22;
    T85Image image;
    std::string error;
    if (DecodeT85(data, size, image, &error, limits)) {
        FUZZ_CHECK(error.empty(), "decoded, but said %s", error.c_str());
        FUZZ_CHECK(std::uint64_t{image.width} * image.height <= limits.maxDots,
                   "%u x %u dots decoded", image.width, image.height);
        FUZZ_CHECK(image.bits.size() == std::size_t{(image.width + 7) / 8} * image.height,
                   "%zu bytes for %u x %u dots", image.bits.size(), image.width, image.height);
    } else {
        FUZZ_CHECK(!error.empty(), "refused without a reason");
    }
}

void RoundTripBand(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const std::uint32_t bytesPerRow = 1 + data[0] % kMaxBytesPerRow;
    const std::uint32_t rows = 1 + data[1] % kMaxRows;
    Bytes band(std::size_t{bytesPerRow} * rows, 0);
    if (size > 2) {
        for (std::size_t i = 0; i < band.size(); ++i) band[i] = data[2 + i % (size - 2)];
    }

    const Bytes ours = OwnEncode(band, bytesPerRow, rows);
    const Bytes reference = ReferenceEncode(band, bytesPerRow, rows);
    FUZZ_CHECK(ours == reference, "%u bytes x %u rows: %zu bytes, libjbig %zu", bytesPerRow,
               rows, ours.size(), reference.size());

    JbigHeader header{};
    Bytes theirRows;
    const std::string theirError = DecodeJbigImage(ours.data(), ours.size(), &header, &theirRows);
    FUZZ_CHECK(theirError.empty(), "libjbig: %s", theirError.c_str());
    FUZZ_CHECK(theirRows == band, "libjbig decoded other dots");

    T85Image image;
    std::string error;
    FUZZ_CHECK(DecodeT85(ours.data(), ours.size(), image, &error), "our decoder: %s",
               error.c_str());
    FUZZ_CHECK(image.width == 8 * bytesPerRow && image.height == rows && image.bits == band,
               "our decoder read %u x %u, other dots", image.width, image.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    DecodeAnything(data, size);
    RoundTripBand(data, size);
    return 0;
}
