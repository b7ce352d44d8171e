// Where an object goes on the page when its position is given as a placement code.
#ifndef VK_PRINTER_PAGE_PAGEPLACEMENT_H
#define VK_PRINTER_PAGE_PAGEPLACEMENT_H

// Codes accepted for x and y; any other value is a position in dots, used unchanged.
enum PlacementCode : int {
    PlaceAtStart = -1,   // left or top edge
    PlaceCentred = -2,   // centred across or down the page
    PlaceAtEnd = -3,     // against the right or bottom edge
};

struct PagePosition {
    int x;
    int y;
};

// Resolves x and y for an object of objectWidth x objectHeight on a page area of
// pageWidth x pageHeight printed in direction 0 to 3. For the codes other than PlaceAtStart the
// object's extent is first limited to the page area's width (for x) or height (for y); in
// directions 1 and 3 x is then measured against the page height and y against the width.
// In another direction the codes -2 and -3 stay as they are. Integer division truncates toward
// zero; results that leave the int range wrap (only their low 16 bits are ever sent).
PagePosition PlaceInPage(int pageWidth, int pageHeight, int direction, int x, int y,
                         int objectWidth, int objectHeight);

#endif
