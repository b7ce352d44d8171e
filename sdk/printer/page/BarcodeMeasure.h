// Width in modules of a one-dimensional barcode, so it can be placed before it is printed.
#ifndef VK_PRINTER_PAGE_BARCODEMEASURE_H
#define VK_PRINTER_PAGE_BARCODEMEASURE_H

// type is the GS k symbology number (0 to 8, or 65 to 73 for the same symbologies). UPC-A,
// UPC-E, Code 93 and Code 128 are encoded with zint and measured; EAN-13 and EAN-8 count a
// fixed 97 and 67; Code 39, ITF and Codabar are counted by rule with wide elements of 3
// modules (ITF: 2.5). Code 128 data that starts with a code-set selector ({A, {B or {C) is
// counted as the printer reads it: each selector, shift, function and {{ pair, and each data
// byte, is one symbol character. Data that cannot be encoded, a null or empty string where the
// symbology needs data, and an unknown type give 0.
int MeasureBarcodeModules(const char* data, int type);

#endif
