// The SDK's own T.85 coder against libjbig, the reference coder: every band the JBIG raster form
// codes must be byte for byte what libjbig makes of it and must decode back with libjbig's
// decoder; the SDK's decoder must read what libjbig writes with every option a T.85 printer
// meets (both templates, typical prediction, template moves, NEWLEN), and must refuse
// malformed data without reading past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <jbig85.h>
}

#include "RasterTestDecoders.h"
#include "RasterTestPictures.h"
#include "printer/raster/JbigBandEncoder.h"
#include "printer/raster/JbigRasterCmd.h"
#include "printer/raster/MonoBitmap.h"
#include "printer/raster/RasterTypes.h"
#include "T85Decoder.h"

namespace {

// Rows per band passed to BuildCompressRasterCmd2, and the same split the per-band checks walk
// through.
constexpr std::uint32_t kBandRows = 24;
// MX sits after DL, D, P, the reserved byte and three 4-byte fields: 4 + 12 = 16.
constexpr std::size_t kHeaderMxOffset = 16;

// libjbig's data_out callback: appends each chunk of coded output to the Bytes passed as file.
void AppendChunk(unsigned char* start, std::size_t len, void* file) {
    static_cast<Bytes*>(file)->insert(static_cast<Bytes*>(file)->end(), start, start + len);
}

// Settings for ReferenceEncode. The defaults give libjbig's plain encoder on a fixed-height image,
// which is what the SDK's bands are compared with.
struct ReferenceSettings {
    int options = 0;
    unsigned long stripeRows = 0;  // 0: libjbig's default (128)
    int templateLimit = -1;        // -1: libjbig's default (127, with its template search)
    long newlenBeforeRow = -1;     // call jbg85_enc_newlen(height) before this row
    std::uint32_t announcedHeight = 0;  // with VLENGTH: the height in the header, before NEWLEN
};

// libjbig's T.85 encoder on rows x width dots (rows (width + 7) / 8 bytes apart).
Bytes ReferenceEncode(const unsigned char* bits, std::uint32_t width, std::uint32_t rows,
                      const ReferenceSettings& settings = {}) {
    const std::size_t stride = (width + 7) / 8;
    Bytes out;
    jbg85_enc_state encoder;
    // With announcedHeight the header states more rows than are supplied, and newlenBeforeRow is
    // then used to correct it to rows.
    jbg85_enc_init(&encoder, width, settings.announcedHeight ? settings.announcedHeight : rows,
                   AppendChunk, &out);
    jbg85_enc_options(&encoder, settings.options, settings.stripeRows, settings.templateLimit);
    auto* row = const_cast<unsigned char*>(bits);
    for (std::uint32_t y = 0; y < rows; ++y, row += stride) {
        // NEWLEN is issued just before row newlenBeforeRow is coded; the default of -1 never
        // matches, because y starts at 0.
        if (static_cast<long>(y) == settings.newlenBeforeRow) jbg85_enc_newlen(&encoder, rows);
        // libjbig takes the current row plus the one and two rows above it; the first two rows
        // pass null where no such row exists.
        jbg85_enc_lineout(&encoder, row, y > 0 ? row - stride : nullptr,
                          y > 1 ? row - 2 * stride : nullptr);
    }
    return out;
}

// Runs the SDK's encoder twice. The first pass, with a default sink, supplies count.total; the
// second writes into a buffer of exactly that size. The expectations require that the second sink
// reports Complete and the same total.
Bytes OwnEncode(const unsigned char* bits, std::uint32_t bytesPerRow, std::uint32_t rows) {
    JbigSink count;
    EncodeJbigBand(bits, bytesPerRow, rows, &count);
    Bytes out(count.total);
    JbigSink sink{out.data(), out.size(), 0, 0};
    EncodeJbigBand(bits, bytesPerRow, rows, &sink);
    EXPECT_TRUE(sink.Complete());
    EXPECT_EQ(sink.total, count.total);
    return out;
}

bool HasMarker(const Bytes& bie, unsigned char marker) {
    // Starts past the 20-byte header. Coded data stuffs each 0xFF with 0x00, so 0xFF followed by a
    // marker code such as 0x05 (NEWLEN) or 0x06 (ATMOVE) marks a segment.
    for (std::size_t i = 20; i + 1 < bie.size(); ++i) {
        if (bie[i] == 0xFF && bie[i + 1] == marker) return true;
    }
    return false;
}

void SetDot(Bytes& bits, std::uint32_t bytesPerRow, std::uint32_t x, std::uint32_t y) {
    // Leftmost dot in bit 7: x = 9 sets 0x40 in byte 1 of row y.
    bits[static_cast<std::size_t>(y) * bytesPerRow + x / 8] |= static_cast<unsigned char>(0x80u >> (x % 8));
}

// Dots set with the given probability (percent), from a fixed sequence.
Bytes RandomDots(std::uint32_t bytesPerRow, std::uint32_t rows, int percent, std::uint32_t seed) {
    Bytes bits(static_cast<std::size_t>(bytesPerRow) * rows);
    std::uint32_t state = seed;
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (std::uint32_t x = 0; x < 8 * bytesPerRow; ++x) {
            state = state * 1664525u + 1013904223u;
            // Uses bits 8 and up of the LCG state modulo 10000 against percent * 100. With percent
            // 30, a dot is set when the value falls below 3000, about 30 % of dots.
            if ((state >> 8) % 10000 < static_cast<std::uint32_t>(percent) * 100) SetDot(bits, bytesPerRow, x, y);
        }
    }
    return bits;
}

