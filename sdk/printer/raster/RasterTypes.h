// The codes a caller passes to describe a picture and to choose how it is printed.
#ifndef VK_PRINTER_RASTER_RASTERTYPES_H
#define VK_PRINTER_RASTER_RASTERTYPES_H

// Memory layout of one pixel; bytes are listed in memory order.
enum PixelType : int {
    PixelMono1Msb = 1,  // one bit per pixel, leftmost pixel in bit 7, 1 = dot
    PixelMono1Lsb = 2,  // one bit per pixel, leftmost pixel in bit 0, 1 = dot
    PixelGray8 = 3,     // 0 = black, 255 = white
    PixelRgb888 = 4,
    PixelBgr888 = 5,
    PixelArgb8888 = 6,  // alpha is ignored everywhere: there is no blending
    PixelRgba8888 = 7,
    PixelAbgr8888 = 8,
    PixelBgra8888 = 9,
};

// How gray is turned into dots.
enum BinarizeMethod : int {
    Dithering = 0,     // ordered 16 x 16 dithering
    Thresholding = 1,  // one threshold at the picture's mean gray level
};

// Which receipt raster command wraps the bitmap.
enum RasterCommandKind : int {
    StandardRasterCmd = 0,   // GS v 0 bands
    CompressRasterCmd1 = 1,  // one run-length coded row per command
    CompressRasterCmd2 = 2,  // JBIG-coded bands
};

#endif
