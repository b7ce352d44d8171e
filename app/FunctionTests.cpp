/*
 * Carries out each printer function behind the Normal page and builds the texts its queries show.
 * Plain tests make one library call and hand its result to finishAction, which reports a zero
 * result as a failed write and flushes the port in every case. Tests that need values are split in
 * two: a prepare function asks on the GUI thread and returns a lambda holding only copied values,
 * which the job thread runs later with the handle. The matching test function does both at once
 * through runPrepared. Queries announce their wait, call the library with a 3000 ms timeout and
 * show an English result text with its translation as detail.
 */
#include "FunctionTests.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>

#include <algorithm>

#include <QCoreApplication>

#include "DialogPresenter.h"
#include "ErrorSentences.h"
#include "JobContext.h"
#include "RQInputDialog.h"
#include "SlicedWrite.h"

namespace {

// The same value goes to the library queries and to reportWait, so the countdown the window shows
// matches the wait the query is given.
constexpr int kQueryTimeoutMs = 3000;
constexpr int kFontCheckTimeoutMs = 10000;
constexpr int kFileTimeoutMs = 60000;
// Converts the operator's millimetre offsets into dots: 5 mm is sent as 40.
constexpr int kDotsPerMm = 8;
constexpr int kUtf8MultiByteEncoding = 1;

// The context matches the QT_TRANSLATE_NOOP marks below, so marked titles and labels find their
// entries.
QString trText(const char* text) { return QCoreApplication::translate("FunctionTests", text); }

// The result text stays English in every language: a translated window puts its translation
// under it. A query that failed also says why.
void showQueryResult(const char* title, const QString& text, bool failed)
{
    // The detail holds the translation first, then the failure reason lines; an empty list gives
    // an empty detail.
    QStringList detail;
    const QString translated = resultTextTranslation(text);
    if (!translated.isEmpty())
        detail << translated;
    if (failed) {
        const FailureReason reason = lastFailureReason();
        if (!reason.sentence.isEmpty())
            detail << reason.lines();
    }
    presentMessage(QMessageBox::Information, trText(title), text,
                   detail.join(QLatin1Char('\n')));
}

// The result texts are marked for the catalogue, which translates them only for the detail.
QString resultLine(const char* text) { return QString::fromLatin1(text) + QStringLiteral("\r\n"); }
// Single-word results carry no line end, so resultTextTranslation reads each of them as one line.
QString resultWord(const char* text) { return QString::fromLatin1(text); }

// Lets the window count down the seconds a query may wait for its reply.
void announceQueryWait()
{
    // With no current job the wait goes unannounced, but the query still runs.
    if (const JobContext* job = JobContext::current())
        job->reportWait(kQueryTimeoutMs);
}

void appendRange(QByteArray& block, int first, int last)
{
    // Both ends are included: 0x21 to 0x3f appends 31 bytes, then the two terminator bytes, 33 in
    // all.
    for (int byte = first; byte <= last; ++byte)
        block.append(static_cast<char>(byte));
    block.append("\x0a\x0d", 2);
}

// Byte rows of the character-set page: the printable single-byte table in two halves.
const int kLowRows[][2] = {{0x21, 0x3f}, {0x40, 0x5f}, {0x60, 0x7f}};
const int kHighRows[][2] = {{0x80, 0x9f}, {0xa0, 0xbf}, {0xc0, 0xdf}, {0xe0, 0xff}};

// Reads the whole file; one that cannot be opened reads as empty.
QByteArray readFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString readFileText(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty text, as in readFileBytes.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The locale's encoding unless the file starts with a byte-order mark.
    QTextStream stream(&file);
    return stream.readAll();
}

PrinterWork askBlackMarkOffset(const QString& label, int (*call)(PrinterHandle*, int))
{
    int millimetres = 0;
    // Default 0 mm, range −100 to 100 mm. Cancelling returns empty work, so nothing is sent.
    if (!askInt(QCoreApplication::translate("FunctionTests", "Black mark"), label, 0, -100, 100,
                &millimetres))
        return PrinterWork();
    // Only the value and the library function are captured, so the work never touches a dialog. −3
    // mm is sent as −24 dots.
    return [=](PrinterHandle* h) { finishAction(h, call(h, millimetres * kDotsPerMm)); };
}

void runPrepared(const PrinterWork& work, PrinterHandle* handle)
{
    // Empty work means the operator cancelled: nothing is sent and the port is not flushed.
    if (work)
        work(handle);
}

}  // namespace

