// Text for printers that print bytes 80..FF from a code page chosen with ESC t: the bytes of a
// text in one named page, or (AUTO) in runs, each in a page that holds all of it, with the
// multi-byte mode (FS & / FS .) for the characters no page holds.
#ifndef VK_PRINTER_CODEPAGETEXT_H
#define VK_PRINTER_CODEPAGETEXT_H

#include <string>

#include "printer/CodePages.h"

// What the sender knows of the printer's text state, so a switch goes out only when the
// printer is not already where the text needs it.
struct PrinterTextState {
    enum class Mode { Unknown, SingleByte, MultiByte };
    Mode mode = Mode::Unknown;
    int codePageNumber = kNoCodePageNumber;  // the ESC t number last sent; none: unknown
};

enum class MultiByteText { Gbk, Utf8 };

// Appends to out the bytes that print utf8 (zero-terminated) in page: FS . and ESC t first when
// the state needs them (never for a text that is all ASCII), and moves state to where the
// printer will be once out is sent. False, with out and state untouched and the thread's last
// error naming the first character the page lacks (counted in characters from 1), for text
// that is not well-formed UTF-8, or for a page the profile gives no number.
// A non-zero replacement (an ASCII character) goes out in place of each character the page
// lacks instead of failing.
bool EncodeInCodePage(const char* utf8, int page, const CodePageProfile& profile,
                      PrinterTextState& state, std::string& out, char replacement = 0);

// The same for AUTO: ASCII goes out in whatever mode the printer is in; another character
// stays in the current page while that page holds it, and otherwise goes into the page of the
// profile that holds the longest stretch of text from there on (of equals, the one with the
// lowest ESC t number). A character no page of the profile holds goes out in multi-byte mode,
// in multiByte. False as above when a character is neither in a page nor in multiByte.
// A non-zero replacement goes out, in multi-byte mode, in place of such a character.
bool EncodeAuto(const char* utf8, const CodePageProfile& profile, MultiByteText multiByte,
                PrinterTextState& state, std::string& out, char replacement = 0);

#endif
