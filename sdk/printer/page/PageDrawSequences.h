// The command sequences of the page-mode drawing calls: each places its object (by position or
// placement code) from the page settings, then lays out the position commands and the object's
// own command. The caller writes the commands in order; nothing here touches a port.
#ifndef VK_PRINTER_PAGE_PAGEDRAWSEQUENCES_H
#define VK_PRINTER_PAGE_PAGEDRAWSEQUENCES_H

#include <functional>
#include <vector>

#include "printer/page/PagePlacementLayout.h"

// Which of the printer's two write time-outs a command uses.
enum class PageWriteTimeout {
    Command,  // commandTimeoutMs: positions, barcodes, QR codes, rectangles
    Bulk,     // bulkTimeoutMs: text
};

struct PageCommand {
    std::vector<unsigned char> bytes;
    PageWriteTimeout timeout;
};

struct PageSequence {
    // Written one command per write, in order. Empty when the call cannot be laid out (null
    // data, or data its command cannot carry): the call then fails and writes nothing.
    std::vector<PageCommand> commands;
    // Normally the first failed write ends the sequence and the call fails. The framed
    // rectangle sends both fills regardless and reports only the last one.
    bool onlyLastResultCounts = false;
};

// Writes the sequence through write (true when the whole command was taken) and returns the
// call's result.
bool WritePageSequence(const PageSequence& sequence,
                       const std::function<bool(const PageCommand&)>& write);

// ESC $ x', GS $ y', GS k type k data; y' is moved from the placed top to the bars' lowest row.
PageSequence PageBarcodeSequence(const PagePlacementLayout& layout, int x, int y, int type,
                                 const char* data);

// ESC $ x', GS $ y', then the four QR commands (size, level, store, print) in one write.
PageSequence PageQrCodeSequence(const PagePlacementLayout& layout, int x, int y, int moduleSize,
                                int errorCorrectionLevel, const char* data);

// Byte text: measured through its wide form (when widening fails, x and y are sent as given),
// printed as the caller's bytes up to the first zero. y' is moved to the text baseline.
PageSequence PageTextSequence(const PagePlacementLayout& layout, int x, int y, const char* text);

// UTF-16 text, measured as given and printed as encodedText, the caller's conversion of it to
// the printer's encoding ("GBK" or "UTF-8"). A null encodedText (failed conversion) gives an
// empty sequence: nothing is written.
PageSequence PageEncodedTextSequence(const PagePlacementLayout& layout, int x, int y,
                                     const char16_t* text, const char* encodedText);

// One filled rectangle, corners (x', y') and (x' + width - 1, y' + height - 1).
PageSequence PageFillRectSequence(const PagePlacementLayout& layout, int x, int y, int width,
                                  int height, int color);

// A frame borderWidth (low byte) dots wide: the box filled with color, then the inside filled
// with the opposite colour. Only the second fill's result counts.
PageSequence PageDrawRectSequence(const PagePlacementLayout& layout, int x, int y, int width,
                                  int height, int borderWidth, int color);

#endif
