// The label printer commands: a page opened with its size, filled with text, barcodes and
// rectangles at dot positions, closed and printed. The printer keeps the page; this class
// keeps no state and does not check the order of the commands.
#ifndef VK_PRINTER_VKLABELPRINTER_H
#define VK_PRINTER_VKLABELPRINTER_H

#include "printer/VKPrinter.h"

class VKLabelPrinter : public VKPrinter {
public:
    VKLabelPrinter() = default;
    ~VKLabelPrinter() override;

    bool PageBegin(int x, int y, int width, int height, int rotation);
    bool PageEnd();
    bool PagePrint(int copies);
    // Text and barcode data are byte strings sent up to and including their first zero;
    // null is refused with nothing written.
    bool DrawText(int x, int y, int fontHeight, int style, const char* text);
    bool DrawBarcode(int x, int y, int type, int height, int unitWidth, int rotation,
                     const char* data);
    // Corners (x0, y0) and (x1, y1).
    bool DrawRect(int x0, int y0, int x1, int y1, int lineWidth, int color);
    // A picture at (x, y), converted as VKPosPrinter::PrintPicture converts it and drawn with
    // mode 0. False, with nothing written, for whatever the conversion or DrawBitmap refuses.
    bool DrawPicture(int x, int y, const unsigned char* pixels, int width, int height,
                     int stride, int pixelType, int binarizeMethod);
    // bits: a packed bitmap of height rows of bytesPerRow bytes; its padding dots are not sent.
    // False for negative sizes or a picture wider or taller than the command's 16-bit fields.
    bool DrawBitmap(int x, int y, int bytesPerRow, int width, int height, int mode,
                    const unsigned char* bits);
    bool EnableLabelMode();
    bool DisableLabelMode();
    bool CalibrateLabel();
    bool FeedLabel();
};

#endif
