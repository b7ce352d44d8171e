/*
 * Holds the paper as one vector of packed rows. The vector grows only through Extend, which Set,
 * Fill and Blit call before writing below the current end; Truncate shrinks it. Get reads only
 * existing rows and reports white beyond them. The drawing methods clip to the width and to
 * kMaxRows. Blit copies whole bytes when x is a multiple of 8 and falls back to setting dot by dot
 * otherwise.
 */
#include "PaperCanvas.h"

#include <algorithm>
#include <cstring>

// At least 8 dots, so there is always at least one byte per row; 576 dots give 72 bytes.
PaperCanvas::PaperCanvas(int widthDots)
    : width_(std::max(8, widthDots)), bytesPerRow_((width_ + 7) / 8) {}

const std::uint8_t* PaperCanvas::Row(int y) const {
    return bits_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(bytesPerRow_);
}

void PaperCanvas::Extend(int rows) {
    // The paper counts as used even when no row is added, so a feed of zero rows still marks it.
    used_ = true;
    rows = std::min(rows, kMaxRows);
    if (rows <= rows_) return;
    // New rows are zero, which is white paper.
    bits_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(bytesPerRow_), 0);
    rows_ = rows;
}

void PaperCanvas::Truncate(int rows) {
    rows = std::max(0, rows);
    if (rows >= rows_) return;
    // Shrinking keeps the rows above `rows` unchanged.
    bits_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(bytesPerRow_));
    rows_ = rows;
}

int PaperCanvas::LastInkedRow(int from) const {
    // Scans from the bottom up and stops at the first row with any nonzero byte; empty paper or a
    // blank stretch gives -1.
    for (int y = rows_ - 1; y >= std::max(0, from); --y) {
        const std::uint8_t* row = Row(y);
        for (int i = 0; i < bytesPerRow_; ++i)
            if (row[i]) return y;
    }
    return -1;
}

bool PaperCanvas::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= rows_) return false;
    return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

void PaperCanvas::Set(int x, int y, bool black) {
    // Dots past kMaxRows are dropped; any other row below the end first grows the paper to reach
    // it.
    if (x < 0 || y < 0 || x >= width_ || y >= kMaxRows) return;
    if (y >= rows_) Extend(y + 1);
    std::uint8_t& byte = bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(bytesPerRow_) +
                               static_cast<std::size_t>(x >> 3)];
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
    byte = black ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
}

void PaperCanvas::Fill(int x0, int y0, int x1, int y1, bool black) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, kMaxRows - 1);
    if (x0 > x1 || y0 > y1) return;
    // y1 is already capped at kMaxRows - 1, so this never asks for more than kMaxRows rows.
    Extend(y1 + 1);
    for (int y = y0; y <= y1; ++y)
        FillRowSpan(bits_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(bytesPerRow_), x0, x1, black);
}

void PaperCanvas::Blit(int x, int y, const std::uint8_t* bits, int bytesPerRow, int width,
                       int height) {
    if (width <= 0 || height <= 0 || y >= kMaxRows) return;
    Extend(std::min(kMaxRows, y + height));
    // A negative y skips the source rows above the paper's top.
    const int firstRow = std::max(0, -y);
    // Stops at the paper's end, which is short of y + height only when kMaxRows cut the extension.
    const int lastRow = std::min(height, rows_ - y);  // exclusive
    if (x >= 0 && (x & 7) == 0) {
        // Byte-aligned, the usual case for pictures: whole bytes, the last one masked.
        const int destByte = x >> 3;
        // Clips at the right edge: 100 dots at x = 520 on 576-dot paper copy 56 dots, which is 7
        // full bytes.
        const int copyDots = std::min(width, width_ - x);
        if (copyDots <= 0) return;
        const int fullBytes = copyDots >> 3;
        const int restBits = copyDots & 7;
        // The leftover dots sit in the high bits: 5 rest bits give 0xFF00 >> 5 = 0x7F8, whose low
        // byte 0xF8 keeps bits 7 to 3.
        const std::uint8_t restMask = static_cast<std::uint8_t>(0xFF00 >> restBits);
        for (int j = firstRow; j < lastRow; ++j) {
            const std::uint8_t* source = bits + static_cast<std::size_t>(j) * static_cast<std::size_t>(bytesPerRow);
            std::uint8_t* dest = bits_.data() +
                                 static_cast<std::size_t>(y + j) * static_cast<std::size_t>(bytesPerRow_) +
                                 static_cast<std::size_t>(destByte);
            // ORed in, so dots already on the paper stay black.
            for (int k = 0; k < fullBytes; ++k) dest[k] |= source[k];
            if (restBits) dest[fullBytes] |= static_cast<std::uint8_t>(source[fullBytes] & restMask);
        }
        return;
    }
    // Unaligned or negative x: each dot goes through Set, which clips it alone.
    for (int j = firstRow; j < lastRow; ++j) {
        const std::uint8_t* source = bits + static_cast<std::size_t>(j) * static_cast<std::size_t>(bytesPerRow);
        for (int i = 0; i < width; ++i)
            if ((source[i >> 3] >> (7 - (i & 7))) & 1) Set(x + i, y + j);
    }
}