void finishAction(PrinterHandle* handle, int decidingResult)
{
    // Any nonzero result counts as success; only 0 shows the failure message.
    if (!decidingResult)
        presentWriteFailed();
    Port_Flush(handle);
}

QByteArray fontCheckBlock()
{
    // The 741 bytes are made of 24 setup bytes, the low rows (101) and high rows (136) each sent
    // twice with 2 and 8 bytes between them, 2 bytes for multi-byte mode, 60 + 158 character bytes
    // and the 13-byte ending.
    QByteArray block;
    block.append("\x1b\x40\x1b\x21\x00", 5);                      // initialize, font A
    block.append("\x1b\x70\x00\xff\xff\x1b\x70\x01\xff\xff", 10);  // both drawer pins, longest
    block.append("\x1b\x4a\x10\x0d", 4);                          // feed 16 dots
    block.append("\x1c\x2e\x1b\x74\x01", 5);  // single-byte mode, code table 1
    for (const auto& row : kLowRows)
        appendRange(block, row[0], row[1]);
    block.append("\x1c\x2e", 2);
    for (const auto& row : kHighRows)
        appendRange(block, row[0], row[1]);
    block.append("\x1b\x4a\x20\x0a\x1b\x21\x01\x0a", 8);  // feed 32 dots, font B
    // The same rows go out again after the font change, so both fonts print the whole table.
    for (const auto& row : kLowRows)
        appendRange(block, row[0], row[1]);
    for (const auto& row : kHighRows)
        appendRange(block, row[0], row[1]);
    block.append("\x1c\x26", 2);  // multi-byte mode
    // First and last character of each symbol row, then the first of each hanzi row.
    for (int first = 0xa1; first <= 0xaf; ++first) {
        block.append(static_cast<char>(first)).append('\xa1');
        block.append(static_cast<char>(first)).append('\xfe');
    }
    // 79 lead bytes with one two-byte character each make 158 bytes.
    for (int first = 0xb0; first <= 0xfe; ++first)
        block.append(static_cast<char>(first)).append('\xa1');
    block.append("\x1b\x4a\x60\x0d\x0a\x0d\x0a\x0d\x0a\x1b\x69\x1b\x40", 13);  // feed, cut, init
    return block;
}

