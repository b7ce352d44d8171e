// Bitmap to command block, for the three receipt forms and the label form: each block is read
// back with an independent decoder (libjbig's own for the JBIG bands) and must carry exactly
// the bitmap, in the documented bands and rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <jbig85.h>
}

#include "RasterTestDecoders.h"
#include "RasterTestPictures.h"
#include "printer/raster/JbigRasterCmd.h"
#include "printer/raster/LabelRasterCmd.h"
#include "printer/raster/MonoBitmap.h"
#include "printer/raster/RasterImageCommand.h"
#include "printer/raster/RasterTypes.h"
#include "printer/raster/RunLengthRasterCmd.h"
#include "printer/raster/StandardRasterCmd.h"

namespace {

// Builds one receipt form of the bitmap through BuildRasterImageCommand and copies it out with
// TakeBlock using the reported length.
Bytes ReceiptBlock(const Bytes& bitmap, std::uint32_t bytesPerRow, std::uint32_t width,
                   std::uint32_t height, int kind) {
    std::size_t length = 0;
    unsigned char* block =
        BuildRasterImageCommand(bitmap.data(), bytesPerRow, width, height, kind, &length);
    return TakeBlock(block, length);
}

// Picks the decoder for the form; the run-length decoder is also given the row length, and every
// other kind goes to the JBIG decoder.
DecodedRaster DecodeReceipt(const Bytes& block, int kind, std::uint32_t bytesPerRow) {
    switch (kind) {
        case StandardRasterCmd: return DecodeStandardRaster(block);
        case CompressRasterCmd1: return DecodeRunLengthRaster(block, bytesPerRow);
        default: return DecodeJbigRaster(block);
    }
}

// A bitmap with long runs, noise and a dithered ramp, so every coder meets both kinds of rows.
Bytes MixedBitmap(std::uint32_t bytesPerRow, std::uint32_t height) {
    // Rows where y % 5 is 0 become all zero and rows where y % 7 is 1 get their first half set;
    // row 15 meets both, and the second fill wins on its left half.
    Bytes bits = NoiseBytes(static_cast<std::size_t>(bytesPerRow) * height, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        unsigned char* row = &bits[static_cast<std::size_t>(y) * bytesPerRow];
        if (y % 5 == 0) std::fill(row, row + bytesPerRow, 0x00);
        if (y % 7 == 1) std::fill(row, row + bytesPerRow / 2, 0xFF);
    }
    return bits;
}

// What the printer must receive: the bitmap with every dot at column width or beyond clear.
Bytes WithoutPadding(Bytes bits, std::uint32_t bytesPerRow, std::uint32_t width) {
    // firstDot is the column of the byte's top bit; a byte starting at or past width is cleared,
    // and a byte straddling it keeps its top width - firstDot bits. For width 100 and 13 bytes per
    // row, byte 12 starts at dot 96, and 0xFF00 >> 4 cast to a byte leaves 0xF0.
    for (std::size_t i = 0; i < bits.size(); ++i) {
        const std::uint32_t firstDot = static_cast<std::uint32_t>(i % bytesPerRow) * 8;
        if (firstDot >= width) {
            bits[i] = 0;
        } else if (width - firstDot < 8) {
            bits[i] &= static_cast<unsigned char>(0xFF00u >> (width - firstDot));
        }
    }
    return bits;
}

// Output callback in the form jbg85_enc_init expects: appends each chunk to the Bytes passed as
// its last argument.
void AppendChunk(unsigned char* start, std::size_t len, void* file) {
    static_cast<Bytes*>(file)->insert(static_cast<Bytes*>(file)->end(), start, start + len);
}

// The row coder exactly as described, byte by byte, for comparison with the fast one.
Bytes ReferencePayload(const Bytes& row) {
    // Pairs are value then run length. The pair form, prefixed by its own length, is used only
    // when no run exceeds 255, the row is not empty, the pairs are shorter than the row and fit in
    // 254 bytes; otherwise 0x00 and the raw row. Three FF then 45 zeros give pairs FF 03 00 2D,
    // sent as 04 FF 03 00 2D.
    Bytes pairs;
    bool fits = true;
    for (std::size_t i = 0; i < row.size();) {
        std::size_t run = 1;
        while (i + run < row.size() && row[i + run] == row[i]) ++run;
        // A run over 255 cannot be counted in one byte; it is still recorded, but the whole row
        // then falls back to raw.
        if (run > 255) fits = false;
        pairs.push_back(row[i]);
        pairs.push_back(static_cast<unsigned char>(run));
        i += run;
    }
    if (fits && !row.empty() && pairs.size() < row.size() && pairs.size() <= 254) {
        pairs.insert(pairs.begin(), static_cast<unsigned char>(pairs.size()));
        return pairs;
    }
    Bytes raw = {0x00};
    raw.insert(raw.end(), row.begin(), row.end());
    return raw;
}

const char* KindName(int kind) {
    return kind == StandardRasterCmd ? "standard" : kind == CompressRasterCmd1 ? "run-length" : "JBIG";
}

}  // namespace

