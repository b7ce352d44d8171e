// Independent readers of the raster command forms, written from the command layouts, so the
// tests can check that every block carries exactly the bitmap it was built from.
#ifndef VK_TESTS_PRINTER_RASTERTESTDECODERS_H
#define VK_TESTS_PRINTER_RASTERTESTDECODERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// The 20-byte JBIG bi-level image header of one band.
struct JbigHeader {
    int dl, d, planes, reserved;
    std::uint32_t width, height, stripeHeight;
    int mx, my, order, options;
};

struct DecodedRaster {
    std::string error;                 // empty when the block parsed cleanly to its end
    std::uint32_t bytesPerRow = 0;
    std::vector<std::uint32_t> bands;  // rows in each band (banded forms)
    std::vector<bool> rawRows;         // run-length form: which rows were sent raw
    std::vector<JbigHeader> jbigHeaders;
    Bytes bits;                        // every row, top to bottom
};

// GS v 0 bands.
DecodedRaster DecodeStandardRaster(const Bytes& block);
// 1F 28 50 rows, each expanded to bytesPerRow bytes.
DecodedRaster DecodeRunLengthRaster(const Bytes& block, std::uint32_t bytesPerRow);
// 1F 28 4A bands, each decoded with libjbig's T.85 decoder.
DecodedRaster DecodeJbigRaster(const Bytes& block);
// One JBIG image (header and stripes) decoded with libjbig's T.85 decoder into rows; an error
// text, or "" when the image decoded to exactly its header's height and used every byte.
std::string DecodeJbigImage(const unsigned char* data, std::size_t length, JbigHeader* header,
                            Bytes* rows);

struct DecodedLabelRaster {
    std::string error;
    int x = 0, y = 0, widthDots = 0, height = 0, mode = 0;
    Bytes bits;
};
DecodedLabelRaster DecodeLabelRaster(const Bytes& block);

// A command block from a builder as bytes (freed here); empty for a null block. length is
// taken by reference so it is read after the builder in the same expression has set it.
Bytes TakeBlock(unsigned char* block, const std::size_t& length);

#endif