QString printerStatusText(int status)
{
    // Only −1 means failure; any other value, negative ones included, is read as four status
    // bytes.
    if (status == -1)
        return resultLine(QT_TRANSLATE_NOOP("FunctionTests", "Query Failed"));
    // The value is cast to unsigned so the shifts are well defined when the top bit is set.
    const auto bytes = static_cast<unsigned>(status);
    // The lowest byte is shown first. Status 0x00000004 gives "Query Success 04 00 00 00", leaves
    // out "Drawer opened" because that bit is set, and adds "Paper not takeout" because s4 lacks
    // bit 0x04.
    const unsigned s1 = bytes & 0xff, s2 = (bytes >> 8) & 0xff, s3 = (bytes >> 16) & 0xff,
                   s4 = (bytes >> 24) & 0xff;
    QString text = QString::asprintf("Query Success %02X %02X %02X %02X\r\n", s1, s2, s3, s4);
    struct Line {
        bool holds;
        const char* text;
    };
    // Lines are added in table order, whatever bits are set. Two entries hold when a bit is clear
    // rather than set.
    const Line lines[] = {
        {!(s1 & 0x04), QT_TRANSLATE_NOOP("FunctionTests", "Drawer opened")},
        {(s1 & 0x08) != 0, QT_TRANSLATE_NOOP("FunctionTests", "Printer offline")},
        {(s2 & 0x04) != 0, QT_TRANSLATE_NOOP("FunctionTests", "Cover up")},
        {(s2 & 0x08) != 0, QT_TRANSLATE_NOOP("FunctionTests", "Feed key pressed")},
        {(s2 & 0x20) != 0, QT_TRANSLATE_NOOP("FunctionTests", "No paper")},
        {(s2 & 0x40) != 0, QT_TRANSLATE_NOOP("FunctionTests", "Error occured")},
        {(s3 & 0x08) != 0, QT_TRANSLATE_NOOP("FunctionTests", "Cutter error")},
        {(s3 & 0x20) != 0, QT_TRANSLATE_NOOP("FunctionTests", "Unrecoverable error")},
        {(s3 & 0x40) != 0, QT_TRANSLATE_NOOP("FunctionTests", "Degree or voltage overrange")},
        {(s4 & 0x0c) == 0x0c, QT_TRANSLATE_NOOP("FunctionTests", "Paper near end")},
        {!(s4 & 0x04), QT_TRANSLATE_NOOP("FunctionTests", "Paper not takeout")},
    };
    for (const Line& line : lines)
        if (line.holds)
            text += resultLine(line.text);
    return text;
}

QString resultTextTranslation(const QString& text)
{
    // The byte values after this prefix stay untranslated and are put into the translated
    // template's %1.
    static const QLatin1String success("Query Success ");
    QStringList lines;
    // Splits on the line ends that resultLine adds; SkipEmptyParts drops the empty piece after the
    // last one.
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QString translated;
        if (line.startsWith(success)) {
            translated = translationOf("FunctionTests",
                                       QT_TRANSLATE_NOOP("FunctionTests", "Query Success %1"));
            if (!translated.isEmpty())
                translated = translated.arg(line.mid(success.size()));
        } else {
            // Other lines are looked up by their English text, which matches because each line was
            // built from a marked source string.
            translated = translationOf("FunctionTests", line.toLatin1().constData());
        }
        // One missing translation discards the whole detail, so the detail is never partly
        // translated.
        if (translated.isEmpty())
            return QString();
        lines << translated;
    }
    return lines.join(QLatin1Char('\n'));
}

QString bufferEmptyText(int result)
{
    // Only 0 means empty. −1 to −3 are the failures the caller flags, and any other value,
    // positive or below −3, reads as not empty.
    switch (result) {
    case 0: return resultWord(QT_TRANSLATE_NOOP("FunctionTests", "Empty"));
    case -1: return resultWord(QT_TRANSLATE_NOOP("FunctionTests", "Port closed"));
    case -2: return resultWord(QT_TRANSLATE_NOOP("FunctionTests", "Write failed"));
    case -3: return resultWord(QT_TRANSLATE_NOOP("FunctionTests", "Read failed"));
    default: return resultWord(QT_TRANSLATE_NOOP("FunctionTests", "Not empty"));
    }
}

QString printResultText(int result)
{
    // −102 and −103 have their own texts but are not flagged as failed by the caller; any unlisted
    // value reads as a failed print.
    switch (result) {
    case 0: return resultWord(QT_TRANSLATE_NOOP("FunctionTests", "Print success"));
    case -1: return resultWord(QT_TRANSLATE_NOOP("FunctionTests", "Port closed"));
    case -2: return resultWord(QT_TRANSLATE_NOOP("FunctionTests", "Write failed"));
    case -3: return resultWord(QT_TRANSLATE_NOOP("FunctionTests", "Read failed"));
    case -102: return resultWord(QT_TRANSLATE_NOOP("FunctionTests", "Printer offline"));
    case -103: return resultWord(QT_TRANSLATE_NOOP("FunctionTests", "No paper"));
    default: return resultWord(QT_TRANSLATE_NOOP("FunctionTests", "Print failed"));
    }
}