TEST(RasterCommand, EveryReceiptFormDecodesBackToTheBitmapInBandsOf24) {
    struct Row {
        std::uint32_t width, height;
        int kind;
        std::vector<std::uint32_t> bands;  // empty: one command per row
    };
    // Fifty rows split into bands of 24, 24 and 2, forty-nine into 24, 24 and 1; the run-length
    // form sends one command per row instead, so its bands are not checked.
    const Row rows[] = {
        /* 0 */ {100, 50, StandardRasterCmd, {24, 24, 2}},
        /* 1 */ {100, 50, CompressRasterCmd1, {}},
        /* 2 */ {100, 50, CompressRasterCmd2, {24, 24, 2}},
        /* 3 */ {576, 48, StandardRasterCmd, {24, 24}},
        /* 4 */ {576, 49, CompressRasterCmd2, {24, 24, 1}},
        /* 5 */ {1200, 3, CompressRasterCmd1, {}},  // rows wider than 127 bytes
        /* 6 */ {8, 1, CompressRasterCmd2, {1}},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        const std::uint32_t bytesPerRow = (row.width + 7) / 8;
        const Bytes bitmap = MixedBitmap(bytesPerRow, row.height);
        const Bytes block = ReceiptBlock(bitmap, bytesPerRow, row.width, row.height, row.kind);
        ASSERT_FALSE(block.empty()) << "row " << r << " " << KindName(row.kind);
        // An empty error means the decoder accepted every command in the block.
        const DecodedRaster d = DecodeReceipt(block, row.kind, bytesPerRow);
        ASSERT_EQ(d.error, "") << "row " << r << " " << KindName(row.kind);
        EXPECT_EQ(d.bytesPerRow, bytesPerRow) << "row " << r;
        // The decoded bits must equal the bitmap with its padding dots cleared; width 100 leaves 4
        // padding bits per row.
        EXPECT_EQ(d.bits, WithoutPadding(bitmap, bytesPerRow, row.width))
            << "row " << r << " " << KindName(row.kind);
        if (!row.bands.empty()) {
            EXPECT_EQ(d.bands, row.bands) << "row " << r;
        }
        if (row.kind == StandardRasterCmd) {
            // The standard form adds 8 bytes per band and leaves the bits uncompressed: row 0
            // expects 13 * 50 + 3 * 8 = 674 bytes.
            EXPECT_EQ(block.size(), bitmap.size() + 8 * row.bands.size()) << "row " << r;
        }
        if (row.kind == CompressRasterCmd1) {
            // rawRows holds one entry per bitmap row.
            EXPECT_EQ(d.rawRows.size(), row.height) << "row " << r;
        }
    }
}

