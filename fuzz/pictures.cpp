// The picture calls with fuzzed pictures and arguments on a memory port. A call returns 1 or
// 0 and sends nothing when it returns 0; a block it sent decodes, in its command form, to a
// bitmap of the picture's size, and for one-bit pictures to exactly the picture's dots (their
// rows keep the caller's stride, the padding cleared).
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "FuzzHandle.h"
#include "printer/RasterTestDecoders.h"

namespace {

// Types 1 and 2 are the one-bit forms: in type 1 a row's leftmost pixel sits in bit 7 of its byte,
// in type 2 in bit 0 (see ExpectedDots).
constexpr int kOneBitMsb = 1;
constexpr int kOneBitLsb = 2;

bool OneBit(int type) { return type == kOneBitMsb || type == kOneBitLsb; }

// Bytes a row of the bitmap takes: a one-bit picture keeps the caller's row padding (cleared).
int RowBytes(int width, int stride, int type) { return OneBit(type) ? stride : (width + 7) / 8; }

// The dots of a one-bit picture, packed leftmost pixel in bit 7, padding bits clear.
Bytes ExpectedDots(const unsigned char* pixels, int width, int height, int stride, int type) {
    // Expected rows keep the caller's stride, so padding bytes stay zero: width 10 with stride 4
    // gives rows of 4 bytes whose last two are always clear.
    const int rowBytes = stride;
    Bytes dots(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixel x lies in byte x / 8 of its row; for type 2, x = 10 reads bit 2 of byte 1 and
            // sets 0x80 >> 2 = 0x20 in byte 1 of the expected row.
            const unsigned char byte = pixels[static_cast<std::size_t>(y) * stride + x / 8];
            const int bit = type == kOneBitMsb ? 7 - x % 8 : x % 8;
            if (byte >> bit & 1) {
                dots[static_cast<std::size_t>(y) * rowBytes + x / 8] |=
                    static_cast<unsigned char>(0x80 >> (x % 8));
            }
        }
    }
    return dots;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const bool label = in.ConsumeBool();
    // Values 1 to 7 give true, so about seven inputs in eight get in-range shapes; the rest take
    // any int, negatives and extremes included.
    const bool sane = in.ConsumeIntegralInRange<int>(0, 7) != 0;  // mostly valid shapes
    int width = 0, height = 0, stride = 0, type = 0, method = 0, kind = 0;
    if (sane) {
        width = in.ConsumeIntegralInRange<int>(0, 700);
        height = in.ConsumeIntegralInRange<int>(0, 60);
        type = in.ConsumeIntegralInRange<int>(1, 9);
        method = in.ConsumeIntegralInRange<int>(0, 1);
        kind = in.ConsumeIntegralInRange<int>(0, 2);
        // Indexed by type 1 to 9; the zeros for types 1 and 2 are never read, since one-bit rows
        // use (width + 7) / 8 instead.
        const int bytesPerPixel[] = {0, 0, 0, 1, 3, 3, 4, 4, 4, 4};
        const int rowBytes = type <= kOneBitLsb ? (width + 7) / 8 : width * bytesPerPixel[type];
        // Up to three padding bytes past the row's minimum: width 700 of type 1 needs 88 bytes, so
        // stride is 88 to 91.
        stride = rowBytes + in.ConsumeIntegralInRange<int>(0, 3);
    } else {
        width = in.ConsumeIntegral<int>();
        height = in.ConsumeIntegral<int>();
        stride = in.ConsumeIntegral<int>();
        type = in.ConsumeIntegral<int>();
        method = in.ConsumeIntegral<int>();
        kind = in.ConsumeIntegral<int>();
    }
    // The pixel buffer is whatever bytes are left, often fewer than stride times height, so the
    // calls must refuse a short buffer or stay inside it.
    const std::vector<unsigned char> pixels = in.ConsumeRemainingBytes<unsigned char>();
    const int byteCount = static_cast<int>(pixels.size());
    // An empty buffer is passed as null, so the null-pixel path is also exercised.
    const unsigned char* at = pixels.empty() ? nullptr : pixels.data();

    MemoryHandle handle("1048576");
    const int result = label ? Label_DrawPicture(handle.get(), 3, 4, at, byteCount, width, height,
                                                 stride, type, method)
                             : Pos_PrintPicture(handle.get(), at, byteCount, width, height,
                                                stride, type, method, kind);
    // Taken before any check, so the failure check and the decoding below see the same count.
    const int sent = handle.port().GetLength();
    FUZZ_CHECK(result == 0 || result == 1, "result %d", result);
    if (result == 0) {
        FUZZ_CHECK(sent == 0, "failed after sending %d bytes", sent);
        return 0;
    }
    const unsigned char* bytes = handle.port().GetBuffer();
    const Bytes block(bytes, bytes + sent);
    Bytes dots;
    std::uint32_t rowBytes = 0;
    std::size_t rows = 0;
    if (label) {
        const DecodedLabelRaster d = DecodeLabelRaster(block);
        FUZZ_CHECK(d.error.empty(), "label block: %s", d.error.c_str());
        // The block must carry the position 3, 4 given to Label_DrawPicture and the picture's
        // height.
        FUZZ_CHECK(d.x == 3 && d.y == 4 && d.height == height, "label header differs");
        // The label header gives its width in dots; eight dots make a row byte.
        rowBytes = static_cast<std::uint32_t>(d.widthDots / 8);
        rows = static_cast<std::size_t>(d.height);
        dots = d.bits;
    } else {
        // The kind chosen for the call picks the decoder; the run-length form needs the expected
        // row length from outside the block.
        const DecodedRaster d = kind == 0   ? DecodeStandardRaster(block)
                                : kind == 1 ? DecodeRunLengthRaster(block, RowBytes(width, stride, type))
                                            : DecodeJbigRaster(block);
        FUZZ_CHECK(d.error.empty(), "kind %d block: %s", kind, d.error.c_str());
        // With height 0 the block has no rows, so the decoder's row width is not compared and only
        // the row count below is checked.
        rowBytes = height == 0 ? static_cast<std::uint32_t>(RowBytes(width, stride, type))
                               : d.bytesPerRow;
        // Guarded against dividing by zero when a row has no bytes.
        rows = rowBytes == 0 ? 0 : d.bits.size() / rowBytes;
        dots = d.bits;
    }
    FUZZ_CHECK(rowBytes == static_cast<std::uint32_t>(RowBytes(width, stride, type)),
               "rows of %u bytes for width %d, stride %d, type %d", rowBytes, width, stride, type);
    // A zero width skips the row-count check.
    FUZZ_CHECK(rows == static_cast<std::size_t>(height) || width == 0, "%zu rows for height %d",
               rows, height);
    // Only one-bit pictures are compared dot for dot; for other types only the bitmap's shape is
    // checked.
    if (OneBit(type)) {
        FUZZ_CHECK(dots == ExpectedDots(at, width, height, stride, type),
                   "the dots differ from the picture");
    }
    return 0;
}
