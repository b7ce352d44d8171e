// One band of a bitmap as an independent JBIG bi-level image in the T.85 profile (ITU-T T.82
// arithmetic coding): one plane, no resolution reduction, stripe height 128 (a band of up to
// 128 rows is one stripe), MX 127, MY 0, order 0, options 0 (three-line template, no typical
// prediction, fixed length), and no adaptive-template moves.
#ifndef VK_PRINTER_RASTER_JBIGBANDENCODER_H
#define VK_PRINTER_RASTER_JBIGBANDENCODER_H

#include <cstddef>
#include <cstdint>

// Where the encoder's output goes. Every byte is counted in total; bytes are copied while they
// fit, so a destination that runs short is never overrun and holds a prefix of the image.
struct JbigSink {
    unsigned char* destination = nullptr;  // null: only count
    std::size_t capacity = 0;
    std::size_t total = 0;
    std::size_t copied = 0;

    bool Complete() const { return copied == total; }
};

// Encodes rows x (bytesPerRow * 8) dots read from band (rows bytesPerRow apart) into sink.
// The coder's state lives on the stack; nothing is allocated. bytesPerRow and rows must be > 0.
void EncodeJbigBand(const unsigned char* band, std::uint32_t bytesPerRow, std::uint32_t rows,
                    JbigSink* sink);

#endif