void testPrintSelfTestPage(PrinterHandle* h) { finishAction(h, Pos_PrintSelfTestPage(h)); }
void testResetPrinter(PrinterHandle* h) { finishAction(h, Pos_ResetPrinter(h)); }

void testFontCheck(PrinterHandle* h)
{
    const QByteArray block = fontCheckBlock();
    // Succeeds only when the whole block went out; a partial write gives 0 and so counts as a
    // failure.
    finishAction(h, writeInSlices(h, block.constData(), block.size(), kFontCheckTimeoutMs) ==
                        block.size());
}

void testQueryPrinterBufferEmpty(PrinterHandle* h)
{
    // Announced before the call, so the countdown runs while the query waits.
    announceQueryWait();
    const int result = Pos_QueryPrinterBufferEmpty(h, kQueryTimeoutMs);
    // Flagged as failed for −3 to −1 only, so only those results add the failure reason.
    showQueryResult(QT_TRANSLATE_NOOP("FunctionTests", "Printer buffer"), bufferEmptyText(result),
                    result >= -3 && result <= -1);
}

void testQueryPrinterStatus(PrinterHandle* h)
{
    announceQueryWait();
    const int status = Pos_QueryPrinterStatus(h, kQueryTimeoutMs);
    // Only −1 is a failed query here; any other value is treated as a status.
    showQueryResult(QT_TRANSLATE_NOOP("FunctionTests", "Printer status"), printerStatusText(status),
                    status == -1);
}

void testQueryPrintResult(PrinterHandle* h)
{
    announceQueryWait();
    const int result = Pos_QueryPrintResult(h, kQueryTimeoutMs);
    showQueryResult(QT_TRANSLATE_NOOP("FunctionTests", "Print result"), printResultText(result),
                    result >= -3 && result <= -1);
}

void testKickOutDrawer1(PrinterHandle* h) { finishAction(h, Pos_KickOutDrawer(h, 0, 100, 100)); }
void testKickOutDrawer2(PrinterHandle* h) { finishAction(h, Pos_KickOutDrawer(h, 1, 100, 100)); }
void testBeep(PrinterHandle* h) { finishAction(h, Pos_Beep(h, 3, 300)); }
void testFeedAndHalfCutPaper(PrinterHandle* h) { finishAction(h, Pos_FeedAndHalfCutPaper(h)); }
void testFullCutPaper(PrinterHandle* h) { finishAction(h, Pos_FullCutPaper(h)); }
void testHalfCutPaper(PrinterHandle* h) { finishAction(h, Pos_HalfCutPaper(h)); }

PrinterWork prepareSetPrintSpeed()
{
    int speed = 0;
    // Default 20, accepted range 1 to 300 mm/s.
    if (!askInt(QCoreApplication::translate("FunctionTests", "Print speed"),
                QCoreApplication::translate("FunctionTests", "Speed (mm/s):"), 20, 1, 300, &speed))
        return PrinterWork();
    return [speed](PrinterHandle* h) {
        Pos_SetPrintSpeed(h, speed);  // the self-test page shows whether it took
        finishAction(h, Pos_PrintSelfTestPage(h));
    };
}

void testSetPrintSpeed(PrinterHandle* h) { runPrepared(prepareSetPrintSpeed(), h); }

PrinterWork prepareSetPrintDensity()
{
    // The leading digit of the item is the density.
    const QStringList items = {
        QStringLiteral("0. ") + QCoreApplication::translate("FunctionTests", "Light"),
        QStringLiteral("1. ") + QCoreApplication::translate("FunctionTests", "Normal"),
        QStringLiteral("2. ") + QCoreApplication::translate("FunctionTests", "Dark")};
    QString chosen;
    if (!askItem(QCoreApplication::translate("FunctionTests", "Print density"),
                 QCoreApplication::translate("FunctionTests", "Density:"), items, 2, &chosen))
        return PrinterWork();
    // Takes the text before the first dot, so "1. Normal" gives 1. The digit prefix sits outside
    // the translation, so every language parses the same way.
    const int density = chosen.section(QLatin1Char('.'), 0, 0).toInt();
    return [density](PrinterHandle* h) {
        Pos_SetPrintDensity(h, density);
        finishAction(h, Pos_PrintSelfTestPage(h));
    };
}

