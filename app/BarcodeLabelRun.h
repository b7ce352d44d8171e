// The BarcodeLabel page's label run: one row of equal labels across the roll, each with a
// CODE 128 barcode of a counter and a caption, written as TSPL text.
#ifndef BARCODELABELRUN_H
#define BARCODELABELRUN_H

#include <QByteArray>

// Estimated width in modules of the CODE 128 symbol the printer draws for content, with its
// automatic code-set choice; 0 when content holds a byte above 127.
int code128Modules(const QByteArray& content);

struct BarcodeLabelInputs {
    int paperWidthMm = 0;
    int paperHeightMm = 0;
    int labelsPerRow = 0;
    int gapMm = 0;
    int count = 0;
    QByteArray content;  // UTF-8
};

// The most labels a row may hold: more cannot fit any roll and would only build a huge run.
constexpr int kMaxLabelsPerRow = 1000;

// Builds the run into *run. Refuses (false, *run untouched) a content holding a double quote,
// CR or LF, which would end the quoted TSPL string and smuggle commands into the printer's
// program, and a label count per row outside 1 to kMaxLabelsPerRow.
bool buildBarcodeLabelRun(const BarcodeLabelInputs& inputs, QByteArray* run);

#endif
