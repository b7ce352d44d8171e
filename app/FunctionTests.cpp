#include "FunctionTests.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>

#include "DialogSeams.h"
#include "FileDialogPresenter.h"
#include "MessageBoxPresenter.h"
#include "RQInputDialog.h"

namespace {

constexpr int kQueryTimeoutMs = 3000;
constexpr int kFontCheckTimeoutMs = 10000;
constexpr int kFileTimeoutMs = 60000;
constexpr int kDotsPerMm = 8;
constexpr int kUtf8MultiByteEncoding = 1;

void showQueryResult(const char* itemName, const QString& text)
{
    // The title is the untranslated item name.
    MessageBoxPresenter::show(QMessageBox::Information, QString::fromLatin1(itemName), text);
}

void appendRange(QByteArray& block, int first, int last)
{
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
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The locale's encoding unless the file starts with a byte-order mark.
    QTextStream stream(&file);
    return stream.readAll();
}

void askBlackMarkOffset(PrinterHandle* handle, const QString& label,
                        int (*call)(PrinterHandle*, int))
{
    int millimetres = 0;
    if (!askInt(QStringLiteral("BlackMark"), label, 0, -100, 100, &millimetres))
        return;
    finishAction(handle, call(handle, millimetres * kDotsPerMm));
}

}  // namespace

void finishAction(PrinterHandle* handle, int decidingResult)
{
    if (!decidingResult)
        MessageBoxPresenter::showWriteFailed();
    Port_Flush(handle);
}

QByteArray fontCheckBlock()
{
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
    for (int first = 0xb0; first <= 0xfe; ++first)
        block.append(static_cast<char>(first)).append('\xa1');
    block.append("\x1b\x4a\x60\x0d\x0a\x0d\x0a\x0d\x0a\x1b\x69\x1b\x40", 13);  // feed, cut, init
    return block;
}

QString printerStatusText(int status)
{
    if (status == -1)
        return QStringLiteral("Query Failed\r\n");
    const auto bytes = static_cast<unsigned>(status);
    const unsigned s1 = bytes & 0xff, s2 = (bytes >> 8) & 0xff, s3 = (bytes >> 16) & 0xff,
                   s4 = (bytes >> 24) & 0xff;
    QString text = QString::asprintf("Query Success %02X %02X %02X %02X\r\n", s1, s2, s3, s4);
    struct Line {
        bool holds;
        const char* text;
    };
    const Line lines[] = {
        {!(s1 & 0x04), "Drawer opened\r\n"},
        {(s1 & 0x08) != 0, "Printer offline\r\n"},
        {(s2 & 0x04) != 0, "Cover up\r\n"},
        {(s2 & 0x08) != 0, "Feed key pressed\r\n"},
        {(s2 & 0x20) != 0, "No paper\r\n"},
        {(s2 & 0x40) != 0, "Error occured\r\n"},
        {(s3 & 0x08) != 0, "Cutter error\r\n"},
        {(s3 & 0x20) != 0, "Unrecoverable error\r\n"},
        {(s3 & 0x40) != 0, "Degree or voltage overrange\r\n"},
        {(s4 & 0x0c) == 0x0c, "Paper near end\r\n"},
        {!(s4 & 0x04), "Paper not takeout\r\n"},
    };
    for (const Line& line : lines)
        if (line.holds)
            text += QLatin1String(line.text);
    return text;
}

QString bufferEmptyText(int result)
{
    switch (result) {
    case 0: return QStringLiteral("Empty");
    case -1: return QStringLiteral("Port closed");
    case -2: return QStringLiteral("Write failed");
    case -3: return QStringLiteral("Read failed");
    default: return QStringLiteral("Not empty");
    }
}

QString printResultText(int result)
{
    switch (result) {
    case 0: return QStringLiteral("Print success");
    case -1: return QStringLiteral("Port closed");
    case -2: return QStringLiteral("Write failed");
    case -3: return QStringLiteral("Read failed");
    case -102: return QStringLiteral("Printer offline");
    case -103: return QStringLiteral("No paper");
    default: return QStringLiteral("Print failed");
    }
}

