// vkprint --paper: pictures wider than the paper are scaled down to it with their aspect kept
// (read back from the raster command sent), and cut feeds past the cutter before it cuts.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "ProgramRun.h"
#include "TempDir.h"

namespace {

// The path of the program under test comes from the build as VKPRINT_PROGRAM; it goes first in
// each argument list, and RunProgram hands it to execv, which does no PATH search.
const std::string kProgram = VKPRINT_PROGRAM;

// A binary PGM, black left half.
void WritePgm(const std::string& path, int width, int height) {
    std::ofstream out(path, std::ios::binary);
    // A binary PGM has a text header (magic, width, height, maximum gray) and then one raw byte
    // per pixel; here 0 is black and 255 white, so at width 800 columns 0 to 399 are black.
    out << "P5\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.put(static_cast<char>(x < width / 2 ? 0 : 255));
}

// Bytes per row and rows of the GS v 0 bands in bytes; {-1, -1} when they are not such bands.
std::pair<int, int> RasterSize(const Bytes& bytes) {
    int perRow = -1, rows = 0;
    std::size_t at = 0;
    // Each band is an 8-byte header followed by perRow times band data bytes: 1D 76 30, a mode
    // byte, then the bytes per row and the row count, each low byte first. For example, 1D 76 30
    // 00 01 00 02 00 F0 F0 gives perRow 1 and rows 2, and at ends at 8 + 1 * 2 = 10, the size.
    while (at + 8 <= bytes.size()) {
        if (bytes[at] != 0x1D || bytes[at + 1] != 0x76 || bytes[at + 2] != 0x30) return {-1, -1};
        // perRow keeps the last band's value, while rows adds up over all bands.
        perRow = bytes[at + 4] | bytes[at + 5] << 8;
        const int band = bytes[at + 6] | bytes[at + 7] << 8;
        rows += band;
        at += 8 + static_cast<std::size_t>(perRow) * band;
    }
    // A tail shorter than a header, or a band running past the end, leaves at unequal to the size
    // and gives {-1, -1}; empty input gives {-1, 0}.
    return at == bytes.size() ? std::make_pair(perRow, rows) : std::make_pair(-1, -1);
}

}  // namespace

TEST(VkprintPaper, PicturesWiderThanThePaperAreScaledDownToIt) {
    TempDir dir;
    // At 800 by 200 the picture is four times as wide as it is tall, so every expected row count
    // is a quarter of its width in dots. Default 576 dots gives 72 bytes and 144 rows; 384 dots
    // gives 48 and 96; 400 gives 50 and 100; --width 200 gives 25 and 50.
    WritePgm(dir.File("wide.pgm"), 800, 200);
    struct Row {
        std::vector<std::string> options;
        int perRow, rows;
    } rows[] = {
        /* 0 */ {{}, 72, 144},                             // 80 mm by default: 576 dots
        /* 1 */ {{"--paper", "58"}, 48, 96},               // 384 dots
        /* 2 */ {{"--paper=80"}, 72, 144},
        /* 3 */ {{"--paper", "400"}, 50, 100},             // dots
        /* 4 */ {{"--paper", "58", "--width", "800"}, 48, 96},  // never wider than the paper
        /* 5 */ {{"--paper", "58", "--width", "200"}, 25, 50},
    };
    for (const Row& row : rows) {
        // The row's index comes from its position in the array; it names the output file and
        // labels each failure.
        const std::size_t i = static_cast<std::size_t>(&row - rows);
        const std::string out = dir.File("out" + std::to_string(i) + ".bin");
        std::vector<std::string> arguments = {kProgram, "image", dir.File("wide.pgm"), "--method", "threshold",
                                              "--port", "file:" + out};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        const ProgramRun run = RunProgram(arguments);
        // ASSERT ends the whole test at the first row that fails to run, because that row's file
        // would hold nothing to check.
        ASSERT_EQ(run.exitStatus, 0) << "row " << i << ": " << run.err;
        EXPECT_EQ(RasterSize(ReadFileBytes(out)), std::make_pair(row.perRow, row.rows)) << "row " << i;
    }
}

// In the expected bytes, 1B 4A n feeds n dots (C8 is 200), 1B 69 is the full cut and 1B 6D the
// partial one; with --feed 0 no feed command is sent.
TEST(VkprintPaper, CutFeedsPastTheCutterUnlessToldAndBadPapersAreUsageErrors) {
    TempDir dir;
    struct Row {
        std::vector<std::string> arguments;
        int exitStatus;
        const char* sent;  // hex
        const char* says;
    } rows[] = {
        /* 0 */ {{"cut", "--feed", "0"}, 0, "1B 69", ""},
        /* 1 */ {{"cut", "--feed", "200", "--partial"}, 0, "1B 4A C8 1B 6D", ""},
        /* 2 */ {{"cut", "--feed", "256"}, 2, "", "--feed must be a whole number from 0 to 255"},
        /* 3 */ {{"--paper", "60mm", "cut"}, 2, "", "--paper must be 58, 80 (millimetres) or a width in dots"},
        /* 4 */ {{"--paper", "5000", "cut"}, 2, "", "from 8 to 4096, not \"5000\""},
    };
    for (const Row& row : rows) {
        const std::size_t i = static_cast<std::size_t>(&row - rows);
        const std::string out = dir.File("cut" + std::to_string(i) + ".bin");
        std::vector<std::string> arguments = {kProgram};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        // The port comes after the row's arguments, so --paper in rows 3 and 4 stands before the
        // subcommand.
        arguments.insert(arguments.end(), {"--port", "file:" + out});
        const ProgramRun run = RunProgram(arguments);
        EXPECT_EQ(run.exitStatus, row.exitStatus) << "row " << i << ": " << run.err;
        EXPECT_NE(run.err.find(row.says), std::string::npos) << "row " << i << ": " << run.err;
        // Sent bytes are checked only for runs that succeed, and they are compared as hex so that
        // a mismatch prints readably.
        if (row.exitStatus == 0) EXPECT_EQ(ToHex(ReadFileBytes(out)), ToHex(Hex(row.sent))) << "row " << i;
    }
}
