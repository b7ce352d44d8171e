// Decodes the JBIG (T.85) image of one compressed raster band. Kept behind this one function
// so the decoder underneath can be exchanged without touching the interpreter.
#ifndef VK_RENDER_JBIGBANDDECODER_H
#define VK_RENDER_JBIGBANDDECODER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct JbigBand {
    unsigned width = 0;
    unsigned height = 0;
    unsigned bytesPerRow = 0;
    std::vector<std::uint8_t> bits;  // rows of bytesPerRow bytes, leftmost dot in bit 7
};

// False (with the reason in *error) for data that is not one complete T.85 image no wider
// than `maxWidth` dots and no taller than `maxHeight` rows.
bool DecodeJbigBand(const std::uint8_t* data, std::size_t size, unsigned maxWidth,
                    unsigned maxHeight, JbigBand& out, std::string* error = nullptr);

#endif
