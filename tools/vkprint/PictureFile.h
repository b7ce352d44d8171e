// Pictures for `vkprint image`, read into 8-bit gray (0 black, 255 white) for
// Pos_PrintPicture: PNG through libpng, JPEG through libjpeg, and the binary netpbm forms
// PBM (P4), PGM (P5) and PPM (P6). Transparent parts count as white paper.
#ifndef VK_TOOLS_VKPRINT_PICTUREFILE_H
#define VK_TOOLS_VKPRINT_PICTUREFILE_H

#include <string>
#include <vector>

struct GrayPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // width x height, row after row
};

// Throws Failure saying why the file cannot be read.
GrayPicture ReadPictureFile(const std::string& path);

// The picture scaled to width columns (each new pixel the mean of the pixels it covers when
// shrinking, the nearest one when growing), height in proportion, at least one row. Throws
// Failure when the result would exceed 32 million dots.
GrayPicture ScaleToWidth(const GrayPicture& picture, int width);

#endif