void testPrintSelfTestPage(PrinterHandle* h) { finishAction(h, Pos_PrintSelfTestPage(h)); }
void testResetPrinter(PrinterHandle* h) { finishAction(h, Pos_ResetPrinter(h)); }

void testFontCheck(PrinterHandle* h)
{
    const QByteArray block = fontCheckBlock();
    finishAction(h, Port_Write(h, block.constData(), block.size(), kFontCheckTimeoutMs) ==
                        block.size());
}

void testQueryPrinterBufferEmpty(PrinterHandle* h)
{
    showQueryResult("QueryPrinterBufferEmpty",
                    bufferEmptyText(Pos_QueryPrinterBufferEmpty(h, kQueryTimeoutMs)));
}

void testQueryPrinterStatus(PrinterHandle* h)
{
    showQueryResult("QueryPrinterStatus",
                    printerStatusText(Pos_QueryPrinterStatus(h, kQueryTimeoutMs)));
}

void testQueryPrintResult(PrinterHandle* h)
{
    showQueryResult("QueryPrintResult", printResultText(Pos_QueryPrintResult(h, kQueryTimeoutMs)));
}

void testKickOutDrawer1(PrinterHandle* h) { finishAction(h, Pos_KickOutDrawer(h, 0, 100, 100)); }
void testKickOutDrawer2(PrinterHandle* h) { finishAction(h, Pos_KickOutDrawer(h, 1, 100, 100)); }
void testBeep(PrinterHandle* h) { finishAction(h, Pos_Beep(h, 3, 300)); }
void testFeedAndHalfCutPaper(PrinterHandle* h) { finishAction(h, Pos_FeedAndHalfCutPaper(h)); }
void testFullCutPaper(PrinterHandle* h) { finishAction(h, Pos_FullCutPaper(h)); }
void testHalfCutPaper(PrinterHandle* h) { finishAction(h, Pos_HalfCutPaper(h)); }

void testSetPrintSpeed(PrinterHandle* h)
{
    int speed = 0;
    if (!askInt(QStringLiteral("SetPrintSpeed"), QStringLiteral("Speed(mm/s): "), 20, 1, 300,
                &speed))
        return;
    Pos_SetPrintSpeed(h, speed);  // the self-test page shows whether it took
    finishAction(h, Pos_PrintSelfTestPage(h));
}

void testSetPrintDensity(PrinterHandle* h)
{
    const QStringList items = {QStringLiteral("0.Light"), QStringLiteral("1.Normal"),
                               QStringLiteral("2.Dark")};
    QString chosen;
    if (!askItem(QStringLiteral("SetPrintDensity"), QStringLiteral("Density: "), items, 2,
                 &chosen))
        return;
    // The leading digit of the item is the density.
    Pos_SetPrintDensity(h, chosen.section(QLatin1Char('.'), 0, 0).toInt());
    finishAction(h, Pos_PrintSelfTestPage(h));
}

void testSetPrintHeatPara(PrinterHandle* h)
{
    RQInputDialog dialog;
    dialog.setWindowTitle(QStringLiteral("HeatPara"));
    dialog.resize(240, 200);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());

    struct Field {
        const char* label;
        const char* value;
        const char* name;
        int y;
    };
    const Field fields[] = {
        {"HeatDots: ", "80", "lineEditHeatDots", 20},
        {"HeatOnTime(us): ", "800", "lineEditHeatOnTime", 60},
        {"HeatOffTime(us): ", "20", "lineEditHeatOffTime", 100},
    };
    QLineEdit* edits[3] = {};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromLatin1(fields[i].label), &dialog);
        label->setGeometry(20, fields[i].y, 100, 30);
        edits[i] = new QLineEdit(QString::fromLatin1(fields[i].value), &dialog);
        edits[i]->setObjectName(QString::fromLatin1(fields[i].name));
        edits[i]->setGeometry(120, fields[i].y, 100, 30);
    }
    dialog.okButton()->setGeometry(20, 140, 90, 30);
    dialog.cancelButton()->setGeometry(120, 140, 90, 30);

    ModalRunner::run(dialog);
    if (!dialog.accepted)
        return;
    // Text that is not a number gives 0.
    const int dots = edits[0]->text().toInt(nullptr, 10);
    const int onTime = edits[1]->text().toInt(nullptr, 10);
    const int offTime = edits[2]->text().toInt(nullptr, 10);
    Compat_Pos_SetPrintHeatPara(h, dots, onTime, offTime);
    finishAction(h, Pos_PrintSelfTestPage(h));
}

