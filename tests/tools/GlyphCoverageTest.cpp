// Every printable ASCII character leaves ink in both receipt fonts: a character that vanishes
// (an underscore below the cell, say) turns "Sign here: ____" into a line without its line.
#include <gtest/gtest.h>

#include <string>

#include "GlyphSource.h"
#include "RenderedPaper.h"

namespace {

struct Font {
    const char* name;
    int cellWidth;
    int cellHeight;
    unsigned char select;  // ESC M n
};
constexpr Font kFonts[] = {{"font A", 12, 24, 0}, {"font B", 9, 17, 1}};

int Ink(const MonoImage& image) { return BlackDots(image, 0, 0, image.width - 1, image.height - 1); }

}  // namespace

TEST(GlyphCoverage, EveryPrintableAsciiCharacterHasInkInBothFonts) {
    const CommandInterpreter::Fonts fonts = CommandInterpreter::DefaultFonts();
    GlyphSource glyphs(fonts.latin, fonts.cjk);
    for (const Font& font : kFonts) {
        std::string blank;
        for (char32_t c = 0x21; c <= 0x7E; ++c) {
            const MonoImage& cell = glyphs.Cell(c, font.cellWidth, font.cellHeight);
            ASSERT_EQ(cell.width, font.cellWidth);
            ASSERT_EQ(cell.height, font.cellHeight);
            if (Ink(cell) == 0) blank += static_cast<char>(c);
        }
        EXPECT_EQ(blank, "") << font.name << ": characters drawn without ink";
        EXPECT_EQ(Ink(glyphs.Cell(U' ', font.cellWidth, font.cellHeight)), 0) << font.name;
    }
}

// The same through the paper: the underscores of a signature line print under the words' cells.
TEST(GlyphCoverage, SignatureLinePrintsItsUnderscores) {
    for (const Font& font : kFonts) {
        const std::string line = "Sign here: ________\n";
        std::vector<std::uint8_t> bytes = {0x1B, 0x4D, font.select};
        bytes.insert(bytes.end(), line.begin(), line.end());
        const Rendered rendered = RenderBytes(bytes, CommandInterpreter::kPaper80mm);
        ASSERT_EQ(rendered.jobs.size(), 1u) << font.name << " " << rendered.LogText();
        const MonoImage& paper = rendered.jobs[0];
        const int first = 11 * font.cellWidth, last = 19 * font.cellWidth - 1;
        // Each underscore cell has ink, and together they draw one unbroken row.
        for (int i = 0; i < 8; ++i) {
            const int x0 = first + i * font.cellWidth;
            EXPECT_GT(BlackDots(paper, x0, 0, x0 + font.cellWidth - 1, font.cellHeight - 1), 0)
                << font.name << ": underscore " << i;
        }
        bool unbrokenRow = false;
        for (int y = 0; y < font.cellHeight && !unbrokenRow; ++y)
            unbrokenRow = BlackDots(paper, first + 1, y, last - 1, y) == last - first - 1;
        EXPECT_TRUE(unbrokenRow) << font.name << ": the underscores form no line";
    }
}