Bytes PhotoBitmap(int method, std::uint32_t width, std::uint32_t height) {
    const Bytes gray = PhotoLikeGray(width, height);
    std::size_t size = 0;
    std::uint32_t bytesPerRow = 0;
    // Stride equals width for 8-bit gray; the returned buffer is owned and freed by TakeBlock.
    unsigned char* bits = ConvertToMonoBitmap(gray.data(), width, height, width, PixelGray8, method,
                                              &size, &bytesPerRow);
    return TakeBlock(bits, size);
}

// A periodic texture (a comb of period `period` dots with sparse noise) whose best template
// pixel lies far to the left, so libjbig's template search moves it.
Bytes Comb(std::uint32_t width, std::uint32_t height, std::uint32_t period) {
    const std::uint32_t stride = (width + 7) / 8;
    Bytes bits(static_cast<std::size_t>(stride) * height);
    std::uint32_t state = 99;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // The first two columns of each period are on with chance 3/4 and the other columns
            // with chance 1/40, so every row repeats roughly every period dots.
            const bool on = x % period < 2 ? (state >> 16) % 4 != 0 : (state >> 16) % 40 == 0;
            if (on) SetDot(bits, stride, x, y);
        }
    }
    return bits;
}

// Runs DecodeT85 and reduces the result to one string: empty on success, otherwise the decoder's
// error. A success that still sets error text, or a failure without any, becomes its own message
// so the string compares catch that too. A null image decodes into scratch.
std::string OwnDecodeError(const Bytes& bie, T85Image* image = nullptr, const T85Limits& limits = {}) {
    T85Image scratch;
    std::string error;
    const bool ok = DecodeT85(bie.data(), bie.size(), image ? *image : scratch, &error, limits);
    if (ok && !error.empty()) return "success with an error text: " + error;
    if (!ok && error.empty()) return "failure without an error text";
    return ok ? "" : error;
}

}  // namespace