void testEnableBlackMarkMode(PrinterHandle* h) { finishAction(h, Pos_EnableBlackMarkMode(h)); }
void testDisableBlackMarkMode(PrinterHandle* h) { finishAction(h, Pos_DisableBlackMarkMode(h)); }

void testSetBlackMarkFindLength(PrinterHandle* h)
{
    int length = 0;
    if (!askInt(QStringLiteral("BlackMark"), QStringLiteral("MaxFindLength(mm): "), 300, 1, 500,
                &length))
        return;
    finishAction(h, Pos_SetBlackMarkMaxFindLength(h, length));
}

void testFindBlackMark(PrinterHandle* h) { finishAction(h, Pos_FindBlackMark(h)); }

void testSetBlackMarkPaperPrintPosition(PrinterHandle* h)
{
    askBlackMarkOffset(h, QStringLiteral("Print Position(mm): "),
                       Pos_SetBlackMarkPaperPrintPosition);
}

void testSetBlackMarkPaperCutPosition(PrinterHandle* h)
{
    askBlackMarkOffset(h, QStringLiteral("Print Position(mm): "), Pos_SetBlackMarkPaperCutPosition);
}

void testPrintOnBlackMark(PrinterHandle* h)
{
    finishAction(h, Pos_PrintText(h, "123456789012345678901234567890\r\n"));
}

void testFullCutBlackMarkPaper(PrinterHandle* h) { finishAction(h, Pos_FullCutBlackMarkPaper(h)); }
void testHalfCutBlackMarkPaper(PrinterHandle* h) { finishAction(h, Pos_HalfCutBlackMarkPaper(h)); }
void testEnableLabelMode(PrinterHandle* h) { finishAction(h, Label_EnableLabelMode(h)); }
void testDisableLabelMode(PrinterHandle* h) { finishAction(h, Label_DisableLabelMode(h)); }
void testCalibrateLabel(PrinterHandle* h) { finishAction(h, Label_CalibrateLabel(h)); }
void testFeedLabel(PrinterHandle* h) { finishAction(h, Label_FeedLabel(h)); }

void testBinFile(PrinterHandle* h)
{
    const QString path =
        FileDialogPresenter::openFileName(nullptr, QStringLiteral("Open File"), QString(),
                                          QStringLiteral("Bin files (*.bin);;All Files (*.*)"));
    if (path.isEmpty())
        return;
    const QByteArray bytes = readFileBytes(path);
    finishAction(h, Port_Write(h, bytes.constData(), bytes.size(), kFileTimeoutMs) == bytes.size());
}

void testTxtFile(PrinterHandle* h)
{
    const QString path =
        FileDialogPresenter::openFileName(nullptr, QStringLiteral("Open File"), QString(),
                                          QStringLiteral("Text files (*.txt);;All Files (*.*)"));
    if (path.isEmpty())
        return;
    const QString text = readFileText(path);
    Pos_SetMultiByteMode(h);
    Pos_SetMultiByteEncoding(h, kUtf8MultiByteEncoding);
    Pos_PrintTextUTF8(h, reinterpret_cast<const char16_t*>(text.utf16()));
    Pos_FeedLines(h, 3);
    finishAction(h, Compat_Pos_Beep(h, 3, 300));
}