void testSetPrintDensity(PrinterHandle* h) { runPrepared(prepareSetPrintDensity(), h); }

PrinterWork prepareSetPrintHeatPara()
{
    // The dialog lives on the stack. Its edits are read before return, and the work keeps only the
    // parsed integers.
    RQInputDialog dialog;
    dialog.setWindowTitle(QCoreApplication::translate("FunctionTests", "Heating"));

    struct Field {
        const char* label;
        const char* value;
        const char* name;
        int y;
    };
    const Field fields[] = {
        {QT_TRANSLATE_NOOP("FunctionTests", "Heating dots:"), "80", "lineEditHeatDots", 20},
        {QT_TRANSLATE_NOOP("FunctionTests", "Heat on time (µs):"), "800", "lineEditHeatOnTime",
         60},
        {QT_TRANSLATE_NOOP("FunctionTests", "Heat off time (µs):"), "20", "lineEditHeatOffTime",
         100},
    };
    // Labels as wide as their longest text, so no language cuts one off.
    QLabel* labels[3] = {};
    int labelWidth = 0;
    // One pass sizes every label before a second places them, because each edit's x depends on the
    // widest label.
    for (int i = 0; i < 3; ++i) {
        labels[i] = new QLabel(trText(fields[i].label), &dialog);
        labelWidth = std::max(labelWidth, labels[i]->sizeHint().width());
    }
    QLineEdit* edits[3] = {};
    for (int i = 0; i < 3; ++i) {
        labels[i]->setGeometry(20, fields[i].y, labelWidth, 30);
        edits[i] = new QLineEdit(QString::fromLatin1(fields[i].value), &dialog);
        edits[i]->setObjectName(QString::fromLatin1(fields[i].name));
        // Edits start 10 pixels right of the labels: labels 90 wide put them at x 120.
        edits[i]->setGeometry(30 + labelWidth, fields[i].y, 100, 30);
    }
    dialog.okButton()->setGeometry(20, 140, 90, 30);
    dialog.cancelButton()->setGeometry(120, 140, 90, 30);
    // The width covers the buttons or the label plus its edit: labels 90 wide give max(240, 240) =
    // 240.
    dialog.resize(std::max(240, 150 + labelWidth), 200);
    // Without a primary screen the dialog keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());

    runInputDialog(dialog);
    // Cancel gives empty work, so no setting is sent.
    if (!dialog.accepted)
        return PrinterWork();
    // Text that is not a number gives 0.
    const int dots = edits[0]->text().toInt(nullptr, 10);
    const int onTime = edits[1]->text().toInt(nullptr, 10);
    const int offTime = edits[2]->text().toInt(nullptr, 10);
    return [=](PrinterHandle* h) {
        // The setting call's result is ignored; the self-test page that follows decides success.
        Compat_Pos_SetPrintHeatPara(h, dots, onTime, offTime);
        finishAction(h, Pos_PrintSelfTestPage(h));
    };
}

void testSetPrintHeatPara(PrinterHandle* h) { runPrepared(prepareSetPrintHeatPara(), h); }

void testEnableBlackMarkMode(PrinterHandle* h) { finishAction(h, Pos_EnableBlackMarkMode(h)); }
void testDisableBlackMarkMode(PrinterHandle* h) { finishAction(h, Pos_DisableBlackMarkMode(h)); }

PrinterWork prepareSetBlackMarkFindLength()
{
    int length = 0;
    // Default 300, range 1 to 500. The length reaches the library in millimetres, while the
    // offsets are converted to dots.
    if (!askInt(QCoreApplication::translate("FunctionTests", "Black mark"),
                QCoreApplication::translate("FunctionTests", "Longest search (mm):"), 300, 1, 500,
                &length))
        return PrinterWork();
    return [length](PrinterHandle* h) {
        finishAction(h, Pos_SetBlackMarkMaxFindLength(h, length));
    };
}

