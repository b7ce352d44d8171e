// Whether data suits a one-dimensional symbology as the printer's barcode command takes it,
// checked before anything is sent: a printer given data its symbology cannot carry prints
// nothing, or an unreadable symbol, and the program never learns why.
#ifndef VK_PRINTER_BARCODEDATA_H
#define VK_PRINTER_BARCODEDATA_H

#include <string>

// How the barcode's command carries Code 128: GS k takes code-set selectors ("{A", "{B",
// "{C", shifts and functions) in the data; the label command takes plain text.
enum class BarcodeCommand { Receipt, Label };

// The symbology of a GS k type (0 to 8 or 65 to 73) or label type (0 to 8): 0 UPC-A, 1 UPC-E,
// 2 EAN-13, 3 EAN-8, 4 Code 39, 5 ITF, 6 Codabar, 7 Code 93, 8 Code 128; -1 for another type.
int BarcodeSymbology(int type, BarcodeCommand command);

// True when data (zero-terminated, not null) is valid for the symbology (0 to 8). Otherwise
// *reason (when given) says what is wrong in one sentence, e.g. "EAN-13 takes 12 or 13
// digits; \"ABC\" has letters".
bool CheckBarcodeData(int symbology, const char* data, BarcodeCommand command,
                      std::string* reason);

#endif
