// Character cells for the printer's fonts, drawn from TrueType fonts with FreeType in one-bit
// mode (a thermal head prints dots, not gray). Latin text uses a monospaced font, everything
// else the built-in CJK font. A character neither font has becomes an empty box, so a missing
// font never stops a job.
#ifndef VK_RENDER_GLYPHSOURCE_H
#define VK_RENDER_GLYPHSOURCE_H

#include <cstddef>
#include <cstdint>
#include <list>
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
    // above the cell's bottom. The kMaxCachedCells most recently used cells are kept, so any
    // text costs bounded memory: the reference stays valid until the next call only.
    const MonoImage& Cell(char32_t codePoint, int cellWidth, int cellHeight);
    static constexpr std::size_t kMaxCachedCells = 2048;
    std::size_t CachedCells() const { return cache_.size(); }
    // How many cells were drawn (not found in the cache) so far: drawing one costs far more
    // than using it.
    std::size_t Draws() const { return draws_; }

private:
    struct Faces;
    MonoImage Draw(char32_t codePoint, int cellWidth, int cellHeight);

    std::string latinPath_;
    std::string cjkPath_;
    Faces* faces_ = nullptr;  // opened on first use
    bool opened_ = false;
    using Key = std::tuple<char32_t, int, int>;
    struct Entry {
        MonoImage image;
        std::list<Key>::iterator use;
    };
    std::map<Key, Entry> cache_;
    std::list<Key> uses_;  // most recently used first
    std::size_t draws_ = 0;

};

#endif