// Every band of the JBIG raster form, for the pictures of the table: our bytes are libjbig's
// (default settings, each band an image of its own), libjbig's decoder gives every band back,
// and so does ours.
TEST(T85Coder, EveryBandIsTheReferenceCodersBytesAndDecodesBack) {
    struct Row {
        const char* name;
        std::uint32_t widthDots, height;
        std::function<Bytes(std::uint32_t bytesPerRow, std::uint32_t height)> bitmap;
    };
    auto white = [](std::uint32_t bpr, std::uint32_t h) { return Bytes(static_cast<std::size_t>(bpr) * h, 0x00); };
    auto black = [](std::uint32_t bpr, std::uint32_t h) { return Bytes(static_cast<std::size_t>(bpr) * h, 0xFF); };
    // A single dot in one corner: right puts it at x = 8 * bpr - 1 and bottom puts it at y = h -
    // 1.
    auto corner = [](bool right, bool bottom) {
        return [=](std::uint32_t bpr, std::uint32_t h) {
            Bytes b(static_cast<std::size_t>(bpr) * h);
            SetDot(b, bpr, right ? 8 * bpr - 1 : 0, bottom ? h - 1 : 0);
            return b;
        };
    };
    // Rows alternate 0xAA and 0x55, so every dot differs from its left, right, upper and lower
    // neighbours.
    auto checkerboard = [](std::uint32_t bpr, std::uint32_t h) {
        Bytes b(static_cast<std::size_t>(bpr) * h);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t i = 0; i < bpr; ++i) b[static_cast<std::size_t>(y) * bpr + i] = y % 2 ? 0x55 : 0xAA;
        return b;
    };
    // Seeded with the height, so the 1-row and 2-row bands get different noise.
    auto noise = [](std::uint32_t bpr, std::uint32_t h) { return NoiseBytes(static_cast<std::size_t>(bpr) * h, h); };
    auto dots = [](int percent) {
        return [=](std::uint32_t bpr, std::uint32_t h) { return RandomDots(bpr, h, percent, 7 + percent); };
    };
    auto photo = [](int method) {
        // Ignores bytes per row and always renders 576 dots wide, matching the widths of the photo
        // rows below.
        return [=](std::uint32_t, std::uint32_t h) { return PhotoBitmap(method, 576, h); };
    };
    // Heights exercise band splits: 48 gives two full bands, 50 gives 24, 24 and 2, and 4000 gives
    // 166 full bands plus 16 rows. 65528 is the largest multiple of 8 that fits the band header's
    // 16-bit width word.
    const Row rows[] = {
        /*  0 */ {"all white", 576, 48, white},
        /*  1 */ {"all black", 576, 48, black},
        /*  2 */ {"one dot top left", 576, 24, corner(false, false)},
        /*  3 */ {"one dot top right", 576, 24, corner(true, false)},
        /*  4 */ {"one dot bottom left", 576, 24, corner(false, true)},
        /*  5 */ {"one dot bottom right", 576, 24, corner(true, true)},
        /*  6 */ {"checkerboard", 576, 24, checkerboard},
        /*  7 */ {"1-row band", 576, 1, noise},
        /*  8 */ {"2-row band", 576, 2, noise},
        /*  9 */ {"width 8", 8, 50, noise},
        /* 10 */ {"width 16", 16, 50, noise},
        /* 11 */ {"width 576", 576, 50, noise},
        /* 12 */ {"width 65528, 2 % dots", 65528, 24, dots(2)},
        /* 13 */ {"width 65528, 1 % dots", 65528, 30, dots(1)},
        /* 14 */ {"photo, dithered", 576, 4000, photo(Dithering)},
        /* 15 */ {"photo, thresholded", 576, 4000, photo(Thresholding)},
        /* 16 */ {"random dots 1 %", 576, 240, dots(1)},
        /* 17 */ {"random dots 50 %", 576, 240, dots(50)},
        /* 18 */ {"random dots 99 %", 576, 240, dots(99)},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE("row " + std::to_string(r) + ": " + rows[r].name);
        const std::uint32_t bpr = rows[r].widthDots / 8, height = rows[r].height;
        const Bytes bitmap = rows[r].bitmap(bpr, height);
        ASSERT_EQ(bitmap.size(), static_cast<std::size_t>(bpr) * height);
        std::size_t length = 0;
        // The builder sets length within the same expression; TakeBlock takes it by reference, so
        // it reads the value after the builder has set it.
        const Bytes block = TakeBlock(BuildCompressRasterCmd2(bpr, height, bitmap.data(), kBandRows, &length), length);
        ASSERT_FALSE(block.empty());

        // The whole block is first read back with libjbig through DecodeJbigRaster before each
        // band is compared on its own.
        const DecodedRaster reference = DecodeJbigRaster(block);
        ASSERT_EQ(reference.error, "");
        EXPECT_TRUE(reference.bits == bitmap) << "libjbig's decoder read other dots";

        std::size_t at = 0;
        // Walks the block again with the expected 24-row split, so a height of 50 gives bands of
        // 24, 24 and 2 rows.
        for (std::uint32_t top = 0, band = 0; top < height; top += kBandRows, ++band) {
            const std::uint32_t bandRows = std::min(kBandRows, height - top);
            // The field at offset 3 counts the image plus 3, read the same way as in
            // DecodeJbigRaster.
            const std::size_t jbigLength = (block[at + 3] | block[at + 4] << 8) - 3u;
            const Bytes ours(block.begin() + at + 8, block.begin() + at + 8 + jbigLength);
            const unsigned char* bandBits = bitmap.data() + static_cast<std::size_t>(top) * bpr;
            // Each band must be byte for byte what libjbig makes of those rows as an image of its
            // own with default settings.
            ASSERT_TRUE(ours == ReferenceEncode(bandBits, 8 * bpr, bandRows)) << "band " << band;
            T85Image image;
            ASSERT_EQ(OwnDecodeError(ours, &image), "") << "band " << band;
            EXPECT_EQ(image.width, 8 * bpr);
            EXPECT_EQ(image.height, bandRows);
            EXPECT_TRUE(image.bits == Bytes(bandBits, bandBits + static_cast<std::size_t>(bandRows) * bpr))
                << "band " << band;
            at += 8 + jbigLength;
        }
        // Every byte of the block must belong to some band, with nothing after the last one.
        EXPECT_EQ(at, block.size());
    }
}

