// The page and text settings that page-mode placement reads: a copy of the matching fields of
// the handle's pageLayout record, as last sent successfully. Defaults are a new handle's values.
#ifndef VK_PRINTER_PAGE_PAGEPLACEMENTLAYOUT_H
#define VK_PRINTER_PAGE_PAGEPLACEMENTLAYOUT_H

struct PagePlacementLayout {
    int textBaselineOffset = 3;  // baseline sits this many dots above the cell's bottom
    int charWidthScale = 0;      // cell multipliers are scale + 1
    int charHeightScale = 0;
    int singleByteCharWidth = 12;
    int singleByteCharHeight = 24;
    int multiByteCharWidth = 24;
    int multiByteCharHeight = 24;
    int barcodeUnitWidth = 2;
    int barcodeHeight = 60;
    int barcodeHriPosition = 2;  // 0 none, 1 above, 2 below, 3 both
    int barcodeHriFont = 0;      // 0: 24-dot text line, otherwise 18
    int pageAreaWidth = 0;
    int pageAreaHeight = 0;
    int pageDirection = 0;  // 0 to 3
};

#endif
