// Barcodes (with zint) and QR codes (with libqrencode) drawn as dots, without quiet zones:
// the printer puts the symbol where it was told and the paper around it is the quiet zone.
#ifndef VK_RENDER_SYMBOLRENDERER_H
#define VK_RENDER_SYMBOLRENDERER_H

#include <cstdint>
#include <string>
#include <vector>

#include "MonoImage.h"

struct DrawnSymbol {
    MonoImage image;
    std::string text;  // the human-readable line (with any check digit the symbology adds)
};

// Symbology numbers as the barcode commands carry them: 0..8 (or 65..73) are UPC-A, UPC-E,
// EAN-13, EAN-8, CODE39, ITF, CODABAR, CODE93, CODE128. False, with the reason in *error,
// for another number or data the symbology cannot carry.
bool DrawBarcode(int symbology, const std::string& data, int moduleWidth, int height,
                 DrawnSymbol& out, std::string* error = nullptr);

// level 0..3 is L, M, Q, H. False for data too long for any version.
bool DrawQrCode(const std::vector<std::uint8_t>& data, int moduleSize, int level, DrawnSymbol& out,
                std::string* error = nullptr);

#endif