// Every band shape: rows 1 to 24 at several widths, and taller bands (a second stripe starts at
// row 128; libjbig's template search is off there because the SDK never moves the template,
// and its header then says MX 0 where ours keeps 127).
TEST(T85Coder, EveryBandShapeMatchesTheReferenceCoder) {
    // Row lengths from 1 to 127 bytes; every band height is a prefix of the same 24-row bitmap.
    for (std::uint32_t bpr : {1u, 2u, 9u, 72u, 127u}) {
        const Bytes bitmap = RandomDots(bpr, kBandRows, 30, bpr);
        for (std::uint32_t rows = 1; rows <= kBandRows; ++rows) {
            EXPECT_TRUE(OwnEncode(bitmap.data(), bpr, rows) == ReferenceEncode(bitmap.data(), 8 * bpr, rows))
                << bpr << " bytes x " << rows << " rows";
        }
    }
    const Bytes tall = PhotoBitmap(Dithering, 200, 300);
    // Heights around the default stripe height of 128 and its double: 127 and 128 give one stripe,
    // 129 to 256 give two (the last partial except at 256), and 300 gives three (128, 128, 44).
    for (std::uint32_t rows : {127u, 128u, 129u, 200u, 255u, 256u, 300u}) {
        ReferenceSettings noSearch;
        noSearch.templateLimit = 0;
        Bytes reference = ReferenceEncode(tall.data(), 200, rows, noSearch);
        ASSERT_EQ(reference[kHeaderMxOffset], 0);
        // With MX patched to the SDK's 127, the rest must match byte for byte.
        reference[kHeaderMxOffset] = 127;
        // 200 dots are 25 bytes per row.
        const Bytes ours = OwnEncode(tall.data(), 25, rows);
        EXPECT_TRUE(ours == reference) << rows << " rows";
        T85Image image;
        EXPECT_EQ(OwnDecodeError(ours, &image), "") << rows << " rows";
        EXPECT_TRUE(image.bits == Bytes(tall.begin(), tall.begin() + 25 * rows)) << rows << " rows";
    }
}