void testSetBlackMarkFindLength(PrinterHandle* h)
{
    runPrepared(prepareSetBlackMarkFindLength(), h);
}

void testFindBlackMark(PrinterHandle* h) { finishAction(h, Pos_FindBlackMark(h)); }

PrinterWork prepareSetBlackMarkPaperPrintPosition()
{
    return askBlackMarkOffset(QCoreApplication::translate("FunctionTests", "Print position (mm):"),
                              Pos_SetBlackMarkPaperPrintPosition);
}

void testSetBlackMarkPaperPrintPosition(PrinterHandle* h)
{
    runPrepared(prepareSetBlackMarkPaperPrintPosition(), h);
}

PrinterWork prepareSetBlackMarkPaperCutPosition()
{
    return askBlackMarkOffset(QCoreApplication::translate("FunctionTests", "Cut position (mm):"),
                              Pos_SetBlackMarkPaperCutPosition);
}

void testSetBlackMarkPaperCutPosition(PrinterHandle* h)
{
    runPrepared(prepareSetBlackMarkPaperCutPosition(), h);
}

void testPrintOnBlackMark(PrinterHandle* h)
{
    // Prints a 30-digit line; only this call's result decides success.
    finishAction(h, Pos_PrintText(h, "123456789012345678901234567890\r\n"));
}

void testFullCutBlackMarkPaper(PrinterHandle* h) { finishAction(h, Pos_FullCutBlackMarkPaper(h)); }
void testHalfCutBlackMarkPaper(PrinterHandle* h) { finishAction(h, Pos_HalfCutBlackMarkPaper(h)); }
void testEnableLabelMode(PrinterHandle* h) { finishAction(h, Label_EnableLabelMode(h)); }
void testDisableLabelMode(PrinterHandle* h) { finishAction(h, Label_DisableLabelMode(h)); }
void testCalibrateLabel(PrinterHandle* h) { finishAction(h, Label_CalibrateLabel(h)); }
void testFeedLabel(PrinterHandle* h) { finishAction(h, Label_FeedLabel(h)); }

PrinterWork prepareBinFile()
{
    const QString path = askOpenFileName(
        QCoreApplication::translate("FunctionTests", "Open File"),
        QCoreApplication::translate("FunctionTests", "Bin files (*.bin);;All Files (*.*)"));
    // An empty path is taken as cancel.
    if (path.isEmpty())
        return PrinterWork();
    // Read on the job thread: a big file must not hold up the window either.
    return [path](PrinterHandle* h) {
        // An unreadable file gives an empty array, which is still written and compared with its
        // size of 0.
        const QByteArray bytes = readFileBytes(path);
        finishAction(h, writeInSlices(h, bytes.constData(), bytes.size(), kFileTimeoutMs) ==
                            bytes.size());
    };
}

void testBinFile(PrinterHandle* h) { runPrepared(prepareBinFile(), h); }

PrinterWork prepareTxtFile()
{
    const QString path = askOpenFileName(
        QCoreApplication::translate("FunctionTests", "Open File"),
        QCoreApplication::translate("FunctionTests", "Text files (*.txt);;All Files (*.*)"));
    if (path.isEmpty())
        return PrinterWork();
    return [path](PrinterHandle* h) {
        const QString text = readFileText(path);
        // The mode and encoding results are ignored; only the final beep decides success.
        Pos_SetMultiByteMode(h);
        Pos_SetMultiByteEncoding(h, kUtf8MultiByteEncoding);
        // utf16() points into text, which outlives the call.
        Pos_PrintTextUTF8(h, reinterpret_cast<const char16_t*>(text.utf16()));
        Pos_FeedLines(h, 3);
        finishAction(h, Compat_Pos_Beep(h, 3, 300));
    };
}

// Asks and prints at once on the calling thread, unlike the split that prepareFunctionTest makes.
void testTxtFile(PrinterHandle* h) { runPrepared(prepareTxtFile(), h); }
