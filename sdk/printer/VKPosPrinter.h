// The receipt printer (ESC/POS-style) commands and the three queries that wait for a reply.
// Every command method writes one command in one write and returns true only when the port
// took all of it. Numbers are sent as their low 8 or 16 bits without range checks.
#ifndef VK_PRINTER_VKPOSPRINTER_H
#define VK_PRINTER_VKPOSPRINTER_H

#include "printer/VKPrinter.h"

class VKPosPrinter : public VKPrinter {
public:
    VKPosPrinter() = default;
    ~VKPosPrinter() override;

    // Printer control
    bool ResetPrinter();
    bool PrintSelfTestPage();
    bool Beep(int count, int hundredsOfMs);
    bool KickOutDrawer(int pin, int onTime, int offTime);

    // Paper and cutter
    bool FeedLines(int lines);
    bool FeedDots(int dots);
    bool FullCutPaper();
    bool HalfCutPaper();
    bool FullCutBlackMarkPaper();
    bool HalfCutBlackMarkPaper();
    bool FeedAndHalfCutPaper();

    // Text format
    bool SetAlignment(int n);
    bool SetCharRightSpacing(int dots);
    bool SetLineSpacing(int dots);
    bool SetEmphasized(int n);
    bool SetUnderline(int n);
    bool SetMultiByteUnderline(int n);
    bool SetCharacterSize(int widthScale, int heightScale);  // each masked to 0..7
    bool SetLeftMargin(int dots);
    bool SetHorizontalAbsolutePosition(int dots);
    bool SetMultiByteMode();
    bool SetMultiByteEncoding(int n);
    bool SetMultiByteCharSpacing(int left, int right);
    // The bytes of text up to its first zero, written from the caller's memory with the long
    // time-out; nothing is added. False for a null text.
    bool PrintText(const char* text);

    // Barcode and QR code. Data are byte strings up to their first zero; null data, data
    // that the command's length field cannot hold, barcode data its symbology cannot carry
    // (BarcodeData.h) and empty QR data are refused with nothing written; the last two say
    // why in the thread's last error (VK_ERR_INVALID_ARGUMENT).
    bool SetBarcodeUnitWidth(int dots);
    bool SetBarcodeHeight(int dots);
    bool SetBarcodeHriPosition(int n);
    bool SetBarcodeHriFont(int n);
    bool PrintBarcode(int type, const char* data);  // at most 255 data bytes
    bool PrintQRCode(int moduleSize, int ecLevel, const char* data);
    bool PrintQRCodeWithVersion(int version, int ecLevel, const char* data);

    // Graphics: count segments on one dot row. A negative count, a count above 255 (the
    // command's count byte) or null arrays are refused.
    bool PrintHorizontalLines(int count, const int* starts, const int* ends);

    // Pictures, written in one block with the long time-out. pixels: height rows, stride
    // bytes apart, in the layout of pixelType (PixelType codes), binarized by binarizeMethod
    // (BinarizeMethod) and wrapped in commandKind (RasterCommandKind). False, with nothing
    // written, for negative sizes, codes outside their lists or what the conversion refuses.
    bool PrintPicture(const unsigned char* pixels, int width, int height, int stride,
                      int pixelType, int binarizeMethod, int commandKind);
    // The same, first scaled down to paperDots columns (aspect kept) when it is wider; a
    // paperDots of 0 or more than the width prints it as it is.
    bool PrintPictureWithin(int paperDots, const unsigned char* pixels, int width, int height,
                            int stride, int pixelType, int binarizeMethod, int commandKind);
    // bits: a packed bitmap of height rows of bytesPerRow bytes; its padding dots are not sent.
    bool PrintRasterImage(const unsigned char* bits, int bytesPerRow, int width, int height,
                          int commandKind);

    // Page mode
    bool SetMotionUnits(int x, int y);
    bool SelectPageMode();
    bool SelectStandardMode();
    bool SetPageArea(int x, int y, int width, int height);
    bool SetPageDirection(int direction);
    bool SetVerticalAbsolutePosition(int dots);
    bool FillPageRect(int x0, int y0, int x1, int y1, int color);  // corners inclusive
    bool PrintPage();

    // Black-mark paper: negative is 1 for an offset before the mark, magnitude in dots.
    bool EnableBlackMarkMode();
    bool DisableBlackMarkMode();
    bool SetBlackMarkMaxFindLength(int length);
    bool FindBlackMark();
    bool SetBlackMarkPaperPrintPosition(int negative, int magnitude);
    bool SetBlackMarkPaperCutPosition(int negative, int magnitude);

    // Print quality
    bool SetPrintSpeed(int speed);
    bool SetPrintDensity(int density);
    bool SetPrintHeatPara(int dots, int onTime, int offTime);

    // Queries. Each clears buffered input, asks, and waits up to timeoutMs (whole seconds of
    // wall-clock time; negative counts as 0). Codes: -1 no usable port or closed while
    // waiting, -2 request written in part, -3 read failed, -4 no answer in time, or the
    // port's own negative write code.
    //
    // The four status bytes, first byte lowest; -1 for any failure.
    int QueryPrinterStatus(int timeoutMs);
    // 0 once the printer answers the buffer request (asked again after each quiet second);
    // -4 when it does not answer in time, i.e. it still has data to print.
    int QueryPrinterBufferEmpty(int timeoutMs);
    // Whether the ticket with this index was printed: 0 printed, -103 not printed, -102 a
    // real-time status byte reported the printer offline. Prints its progress on standard
    // output.
    int QueryPrintResult(int index, int timeoutMs);

    // The checks PrintBarcode and the QR code methods make, also for page-mode placement:
    // false, with the reason as the thread's last error, for data the printer cannot print.
    static bool BarcodeDataFits(int type, const char* data);
    static bool QrDataFits(const char* data);

private:
    int AskPrintResult(int index, int timeoutMs);
};

#endif