TEST(RasterCommand, JbigBandsAreIndependentT85ImagesWithTheListedHeader) {
    // 13 bytes per row make each band 104 dots wide, padding included.
    const std::uint32_t bytesPerRow = 13, height = 50;
    const Bytes bitmap = MixedBitmap(bytesPerRow, height);
    std::size_t length = 0;
    const Bytes block = TakeBlock(
        BuildCompressRasterCmd2(bytesPerRow, height, bitmap.data(), 24, &length), length);
    const DecodedRaster d = DecodeJbigRaster(block);
    ASSERT_EQ(d.error, "");
    ASSERT_EQ(d.jbigHeaders.size(), 3u);
    const std::uint32_t bandRows[] = {24, 24, 2};
    for (std::size_t band = 0; band < 3; ++band) {
        const JbigHeader& h = d.jbigHeaders[band];
        // Every band carries the same header values except its height.
        EXPECT_EQ(h.dl, 0) << "band " << band;
        EXPECT_EQ(h.d, 0) << "band " << band;
        EXPECT_EQ(h.planes, 1) << "band " << band;
        EXPECT_EQ(h.width, 104u) << "band " << band;
        EXPECT_EQ(h.height, bandRows[band]) << "band " << band;
        EXPECT_EQ(h.stripeHeight, 128u) << "band " << band;
        EXPECT_EQ(h.mx, 127) << "band " << band;
        EXPECT_EQ(h.my, 0) << "band " << band;
        EXPECT_EQ(h.order, 0) << "band " << band;
        EXPECT_EQ(h.options, 0) << "band " << band;
    }
    // Each band's bytes are exactly what libjbig gives for those rows as an image of their own,
    // with options 0 and its default stripe height and template limit.
    std::size_t at = 0;
    for (std::size_t band = 0; band < 3; ++band) {
        // Each band opens with five bytes whose last two are a little-endian length; that length
        // also counts three more bytes before the image data, so the JBIG bytes run from at + 8 up
        // to at + 5 + field and the band occupies 5 + field bytes.
        const std::size_t field = block[at + 3] | block[at + 4] << 8;
        Bytes own;
        jbg85_enc_state encoder;
        // The image width is 8 times the row length, so padding bits are encoded as dots too.
        jbg85_enc_init(&encoder, 8 * bytesPerRow, bandRows[band], AppendChunk, &own);
        jbg85_enc_options(&encoder, 0, 0, -1);
        // Rows of this band only, starting 24 rows further on for each band; jbg85_enc_lineout
        // takes non-const pointers, hence the cast.
        unsigned char* row = const_cast<unsigned char*>(&bitmap[band * 24 * bytesPerRow]);
        for (std::uint32_t y = 0; y < bandRows[band]; ++y, row += bytesPerRow) {
            // The two lines above are passed only when they lie inside the band, so the first rows
            // of each band get no context from the band before.
            jbg85_enc_lineout(&encoder, row, y > 0 ? row - bytesPerRow : nullptr,
                              y > 1 ? row - 2 * bytesPerRow : nullptr);
        }
        // The band must equal a fresh encoding of its rows alone, byte for byte.
        EXPECT_EQ(Bytes(block.begin() + at + 8, block.begin() + at + 5 + field), own) << "band " << band;
        at += 5 + field;
    }
    // The third band alone is a whole image: its two rows decode without the bands before it.
    at = 0;
    // Skips the first two bands, each 5 + field bytes long.
    for (int band = 0; band < 2; ++band) at += 5 + (block[at + 3] | block[at + 4] << 8);
    const DecodedRaster alone = DecodeJbigRaster(Bytes(block.begin() + at, block.end()));
    ASSERT_EQ(alone.error, "");
    // 48 rows in: the third band's two rows, which the stand-alone decode must reproduce.
    EXPECT_EQ(alone.bits, Bytes(bitmap.begin() + 48 * bytesPerRow, bitmap.end()));
}

