// Width in modules of a QR code, so it can be placed before it is printed.
#ifndef VK_PRINTER_PAGE_QRCODEMEASURE_H
#define VK_PRINTER_PAGE_QRCODEMEASURE_H

// The symbol width (no quiet zone) of data encoded by libqrencode in the smallest version that
// fits, at errorCorrectionLevel 1 to 4 (L, M, Q, H), 8-bit mode, case-sensitive. 0 when it
// cannot be encoded: a level outside 1 to 4, null or empty data, data too long.
int MeasureQrCodeModules(const char* data, int errorCorrectionLevel);

#endif
