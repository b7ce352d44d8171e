/*
 * Estimates how wide the CODE 128 symbol is that the printer draws for a text, and builds the TSPL
 * program that prints one row of such labels. code128Modules walks the text the way the automatic
 * code-set choice would and counts symbol characters. buildBarcodeLabelRun turns that count into
 * dots to centre each barcode in its label. It then writes one barcode and one caption per label
 * and ends with a single PRINT for the run.
 */
#include "BarcodeLabelRun.h"

#include <QDebug>

namespace {

enum class CodeSet { A, B, C };

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Length of the run of ASCII digits that starts at from; 0 when s[from] is not a digit or from is
// at the end.
int leadingDigits(const QByteArray& s, int from)
{
    int k = 0;
    while (from + k < s.size() && isDigit(static_cast<unsigned char>(s[from + k])))
        ++k;
    return k;
}

// The byte at j, the terminating zero past the end.
int byteAt(const QByteArray& s, int j)
{
    return j < s.size() ? static_cast<unsigned char>(s[j]) : 0;
}

constexpr int kDotsPerMm = 8;

}  // namespace

// Counts start, data, code-switch, shift, check and stop characters at 11 modules each, plus 2 for
// the stop pattern's final bar. Example: "1234" starts in set C as two digit pairs, so 1 + 2 + 2 =
// 5 symbols and 5 * 11 + 2 = 57 modules. An empty text counts only start, check and stop: 35
// modules.
int code128Modules(const QByteArray& s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) > 127)
            return 0;

    // Only the number of symbol characters sets the width, so the values are not kept.
    const int length = s.size();
    const int c0 = byteAt(s, 0);
    CodeSet set;
    // A short digit run followed by a control byte starts in A, since byteAt past the end reads 0
    // and so counts as a control byte.
    if (c0 < 32) {
        set = CodeSet::A;
    } else if (isDigit(c0)) {
        const int k = leadingDigits(s, 0);
        if (k >= 4 || k == length)
            set = CodeSet::C;
        else
            set = byteAt(s, k) < 32 ? CodeSet::A : CodeSet::B;
    } else {
        set = CodeSet::B;
    }

    int symbols = 1;  // start
    int j = 0;
    while (j < length) {
        const int c = byteAt(s, j);
        if (set == CodeSet::C) {
            // A lone last character in set C costs a switch back to B, and the next pass counts
            // the character itself there.
            if (j == length - 1) {
                ++symbols;  // 100
                set = CodeSet::B;
            } else if (isDigit(c) && isDigit(byteAt(s, j + 1))) {
                ++symbols;
                j += 2;
            } else {
                ++symbols;  // 101 or 100
                set = (c < 32 && byteAt(s, j + 1) < 32) ? CodeSet::A : CodeSet::B;
            }
            continue;
        }
        const int k = leadingDigits(s, j);
        if (k >= 4) {
            // An odd run keeps its first digit in the current set so that set C gets whole pairs:
            // "A12345" counts A, then 1, then the switch and two pairs.
            if (k % 2) {
                ++symbols;
                ++j;
            }
            ++symbols;  // 99
            set = CodeSet::C;
        } else if (set == CodeSet::A && c >= 96) {
            if (byteAt(s, j + 1) < 32) {
                symbols += 2;  // shift 98 and the character
                ++j;
            } else {
                ++symbols;  // 100
                set = CodeSet::B;
            }
        } else if (set == CodeSet::B && c < 32) {
            const int next = byteAt(s, j + 1);
            if (next >= 96 && next <= 127) {
                symbols += 2;
                ++j;
            } else {
                ++symbols;  // 101
                set = CodeSet::A;
            }
        } else {
            ++symbols;
            ++j;
        }
    }
    symbols += 2;  // check, stop
    return symbols * 11 + 2;
}

bool buildBarcodeLabelRun(const BarcodeLabelInputs& in, QByteArray* run)
{
    if (in.content.contains('"') || in.content.contains('\r') || in.content.contains('\n'))
        return false;
    if (in.labelsPerRow <= 0 || in.labelsPerRow > kMaxLabelsPerRow)
        return false;

    // 64-bit arithmetic: widths typed by the operator must not overflow.
    const qint64 w = in.paperWidthMm, h = in.paperHeightMm, n = in.labelsPerRow, g = in.gapMm;
    // Label width is the paper minus the n - 1 gaps, split n ways in whole mm, at 8 dots per mm.
    // Example: 100 mm paper, 2 labels, 2 mm gap gives (100 - 2) / 2 = 49 mm, which is 392 dots.
    const qint64 labelDots = ((w - (n - 1) * g) / n) * kDotsPerMm;
    // Two dots per module: "1234" gives 57 modules, which is 114 dots.
    const qint64 barcodeDots = qint64(code128Modules(in.content)) * 2;
    qDebug().noquote() << QString::asprintf("nSubPaperWidthDots:%lld BarcodeWidthDots:%lld",
                                            labelDots, barcodeDots);

    QByteArray text;
    text += QByteArray("SIZE ") + QByteArray::number(in.paperWidthMm) + " mm, " +
            QByteArray::number(in.paperHeightMm) + " mm\r\n";
    text += "SET COUNTER @1 1\r\nCLS\r\n@1=\"" + in.content + "\"\r\n";
    // Distance between label starts is one label plus a gap: (100 + 2) / 2 = 51 mm, 408 dots. With
    // the 114-dot barcode, x is then (392 - 114) / 2 = 139 for the first label and 547 for the
    // second.
    const qint64 step = ((w + g) / n) * kDotsPerMm;
    for (qint64 i = 0; i < n; ++i) {
        const QByteArray x = QByteArray::number((labelDots - barcodeDots) / 2 + i * step);
        // Both y positions are measured back from the paper height: 30 mm is 240 dots, which puts
        // the barcode at 152 and the caption at 198.
        text += "BARCODE " + x + ",16,\"128\"," + QByteArray::number(h * kDotsPerMm - 88) +
                ",1,0,2,4,@1\r\n";
        // The caption is GBK, as the printer's resident font expects.
        text += "TEXT " + x + "," + QByteArray::number(h * kDotsPerMm - 42) +
                ",\"TSS24.BF2\",0,1,1,\"\xd1\xf9\xc0\xfd\xc7\xa9\"\r\n";
    }
    // One PRINT covers the whole row; in.count goes into the command as given.
    text += "PRINT " + QByteArray::number(in.count) + ",1\r\n";
    *run = text;
    return true;
}