// What libjbig writes with each option T.85 allows, read by our decoder.
TEST(T85Decoder, ReadsTheReferenceEncoderWithEveryOption) {
    struct Row {
        const char* name;
        std::uint32_t width, height;
        Bytes bits;
        ReferenceSettings settings;
        bool expectMove;  // the stream must carry an ATMOVE, or the row tests nothing new
    };
    // Period 9 at two widths; at 795 dots each row takes 100 bytes, whose last 5 bits stay clear.
    const Bytes comb = Comb(800, 400, 9), narrowComb = Comb(795, 400, 9);
    const Bytes photo = PhotoBitmap(Thresholding, 576, 300);
    // Settings are given as {options, stripe rows, template limit, NEWLEN row, announced height}.
    // Row 4's stripe value of 0 keeps libjbig's default, and row 5 puts every row in a stripe of
    // its own.
    const Row rows[] = {
        /* 0 */ {"template moves, three-line", 800, 400, comb, {0, 16, -1, -1, 0}, true},
        /* 1 */ {"template moves, two-line, TPBON", 800, 400, comb, {JBG_LRLTWO | JBG_TPBON, 16, -1, -1, 0}, true},
        /* 2 */ {"template moves, width not a multiple of 8", 795, 400, narrowComb, {0, 16, -1, -1, 0}, true},
        /* 3 */ {"three-line, TPBON", 576, 300, photo, {JBG_TPBON, 50, -1, -1, 0}, false},
        /* 4 */ {"two-line", 576, 300, photo, {JBG_LRLTWO, 0, -1, -1, 0}, false},
        /* 5 */ {"one-row stripes", 576, 40, photo, {JBG_TPBON, 1, -1, -1, 0}, false},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE("row " + std::to_string(r) + ": " + rows[r].name);
        const Bytes bie = ReferenceEncode(rows[r].bits.data(), rows[r].width, rows[r].height, rows[r].settings);
        if (rows[r].expectMove) {
            // 0x06 is the ATMOVE marker code.
            ASSERT_TRUE(HasMarker(bie, 0x06)) << "libjbig made no ATMOVE for this picture";
        }
        T85Image image;
        ASSERT_EQ(OwnDecodeError(bie, &image), "");
        EXPECT_EQ(image.width, rows[r].width);
        EXPECT_EQ(image.height, rows[r].height);
        // Rows are padded to whole bytes, so the 795-dot image compares 100 * 400 bytes.
        const std::size_t size = static_cast<std::size_t>((rows[r].width + 7) / 8) * rows[r].height;
        EXPECT_TRUE(image.bits == Bytes(rows[r].bits.begin(), rows[r].bits.begin() + size));
    }
}

