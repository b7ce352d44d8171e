// Character cells for the printer's fonts, drawn from TrueType fonts with FreeType in one-bit
// mode (a thermal head prints dots, not gray). Latin text uses a monospaced font, everything
// else the built-in CJK font. A character neither font has becomes an empty box, so a missing
// font never stops a job.
#ifndef VK_RENDER_GLYPHSOURCE_H
#define VK_RENDER_GLYPHSOURCE_H

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "MonoImage.h"

class GlyphSource {
public:
    // Dots from the bottom of a cell to the text's baseline.
    static int BaselineOffset(int cellHeight) { return cellHeight / 8; }

    GlyphSource(std::string latinFontPath, std::string cjkFontPath);
    ~GlyphSource();
    GlyphSource(const GlyphSource&) = delete;
    GlyphSource& operator=(const GlyphSource&) = delete;

    // The character centred in a cell of the given size, its baseline BaselineOffset() dots
    // above the cell's bottom. Cached: the reference stays valid while this object lives.
    const MonoImage& Cell(char32_t codePoint, int cellWidth, int cellHeight);

private:
    struct Faces;
    MonoImage Draw(char32_t codePoint, int cellWidth, int cellHeight);

    std::string latinPath_;
    std::string cjkPath_;
    Faces* faces_ = nullptr;  // opened on first use
    bool opened_ = false;
    std::map<std::tuple<char32_t, int, int>, MonoImage> cache_;
};

#endif
