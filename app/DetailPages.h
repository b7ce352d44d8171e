// The Barcode, QRCode and Image pages and the port test's report line. Each print function
// shows "Write failed" when its deciding call fails and flushes afterwards.
#ifndef DETAILPAGES_H
#define DETAILPAGES_H

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "vkprinter.h"

// typeIndex is the position in the barcode type list (0 UPC-A ... 8 CODE128).
void printBarcodePage(PrinterHandle* handle, int typeIndex, const QString& content);
void printQRCodePage(PrinterHandle* handle, const QString& content);

// Loads a picture, recognising the format from its content; null when it cannot be loaded.
QImage loadPicture(const QString& path);

// The print size proposed for a picture: no wider than 384 dots, aspect kept; 0 x 0 for a
// null picture.
QSize proposedPrintSize(const QImage& picture);

// Scaled to exactly width x height (nearest pixel), laid over white where it is transparent,
// in 8-bit gray; null when the size is not positive or the conversion fails.
QImage preparePrintPicture(const QImage& picture, int width, int height);

// Prints a prepared gray picture with binarization method 0 (dithering) or 1 (threshold) as
// command kind 0 to 2 (receipt raster forms) or 3 (label page); only the final beep decides
// "Write failed"; flushes.
void printPreparedPicture(PrinterHandle* handle, const QImage& gray, int method, int kind);

// The line the port test writes after each open.
QByteArray portTestCheckLine(int index, int status);

#endif
