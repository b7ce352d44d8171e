// The single-byte code pages text can be printed in (ESC t), as the SDK's own tables, and the
// printer profile that says which ESC t number selects which page.
#ifndef VK_PRINTER_CODEPAGES_H
#define VK_PRINTER_CODEPAGES_H

#include <cstdint>

constexpr int kCodePageCount = 17;

struct CodePage {
    const char* name;    // as callers name it, e.g. "CP858", "WPC1252", "ISO-8859-15"
    char16_t high[128];  // the characters of bytes 80..FF; 0 where the page defines none
};

// In the order of the generator's list (CodePageTables.cpp).
extern const CodePage kCodePages[kCodePageCount];

// The page a name means, without regard to case: its own name, and "PC437", "CP1252",
// "WINDOWS-1252", "ISO8859-15", "LATIN-9" for the same pages. -1 for any other name.
int FindCodePage(const char* name);

// Bit p set when page p holds codePoint (beyond ASCII, which every page holds).
using CodePageMask = std::uint32_t;
CodePageMask PagesHolding(char32_t codePoint);

// The byte of codePoint in page, or -1 when the page lacks it. ASCII is itself.
int CodePageByte(int page, char32_t codePoint);

constexpr int kNoCodePageNumber = -1;

// Which ESC t number selects each page on one printer model; kNoCodePageNumber for a page the
// model lacks. The default is the common numbering.
struct CodePageProfile {
    int number[kCodePageCount];

    static CodePageProfile Default();
    // The pages the printer has, as a mask.
    CodePageMask Available() const;
    // Of the pages in candidates, the one with the lowest ESC t number; -1 when none.
    int First(CodePageMask candidates) const;
    // Gives page the number n (or kNoCodePageNumber); a page that had n before loses it,
    // since one number selects one page.
    void Assign(int page, int n);
};

#endif