TEST(RasterCommand, RunLengthRowsByteForByte) {
    struct Row {
        const char* name;
        Bytes row;
        Bytes payload;  // empty: raw, 00 followed by the row
    };
    // Builds a row from (value, count) runs.
    auto fill = [](std::initializer_list<std::pair<unsigned char, int>> runs) {
        Bytes b;
        for (auto [value, count] : runs) b.insert(b.end(), count, value);
        return b;
    };
    Bytes alternating;
    for (int i = 0; i < 48; ++i) alternating.push_back(i % 2 ? 0x55 : 0xAA);
    Bytes manyShortRuns;  // 200 runs of 3: pairs of 400 bytes, shorter than the row but over 254
    for (int i = 0; i < 200; ++i) manyShortRuns.insert(manyShortRuns.end(), 3, i % 2 ? 0x0F : 0xF0);
    // Compressed payloads start with their pair length: 48 zeros give 00 30, so 02 00 30. Two
    // equal bytes give pairs as long as the row and stay raw; three give 11 03, one byte shorter,
    // and compress. A single byte, a 256-byte run, alternating bytes and 400 bytes of pairs all
    // stay raw.
    const Row rows[] = {
        /* 0 */ {"all white, 48 bytes", fill({{0x00, 48}}), {0x02, 0x00, 0x30}},
        /* 1 */ {"three FF then 45 zeros", fill({{0xFF, 3}, {0x00, 45}}), {0x04, 0xFF, 0x03, 0x00, 0x2D}},
        /* 2 */ {"alternating bytes never compress", alternating, {}},
        /* 3 */ {"a run of 255 still fits", fill({{0x00, 255}}), {0x02, 0x00, 0xFF}},
        /* 4 */ {"a run of 256 does not", fill({{0x00, 256}}), {}},
        /* 5 */ {"pairs over 254 bytes", manyShortRuns, {}},
        /* 6 */ {"pairs as long as the row", fill({{0x11, 2}}), {}},
        /* 7 */ {"pairs one shorter than the row", fill({{0x11, 3}}), {0x02, 0x11, 0x03}},
        /* 8 */ {"one byte", fill({{0x80, 1}}), {}},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        const auto n = static_cast<std::uint32_t>(row.row.size());
        // The expected block: three fixed bytes, the payload length as 16-bit little-endian, then
        // the payload; row 0 gives 1F 28 50 03 00 02 00 30.
        Bytes expected = {0x1F, 0x28, 0x50};
        Bytes payload = row.payload;
        if (payload.empty()) {
            payload = {0x00};
            payload.insert(payload.end(), row.row.begin(), row.row.end());
        }
        expected.push_back(static_cast<unsigned char>(payload.size() & 0xFF));
        expected.push_back(static_cast<unsigned char>(payload.size() >> 8));
        expected.insert(expected.end(), payload.begin(), payload.end());

        // With a null output, CompressRasterRow only returns the payload size.
        EXPECT_EQ(CompressRasterRow(row.row.data(), n, nullptr), payload.size()) << "row " << r << " " << row.name;
        std::size_t length = 0;
        // Height 1 makes the block a single row command.
        const Bytes block = TakeBlock(BuildCompressRasterCmd1(n, 1, row.row.data(), &length), length);
        EXPECT_EQ(block, expected) << "row " << r << " " << row.name;
    }
}

