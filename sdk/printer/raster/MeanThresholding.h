// Binarization with one global threshold at the picture's mean gray level.
#ifndef VK_PRINTER_RASTER_MEANTHRESHOLDING_H
#define VK_PRINTER_RASTER_MEANTHRESHOLDING_H

#include <cstddef>
#include <cstdint>

// (sum of all gray values / width) / height, in double precision. NaN for an empty picture.
double MeanGrayLevel(const unsigned char* gray, std::uint32_t width, std::uint32_t height,
                     std::size_t stride);

// A pixel prints when gray <= the mean, compared as doubles, so a picture of one uniform value
// prints entirely black. Output rows as for DitherGray8.
void ThresholdGray8(const unsigned char* gray, std::uint32_t width, std::uint32_t height,
                    std::size_t stride, unsigned char* bitmap, std::size_t bytesPerRow);

#endif