// NEWLEN: the header announces more rows than come, and the encoder corrects the height once it
// knows it; the stripe that holds the last row ends early.
TEST(T85Decoder, ReadsNewlenWhereverTheReferenceEncoderPutsIt) {
    struct Row {
        const char* name;
        std::uint32_t height;
        unsigned long stripeRows;
        long newlenBeforeRow;
    };
    // Row 0: 94 rows in stripes of 20, with NEWLEN before row 50 in the stripe covering rows 40 to
    // 59; the last stripe, rows 80 to 93, ends after 14 rows instead of 20.
    const Row rows[] = {
        /* 0 */ {"known in an earlier stripe", 94, 20, 50},
        /* 1 */ {"known in the last stripe", 94, 20, 83},
        /* 2 */ {"known after the first row", 40, 16, 1},
        /* 3 */ {"height a multiple of the stripe", 60, 20, 45},
        /* 4 */ {"known at the last row", 21, 8, 20},
        /* 5 */ {"one stripe", 30, 128, 10},
    };
    // 96 dots give 12 bytes per row, hence 12 * height in the comparison below.
    const Bytes photo = PhotoBitmap(Dithering, 96, 100);
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE("row " + std::to_string(r) + ": " + rows[r].name);
        for (int options : {JBG_VLENGTH, JBG_VLENGTH | JBG_TPBON}) {
            // Announces height + 100 rows so that NEWLEN has something to shorten.
            ReferenceSettings s{options, rows[r].stripeRows, -1, rows[r].newlenBeforeRow, rows[r].height + 100};
            const Bytes bie = ReferenceEncode(photo.data(), 96, rows[r].height, s);
            // 0x05 is the NEWLEN marker code.
            ASSERT_TRUE(HasMarker(bie, 0x05)) << "options " << options;
            T85Image image;
            ASSERT_EQ(OwnDecodeError(bie, &image), "") << "options " << options;
            EXPECT_EQ(image.height, rows[r].height);
            EXPECT_TRUE(image.bits == Bytes(photo.begin(), photo.begin() + 12 * rows[r].height));
        }
    }
}

TEST(T85Decoder, AcceptsCommentsAndAStripeEndingInSdrst) {
    const Bytes bits = RandomDots(4, 10, 40, 3);
    const Bytes bie = OwnEncode(bits.data(), 4, 10);
    // One COMMENT is placed between the 20-byte header and the stripe data, and another after the
    // last stripe.
    Bytes withComments(bie.begin(), bie.begin() + 20);
    // FF 07, a four-byte big-endian length of 3, then three bytes including 0xFF; the decoder must
    // skip them by the length instead of reading 0xFF as a marker.
    const Bytes comment = {0xFF, 0x07, 0, 0, 0, 3, 'a', 0xFF, 'c'};
    withComments.insert(withComments.end(), comment.begin(), comment.end());
    withComments.insert(withComments.end(), bie.begin() + 20, bie.end());
    withComments.insert(withComments.end(), comment.begin(), comment.end());
    T85Image image;
    ASSERT_EQ(OwnDecodeError(withComments, &image), "");
    EXPECT_TRUE(image.bits == bits);

    Bytes sdrst = bie;
    // The image ends with the SDNORM marker (FF 02); turning it into SDRST (FF 03) must decode to
    // the same dots.
    ASSERT_EQ(sdrst[sdrst.size() - 1], 0x02);
    sdrst[sdrst.size() - 1] = 0x03;
    ASSERT_EQ(OwnDecodeError(sdrst, &image), "");
    EXPECT_TRUE(image.bits == bits);
}