TEST(RasterCommand, RunLengthRowsMatchTheReferenceCoderAtEveryWidth) {
    // Runs of random lengths up to a limit per pattern: short runs make noisy rows, long runs
    // make rows that compress and rows with runs past 255.
    const std::uint32_t maxRunOfPattern[] = {/* 0 */ 1, /* 1 */ 3, /* 2 */ 12, /* 3 */ 90, /* 4 */ 400};
    for (std::size_t pattern = 0; pattern < std::size(maxRunOfPattern); ++pattern) {
        // Every width from 0 to 139, then every 23rd up to 600; width 0 checks the empty row,
        // which falls back to the lone 0x00.
        for (std::uint32_t n = 0; n <= 600; n += n < 140 ? 1 : 23) {
            // Each run consumes a length byte and a value byte, and there are at most n runs, so
            // 2n + 2 noise bytes always suffice.
            const Bytes noise = NoiseBytes(2 * n + 2, n * 7 + static_cast<std::uint32_t>(pattern));
            Bytes row;
            for (std::size_t k = 0; row.size() < n; k += 2) {
                const std::size_t run = 1 + noise[k] % maxRunOfPattern[pattern];
                row.insert(row.end(), std::min<std::size_t>(run, n - row.size()),
                           static_cast<unsigned char>(noise[k + 1] & 0x0F));
            }
            const Bytes expected = ReferencePayload(row);
            // n + 1 bytes is the raw fallback's size, 0x00 plus the row, the largest a payload can
            // be.
            Bytes payload(n + 1, 0xEE);
            const std::size_t p = CompressRasterRow(row.data(), n, payload.data());
            ASSERT_EQ(Bytes(payload.begin(), payload.begin() + p), expected)
                << "pattern row " << pattern << ", width " << n;
            // Sizing with a null output must give the same length as the real encoding.
            ASSERT_EQ(CompressRasterRow(row.data(), n, nullptr), p)
                << "pattern row " << pattern << ", width " << n << ": sizing disagrees";
        }
    }
}

TEST(RasterCommand, OneBitLayoutsOfTheSamePictureGiveIdenticalCommands) {
    // 21 dots wide in rows of 4 bytes: the LSB-first copy is the MSB-first one bit-reversed,
    // with different junk in the padding of each.
    const std::uint32_t width = 21, height = 30, stride = 4;
    const Bytes picture = NoiseBytes(stride * height, 3);
    const Bytes junk = NoiseBytes(stride * height, 4);
    Bytes msb(picture.size()), lsb(picture.size());
    for (std::size_t i = 0; i < picture.size(); ++i) {
        unsigned char reversed = 0;
        // reversed holds the same eight dots LSB-first.
        for (int bit = 0; bit < 8; ++bit) reversed |= ((picture[i] >> bit) & 1) << (7 - bit);
        // Dots 16 to 20 are bits 7..3 of byte 2 MSB-first and bits 0..4 LSB-first; byte 3 is
        // all padding.
        switch (i % stride) {
            case 2:
                // Keeps the picture's five real dots in the top bits and puts junk in the three
                // padding bits; the LSB-first copy does the same with the bits reversed.
                msb[i] = static_cast<unsigned char>((picture[i] & 0xF8) | (junk[i] & 0x07));
                lsb[i] = static_cast<unsigned char>((reversed & 0x1F) | (junk[i] & 0xE0));
                break;
            case 3:
                msb[i] = junk[i];
                // The whole padding byte differs between the copies: junk in one, its complement
                // in the other.
                lsb[i] = static_cast<unsigned char>(~junk[i]);
                break;
            default:
                msb[i] = picture[i];
                lsb[i] = reversed;
        }
    }
    // This test's own marker for the label builder; the other kinds go to BuildRasterImageCommand.
    const int kLabelForm = 3;
    for (int kind : {0, 1, 2, kLabelForm}) {
        Bytes blocks[2];
        const int types[2] = {PixelMono1Msb, PixelMono1Lsb};
        const Bytes* pixels[2] = {&msb, &lsb};
        for (int t = 0; t < 2; ++t) {
            std::size_t size = 0, length = 0;
            std::uint32_t bytesPerRow = 0;
            // The method argument is ignored for one-bit pixels.
            unsigned char* bitmap = ConvertToMonoBitmap(pixels[t]->data(), width, height, stride,
                                                        types[t], Dithering, &size, &bytesPerRow);
            ASSERT_NE(bitmap, nullptr) << "form " << kind << ", pixel type " << types[t];
            unsigned char* block =
                kind == kLabelForm ? BuildLabelBitmapCommand(0, 0, bytesPerRow, width, height, 0, bitmap, &length)
                          : BuildRasterImageCommand(bitmap, bytesPerRow, width, height, kind, &length);
            // The bitmap is freed before the block is copied out.
            std::free(bitmap);
            blocks[t] = TakeBlock(block, length);
            ASSERT_FALSE(blocks[t].empty()) << "form " << kind << ", pixel type " << types[t];
        }
        // Both layouts must give byte-identical blocks in every form, so neither junk padding nor
        // bit order reaches a command.
        EXPECT_EQ(blocks[0], blocks[1]) << "form " << kind;
    }
}

