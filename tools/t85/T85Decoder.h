// Decoder for JBIG bi-level images in the T.85 profile (ITU-T T.82 arithmetic coding, one plane,
// no resolution reduction): what a printer does with the JBIG raster form, for the virtual
// printer's paper and for the tests.
//
// Accepted: either template (options LRLTWO), typical prediction (TPBON), a variable height
// (VLENGTH with NEWLEN, looked ahead at the end of a stripe as T.85 asks), adaptive-template
// moves (ATMOVE, ty = 0, tx up to MX), comments, and stripes ending in SDNORM or SDRST.
// Refused: anything else in the header or the markers, ABORT, and data that ends early. The
// decoder reads only inside the given bytes and its work is bounded by the input length and
// the dot limit, whatever the bytes say.
#ifndef VK_PRINTER_RASTER_T85DECODER_H
#define VK_PRINTER_RASTER_T85DECODER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct T85Image {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> bits;  // rows packed MSB first, stride (width + 7) / 8, 1 = black
};

struct T85Limits {
    // Most dots (width x rows) an image may decode to; a header may claim anything, and a few
    // bytes of stripe data can stand for many white rows, so this bounds memory and time.
    // The default (8 MiB of bitmap) holds a 600-dpi A4 page and any band the SDK writes.
    std::uint64_t maxDots = std::uint64_t{1} << 26;
    // Widest row accepted (dots); one row is held in memory before it is known to be wanted.
    std::uint32_t maxWidth = 1u << 20;
};

// Decodes one complete bi-level image entity (20-byte header and stripe data) into out.
// True on success. False on malformed input or an image beyond the limits; error (when given)
// then says why and out holds the rows decoded so far.
bool DecodeT85(const unsigned char* data, size_t size, T85Image& out, std::string* error = nullptr);
bool DecodeT85(const unsigned char* data, size_t size, T85Image& out, std::string* error,
               const T85Limits& limits);

#endif
