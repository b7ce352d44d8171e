// The single printer functions of the Normal page. Each takes the window's printer (null when
// no port is open); they report and ask through the dialog presenter in scope (presentMessage
// and the ask functions of DialogPresenter.h).
#ifndef FUNCTIONTESTS_H
#define FUNCTIONTESTS_H

#include <QByteArray>
#include <QString>

#include <functional>

#include "vkprinter.h"

// The printer side of a test, run on the job thread after the GUI side has asked its values.
using PrinterWork = std::function<void(PrinterHandle* handle)>;

// Shows "Write failed" when the deciding call returned 0, then flushes either way.
void finishAction(PrinterHandle* handle, int decidingResult);

// The character-set page: 741 bytes sent in one write.
QByteArray fontCheckBlock();

// Result texts of the three queries: English in every language, as the boxes show them.
QString printerStatusText(int status);
QString bufferEmptyText(int result);
QString printResultText(int result);
// Such a text translated line by line, as the box's detail; empty in an English window (or
// when a line has no translation).
QString resultTextTranslation(const QString& text);

void testPrintSelfTestPage(PrinterHandle* handle);
void testResetPrinter(PrinterHandle* handle);
void testFontCheck(PrinterHandle* handle);
void testQueryPrinterBufferEmpty(PrinterHandle* handle);
void testQueryPrinterStatus(PrinterHandle* handle);
void testQueryPrintResult(PrinterHandle* handle);
void testKickOutDrawer1(PrinterHandle* handle);
void testKickOutDrawer2(PrinterHandle* handle);
void testBeep(PrinterHandle* handle);
void testFeedAndHalfCutPaper(PrinterHandle* handle);
void testFullCutPaper(PrinterHandle* handle);
void testHalfCutPaper(PrinterHandle* handle);
void testSetPrintSpeed(PrinterHandle* handle);
void testSetPrintDensity(PrinterHandle* handle);
void testSetPrintHeatPara(PrinterHandle* handle);
void testEnableBlackMarkMode(PrinterHandle* handle);
void testDisableBlackMarkMode(PrinterHandle* handle);
void testSetBlackMarkFindLength(PrinterHandle* handle);
void testFindBlackMark(PrinterHandle* handle);
void testSetBlackMarkPaperPrintPosition(PrinterHandle* handle);
void testSetBlackMarkPaperCutPosition(PrinterHandle* handle);
void testPrintOnBlackMark(PrinterHandle* handle);
void testFullCutBlackMarkPaper(PrinterHandle* handle);
void testHalfCutBlackMarkPaper(PrinterHandle* handle);
void testEnableLabelMode(PrinterHandle* handle);
void testDisableLabelMode(PrinterHandle* handle);
void testCalibrateLabel(PrinterHandle* handle);
void testFeedLabel(PrinterHandle* handle);
void testBinFile(PrinterHandle* handle);
void testTxtFile(PrinterHandle* handle);

// The tests that ask first: each asks on the GUI thread and returns the printer work, or an
// empty work when the operator cancelled. testX(handle) is prepareX() run at once.
PrinterWork prepareSetPrintSpeed();
PrinterWork prepareSetPrintDensity();
PrinterWork prepareSetPrintHeatPara();
PrinterWork prepareSetBlackMarkFindLength();
PrinterWork prepareSetBlackMarkPaperPrintPosition();
PrinterWork prepareSetBlackMarkPaperCutPosition();
PrinterWork prepareBinFile();
PrinterWork prepareTxtFile();

#endif