// Malformed images: each is refused with the reason, never decoded past its end.
TEST(T85Decoder, RefusesMalformedImages) {
    const Bytes bits = RandomDots(4, 10, 40, 5);
    const Bytes good = OwnEncode(bits.data(), 4, 10);  // 32 dots x 10 rows, one stripe
    ASSERT_EQ(OwnDecodeError(good), "");
    auto with = [&](std::function<void(Bytes&)> change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // Writes v big-endian into the 4-byte header field at offset at.
    auto setHeaderWord = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
    };
    // Inserts a segment between the header and the first stripe.
    auto beforeData = [](Bytes segment) {
        return [segment](Bytes& b) { b.insert(b.begin() + 20, segment.begin(), segment.end()); };
    };
    struct Row {
        const char* name;
        Bytes bie;
        const char* error;  // a part of the expected error text
    };
    // Each row changes one thing in the good image, and error is a substring the message must
    // contain. Row 16's length bytes 0 0 1 0 claim 256 bytes where one follows. Rows 18 and 19 set
    // VLENGTH and then announce 11 rows (above the 10 present) or 0 rows. Rows 20 to 23 give an
    // ATMOVE a row number, tx and ty. Row 24's empty bie is replaced by cutMove.
    const Row rows[] = {
        /*  0 */ {"empty", {}, "shorter than"},
        /*  1 */ {"header cut short", Bytes(good.begin(), good.begin() + 19), "shorter than"},
        /*  2 */ {"two bit planes", with([](Bytes& b) { b[2] = 2; }), "bit plane"},
        /*  3 */ {"resolution layers", with([](Bytes& b) { b[1] = 1; }), "resolution layers"},
        /*  4 */ {"width 0", with([&](Bytes& b) { setHeaderWord(b, 4, 0); }), "width 0"},
        /*  5 */ {"height 0", with([&](Bytes& b) { setHeaderWord(b, 8, 0); }), "height 0"},
        /*  6 */ {"stripe height 0", with([&](Bytes& b) { setHeaderWord(b, 12, 0); }), "stripe height 0"},
        /*  7 */ {"MY 1", with([](Bytes& b) { b[17] = 1; }), "MY"},
        /*  8 */ {"MX 128", with([](Bytes& b) { b[16] = 128; }), "MX"},
        /*  9 */ {"deterministic prediction", with([](Bytes& b) { b[19] = 0x02; }), "options"},
        /* 10 */ {"no end marker", Bytes(good.begin(), good.end() - 2), "without an end marker"},
        /* 11 */ {"ends inside the end marker", Bytes(good.begin(), good.end() - 1), "inside a marker"},
        /* 12 */ {"ABORT ends the stripe", with([](Bytes& b) { b.back() = 0x04; }), "ABORT"},
        /* 13 */ {"ABORT before the stripe", with(beforeData({0xFF, 0x04})), "ABORT"},
        /* 14 */ {"unknown marker before the stripe", with(beforeData({0xFF, 0x09})), "unknown marker"},
        /* 15 */ {"comment in the stripe data", with([](Bytes& b) { b.insert(b.begin() + 21, {0xFF, 0x07, 0, 0, 0, 0}); }),
                  "marker inside stripe data"},
        /* 16 */ {"comment longer than the data", with(beforeData({0xFF, 0x07, 0, 0, 1, 0, 'x'})), "COMMENT longer"},
        /* 17 */ {"NEWLEN without VLENGTH", with(beforeData({0xFF, 0x05, 0, 0, 0, 5})), "without VLENGTH"},
        /* 18 */ {"NEWLEN larger", with([&](Bytes& b) { b[19] = 0x20; beforeData({0xFF, 0x05, 0, 0, 0, 11})(b); }), "larger"},
        /* 19 */ {"NEWLEN 0", with([&](Bytes& b) { b[19] = 0x20; beforeData({0xFF, 0x05, 0, 0, 0, 0})(b); }), "below rows"},
        /* 20 */ {"ATMOVE with ty", with(beforeData({0xFF, 0x06, 0, 0, 0, 0, 5, 1})), "ty"},
        /* 21 */ {"ATMOVE beyond MX", with([&](Bytes& b) { b[16] = 4; beforeData({0xFF, 0x06, 0, 0, 0, 0, 5, 0})(b); }), "beyond MX"},
        /* 22 */ {"ATMOVE below the stripe", with(beforeData({0xFF, 0x06, 0, 0, 0, 10, 5, 0})), "outside its stripe"},
        /* 23 */ {"ATMOVEs out of order", with(beforeData({0xFF, 0x06, 0, 0, 0, 3, 5, 0, 0xFF, 0x06, 0, 0, 0, 2, 6, 0})), "out of order"},
        /* 24 */ {"ATMOVE cut short", Bytes{}, "ATMOVE cut short"},
        /* 25 */ {"bytes after the last stripe", with([](Bytes& b) { b.push_back(0x00); }), "expected a marker"},
        /* 26 */ {"a second image after the first", with([&](Bytes& b) { b.insert(b.end(), good.begin() + 20, good.end()); }), "expected a marker"},
        /* 27 */ {"too wide", with([&](Bytes& b) { setHeaderWord(b, 4, (1u << 20) + 1); }), "wider"},
        /* 28 */ {"billions of rows from a few bytes", with([&](Bytes& b) { setHeaderWord(b, 8, 0xFFFFFFFF); setHeaderWord(b, 12, 0xFFFFFFFF); }),
                  "larger than the decoder accepts"},
    };
    // FF 06 followed by only three of its parameter bytes; this needs good's header, so it is
    // built here and used for row 24.
    Bytes cutMove(good.begin(), good.begin() + 20);
    cutMove.insert(cutMove.end(), {0xFF, 0x06, 0, 0, 0});
    T85Limits limits;
    // Rows are 32 dots, so 2^22 dots allow 131072 rows instead of the 4294967295 the header
    // claims.
    limits.maxDots = 1u << 22;  // row 28 decodes white rows up to the limit
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Bytes& bie = r == 24 ? cutMove : rows[r].bie;
        const std::string error = OwnDecodeError(bie, nullptr, limits);
        EXPECT_NE(error.find(rows[r].error), std::string::npos)
            << "row " << r << " (" << rows[r].name << "): " << (error.empty() ? "decoded" : error);
    }
}

