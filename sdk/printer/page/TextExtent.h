// The size of a line of text in character cells, so it can be placed before it is printed.
#ifndef VK_PRINTER_PAGE_TEXTEXTENT_H
#define VK_PRINTER_PAGE_TEXTEXTENT_H

struct TextExtent {
    int width;
    int height;
};

// Walks the UTF-16 units up to the end or the first unit below 0x20 (only the first line
// counts), adding the single-byte cell width for a unit below 0x100 and the multi-byte cell
// width otherwise. The height is the larger cell height, whatever the characters. Character
// spacing is not counted. A null text measures 0 wide. Sums beyond the int range saturate.
TextExtent MeasureTextExtent(const char16_t* text, int singleByteWidth, int singleByteHeight,
                             int multiByteWidth, int multiByteHeight);

#endif
