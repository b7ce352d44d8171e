/*
 * Turns one compressed band into packed rows laid out at the band's announced width. The T.85
 * decoder gets limits taken from the announced size, and its result is checked against that size
 * again. Rows are then copied into a buffer whose stride follows maxWidth rather than the decoded
 * width.
 */
#include "JbigBandDecoder.h"

#include <algorithm>

#include "T85Decoder.h"

bool DecodeJbigBand(const std::uint8_t* data, std::size_t size, unsigned maxWidth,
                    unsigned maxHeight, JbigBand& out, std::string* error) {
    // Reset first, so every failure below leaves an empty band rather than an earlier result.
    out = JbigBand();
    if (maxWidth == 0 || maxHeight == 0) {
        if (error) *error = "empty band";
        return false;
    }
    // The band's announced size bounds the work, whatever the image header claims.
    T85Limits limits;
    limits.maxWidth = maxWidth;
    // Widened before multiplying, since two unsigned values near 65536 would overflow 32 bits.
    limits.maxDots = static_cast<std::uint64_t>(maxWidth) * maxHeight;
    T85Image image;
    if (!DecodeT85(data, size, image, error, limits)) return false;
    if (image.width > maxWidth || image.height > maxHeight) {
        if (error) *error = image.width > maxWidth ? "wider than announced" : "taller than announced";
        return false;
    }
    if (image.height == 0) {
        if (error) *error = "incomplete image";
        return false;
    }
    // With maxWidth 576 and a decoded width of 100, each row takes 72 bytes: 13 are copied and the
    // other 59 stay zero (white).
    const std::size_t bytesPerRow = (maxWidth + 7) / 8;
    const std::size_t imageStride = (image.width + 7) / 8;
    out.width = image.width;
    out.height = image.height;
    out.bytesPerRow = static_cast<unsigned>(bytesPerRow);
    out.bits.assign(bytesPerRow * image.height, 0);
    for (unsigned y = 0; y < image.height; ++y)
        std::copy_n(image.bits.begin() + y * imageStride, imageStride,
                    out.bits.begin() + y * bytesPerRow);
    return true;
}
