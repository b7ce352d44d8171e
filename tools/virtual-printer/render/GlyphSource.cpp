#include "GlyphSource.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

struct GlyphSource::Faces {
    FT_Library library = nullptr;
    FT_Face latin = nullptr;
    FT_Face cjk = nullptr;
};

GlyphSource::GlyphSource(std::string latinFontPath, std::string cjkFontPath)
    : latinPath_(std::move(latinFontPath)), cjkPath_(std::move(cjkFontPath)) {}

GlyphSource::~GlyphSource() {
    if (!faces_) return;
    if (faces_->latin) FT_Done_Face(faces_->latin);
    if (faces_->cjk) FT_Done_Face(faces_->cjk);
    if (faces_->library) FT_Done_FreeType(faces_->library);
    delete faces_;
}

const MonoImage& GlyphSource::Cell(char32_t codePoint, int cellWidth, int cellHeight) {
    const Key key = std::make_tuple(codePoint, cellWidth, cellHeight);
    auto found = cache_.find(key);
    if (found != cache_.end()) {
        uses_.splice(uses_.begin(), uses_, found->second.use);
        return found->second.image;
    }
    if (cache_.size() >= kMaxCachedCells) {
        cache_.erase(uses_.back());
        uses_.pop_back();
    }
    uses_.push_front(key);
    ++draws_;
    Entry& entry = cache_[key];
    entry.image = Draw(codePoint, cellWidth, cellHeight);
    entry.use = uses_.begin();
    return entry.image;
}

namespace {

// Renders into `cell` with the baseline `baseline` rows from the top; false when the face
// has no such character.
bool Render(FT_Face face, char32_t codePoint, int emPixels, MonoImage& cell, int baseline) {
    if (!face) return false;
    const FT_UInt index = FT_Get_Char_Index(face, codePoint);
    if (index == 0) return false;
    FT_Set_Transform(face, nullptr, nullptr);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, emPixels))) != 0) return false;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
    if (static_cast<int>(face->glyph->bitmap.width) > cell.width) {
        // Too wide for its cell (a proportional face in a narrow cell): squeeze it across.
        FT_Matrix squeeze{static_cast<FT_Fixed>(0x10000L * cell.width /
                                                 static_cast<long>(face->glyph->bitmap.width)),
                          0, 0, 0x10000L};
        FT_Set_Transform(face, &squeeze, nullptr);
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
        FT_Set_Transform(face, nullptr, nullptr);
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return true;  // blank glyph such as a space
    const int left = (cell.width - static_cast<int>(bitmap.width)) / 2;
    // A glyph reaching past the cell (the underscore lies below the baseline, deeper than the
    // cell's descent) is moved inside it: a printer's font keeps every character in its cell.
    const int rows = static_cast<int>(bitmap.rows);
    const int top = std::max(0, std::min(baseline - face->glyph->bitmap_top, cell.height - rows));
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* bits = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column)
            if ((bits[column >> 3] >> (7 - (column & 7))) & 1)
                cell.Set(left + static_cast<int>(column), top + static_cast<int>(row));
    }
    return true;
}

}  // namespace

MonoImage GlyphSource::Draw(char32_t codePoint, int cellWidth, int cellHeight) {
    MonoImage cell(cellWidth, cellHeight);
    if (codePoint == U' ' || codePoint == 0x3000) return cell;
    if (!opened_) {
        opened_ = true;
        faces_ = new Faces;
        if (FT_Init_FreeType(&faces_->library) == 0) {
            if (FT_New_Face(faces_->library, latinPath_.c_str(), 0, &faces_->latin) != 0)
                faces_->latin = nullptr;
            if (FT_New_Face(faces_->library, cjkPath_.c_str(), 0, &faces_->cjk) != 0)
                faces_->cjk = nullptr;
        } else {
            faces_->library = nullptr;
        }
    }
    const int baseline = cellHeight - BaselineOffset(cellHeight);
    const bool narrow = cellWidth * 10 < cellHeight * 9;
    // A monospaced Latin face is 0.6 em wide; a CJK character fills its square.
    const int latinEm = std::min(cellHeight * 9 / 10, cellWidth * 5 / 3);
    const int cjkEm = narrow ? latinEm : std::min(cellHeight, cellWidth) * 11 / 12;
    if (codePoint < 0x2000 && Render(faces_->latin, codePoint, latinEm, cell, baseline)) return cell;
    if (Render(faces_->cjk, codePoint, cjkEm, cell, baseline)) return cell;
    if (Render(faces_->latin, codePoint, latinEm, cell, baseline)) return cell;
    // Neither font has it: an empty box, as printers show unknown characters.
    const int inset = std::max(1, cellWidth / 8);
    for (int x = inset; x < cellWidth - inset; ++x) {
        cell.Set(x, inset + 2);
        cell.Set(x, baseline - 1);
    }
    for (int y = inset + 2; y < baseline; ++y) {
        cell.Set(inset, y);
        cell.Set(cellWidth - inset - 1, y);
    }
    return cell;
}