TEST(RasterCommand, PaddingIsClearedInTheCommandAndTheCallersBitmapIsLeftAlone) {
    // Width 10 in rows of 3 bytes: everything past dot 9 is padding and is set here.
    const Bytes bitmap = {0xFF, 0xFF, 0xFF, 0x12, 0x7F, 0xAB};
    const Bytes copy = bitmap;
    // 0x7F keeps only bit 6 under the 0xC0 mask, giving 0x40.
    const Bytes cleared = {0xFF, 0xC0, 0x00, 0x12, 0x40, 0x00};
    const Bytes block = ReceiptBlock(bitmap, 3, 10, 2, StandardRasterCmd);
    const DecodedRaster d = DecodeStandardRaster(block);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.bits, cleared);
    // Padding is cleared in what is sent, not in the caller's array.
    EXPECT_EQ(bitmap, copy);

    std::size_t length = 0;
    const Bytes label = TakeBlock(
        BuildLabelBitmapCommand(10, 70000, 3, 10, 2, 0, bitmap.data(), &length), length);
    // Thirteen header bytes: three fixed, then x 10, y 70000 & 0xFFFF = 0x1170, width 24 dots (3
    // bytes times 8, not the 10 passed) and height 2, each as 16-bit little-endian, then two zero
    // bytes; then the cleared bitmap.
    const Bytes expectedLabel = {0x1A, 0x21, 0x01, 0x0A, 0x00, 0x70, 0x11, 0x18, 0x00,
                                 0x02, 0x00, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x12, 0x40, 0x00};
    EXPECT_EQ(label, expectedLabel) << "x 10, y 70000 sent as its low 16 bits, width 24 dots";
}

TEST(RasterCommand, HeightZeroGivesAnEmptyBlockExceptForJbig) {
    const unsigned char bitmap[1] = {0};
    struct Row {
        int kind;
        bool block;
    };
    // Standard and run-length forms return an allocated block of length 0; JBIG, form 3 and form
    // -1 return null.
    const Row rows[] = {/* 0 */ {StandardRasterCmd, true},
                        /* 1 */ {CompressRasterCmd1, true},
                        /* 2 */ {CompressRasterCmd2, false},
                        /* 3 */ {3, false},
                        /* 4 */ {-1, false}};
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        // length is only checked when a block comes back.
        std::size_t length = 99;
        unsigned char* block = BuildRasterImageCommand(bitmap, 1, 8, 0, rows[r].kind, &length);
        EXPECT_EQ(block != nullptr, rows[r].block) << "row " << r << " form " << rows[r].kind;
        if (block) {
            EXPECT_EQ(length, 0u) << "row " << r;
        }
        std::free(block);
    }
}