// Every prefix of images with moves, NEWLEN and comments, and random bytes behind a valid
// header: the decoder returns (the sanitizer builds check that it stays inside the bytes).
TEST(T85Decoder, EveryTruncationAndRandomBodyEndsCleanly) {
    const Bytes comb = Comb(160, 64, 9);
    // Image 0 uses stripes of 8 with template moves. Image 1 adds VLENGTH, TPBON and the two-line
    // template, announces 100 rows and puts NEWLEN before row 30.
    std::vector<Bytes> images = {
        ReferenceEncode(comb.data(), 160, 64, {0, 8, -1, -1, 0}),
        ReferenceEncode(comb.data(), 160, 64, {JBG_VLENGTH | JBG_TPBON | JBG_LRLTWO, 8, -1, 30, 100}),
    };
    for (std::size_t i = 0; i < images.size(); ++i) {
        ASSERT_EQ(OwnDecodeError(images[i]), "") << "image " << i;
        // Each proper prefix must be refused, from the empty one to the image missing only its
        // last byte.
        for (std::size_t length = 0; length < images[i].size(); ++length) {
            const Bytes prefix(images[i].begin(), images[i].begin() + length);
            EXPECT_NE(OwnDecodeError(prefix), "") << "image " << i << " cut to " << length << " bytes";
        }
    }
    T85Limits small;
    small.maxDots = 1u << 20;
    const Bytes header(images[0].begin(), images[0].begin() + 20);
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        Bytes bie = header;
        // Random bodies of 3 to 900 bytes behind the unchanged header.
        const Bytes body = NoiseBytes(seed * 3, seed);
        bie.insert(bie.end(), body.begin(), body.end());
        // Odd seeds rewrite the options byte at offset 19 to one of two other values, so random
        // bodies are also read under other options.
        if (seed % 2) bie[19] = static_cast<unsigned char>(seed % 3 == 0 ? 0x68 : 0x08);
        T85Image image;
        std::string error;
        const bool ok = DecodeT85(bie.data(), bie.size(), image, &error, small);
        // The decoder must report success exactly when it leaves no error text.
        EXPECT_EQ(ok, error.empty()) << "seed " << seed;
        // Whatever the body, the rows kept must not exceed height rows of 20 bytes, the 160-dot
        // width the header keeps.
        EXPECT_LE(image.bits.size(), static_cast<std::size_t>(image.height) * 20) << "seed " << seed;
    }
}
