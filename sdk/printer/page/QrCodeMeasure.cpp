/*
 * Measures a QR code's side by encoding its data with libqrencode and reading the symbol's width.
 */
#include "printer/page/QrCodeMeasure.h"

#include <qrencode.h>

namespace {

// Version 0 lets libqrencode choose the smallest version that holds the data.
constexpr int kSmallestVersionThatFits = 0;
constexpr int kCaseSensitive = 1;

}  // namespace

int MeasureQrCodeModules(const char* data, int errorCorrectionLevel) {
    if (!data || !*data || errorCorrectionLevel < 1 || errorCorrectionLevel > 4) return 0;
    // L, M, Q and H follow each other in libqrencode's enum, so level 2 maps to M.
    const auto level = static_cast<QRecLevel>(QR_ECLEVEL_L + (errorCorrectionLevel - 1));
    QRcode* symbol = QRcode_encodeString(data, kSmallestVersionThatFits, level, QR_MODE_8,
                                         kCaseSensitive);
    if (!symbol) return 0;
    const int width = symbol->width;
    QRcode_free(symbol);
    return width;
}