TEST(RasterCommand, BuildersRefuseShapesTheirFieldsCannotCarry) {
    // 70000 bytes cover every shape the builders accept here, so the oversized shapes must be
    // refused before any byte is read.
    const Bytes bitmap(70000, 0x55);
    const unsigned char* bits = bitmap.data();
    struct Row {
        const char* name;
        std::function<unsigned char*(std::size_t*)> build;
    };
    // Row 0 needs 65536 bytes per row; row 3's raw payload is 65536 bytes; rows 5 and 8 are 8192
    // bytes, 65536 dots, wide; row 7 is a band of 256 rows; row 9 has 65536 rows; rows 11 and 12
    // ask for 17 dots in 2-byte rows; row 13 is 65535 times 40000 bytes, past INT_MAX.
    const Row rows[] = {
        /*  0 */ {"standard: row of 65536 bytes",
                  [&](std::size_t* n) { return BuildStandardRasterCmd(65536, 1, bits, 24, n); }},
        /*  1 */ {"standard: band height 0",
                  [&](std::size_t* n) { return BuildStandardRasterCmd(8, 2, bits, 0, n); }},
        /*  2 */ {"standard: null bitmap",
                  [&](std::size_t* n) { return BuildStandardRasterCmd(8, 2, nullptr, 24, n); }},
        /*  3 */ {"run-length: raw payload over 65535",
                  [&](std::size_t* n) { return BuildCompressRasterCmd1(65535, 1, bits, n); }},
        /*  4 */ {"run-length: null bitmap",
                  [&](std::size_t* n) { return BuildCompressRasterCmd1(8, 1, nullptr, n); }},
        /*  5 */ {"JBIG: band wider than 65535 dots",
                  [&](std::size_t* n) { return BuildCompressRasterCmd2(8192, 1, bits, 24, n); }},
        /*  6 */ {"JBIG: zero-width bands",
                  [&](std::size_t* n) { return BuildCompressRasterCmd2(0, 5, bits, 24, n); }},
        /*  7 */ {"JBIG: band of 256 rows",
                  [&](std::size_t* n) { return BuildCompressRasterCmd2(1, 300, bits, 256, n); }},
        /*  8 */ {"label: wider than 65535 dots",
                  [&](std::size_t* n) { return BuildLabelRasterCmd(0, 0, 8192, 1, 0, bits, n); }},
        /*  9 */ {"label: taller than 65535 rows",
                  [&](std::size_t* n) { return BuildLabelRasterCmd(0, 0, 1, 65536, 0, bits, n); }},
        /* 10 */ {"label: null bitmap",
                  [&](std::size_t* n) { return BuildLabelRasterCmd(0, 0, 1, 1, 0, nullptr, n); }},
        /* 11 */ {"receipt: width past the row",
                  [&](std::size_t* n) { return BuildRasterImageCommand(bits, 2, 17, 1, 0, n); }},
        /* 12 */ {"label: width past the row",
                  [&](std::size_t* n) { return BuildLabelBitmapCommand(0, 0, 2, 17, 1, 0, bits, n); }},
        /* 13 */ {"receipt: block past INT_MAX",
                  [&](std::size_t* n) { return BuildStandardRasterCmd(65535, 40000, bits, 24, n); }},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        // Sentinel: a refused build must leave length alone.
        std::size_t length = 4242;
        unsigned char* block = rows[r].build(&length);
        EXPECT_EQ(block, nullptr) << "row " << r << " " << rows[r].name;
        std::free(block);
        EXPECT_EQ(length, 4242u) << "row " << r << " " << rows[r].name << ": length untouched";
    }
    // The largest shapes the fields carry are still built.
    std::size_t length = 0;
    // 65534 bytes of 0x55 form one run too long for a pair, so the payload is 0x00 plus the row,
    // 65535 bytes, the most the length field holds.
    std::free(BuildCompressRasterCmd1(65534, 1, bits, &length));
    EXPECT_EQ(length, 5u + 65535u);
    // 8191 bytes make 65528 dots, the widest whole-byte row a 16-bit dot count allows; the block
    // is 13 header bytes plus the bitmap.
    std::free(BuildLabelRasterCmd(0, 0, 8191, 1, 0, bits, &length));
    EXPECT_EQ(length, 13u + 8191u);
}
