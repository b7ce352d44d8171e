/*
 * Builds the grouped list of printer functions that the window shows from one static table, and
 * looks up tests in it by group row and item name. Each table row names a group, an item, a test
 * and an optional preparer. buildFunctionTestGroups folds the rows into groups in order of first
 * appearance and translates the names on the way, so the lookups must be given the same translated
 * names the list shows. prepareFunctionTest turns a chosen item into printer work, running the
 * row's preparer first where it has one.
 */
#include "FunctionTestCatalogue.h"

#include <QObject>

#include <algorithm>

#include "FunctionTests.h"
#include "SampleTickets.h"

namespace {

// One entry of the listing. Rows of one group need not be adjacent, since groups are found by
// name, but each group keeps the position where it first appears.
struct Row {
    const char* group;
    const char* item;
    const char* suffix;  // appended after translation
    // For a row with a preparer this function asks through that same preparer itself, so the
    // catalogue calls it directly only for rows without one.
    FunctionTest test;
    FunctionTestPreparer prepare;  // null: nothing to ask
};

// Marked for lupdate in context "QObject"; QObject::tr translates them below.
const Row kRows[] = {
    {QT_TRANSLATE_NOOP("QObject", "Basic"), QT_TRANSLATE_NOOP("QObject", "Self-test page"), "",
     testPrintSelfTestPage, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Basic"), QT_TRANSLATE_NOOP("QObject", "Reset printer"), "",
     testResetPrinter, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Basic"), QT_TRANSLATE_NOOP("QObject", "Character set page"), "",
     testFontCheck, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Query"), QT_TRANSLATE_NOOP("QObject", "Printer buffer"), "",
     testQueryPrinterBufferEmpty, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Query"), QT_TRANSLATE_NOOP("QObject", "Printer status"), "",
     testQueryPrinterStatus, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Query"), QT_TRANSLATE_NOOP("QObject", "Print result"), "",
     testQueryPrintResult, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"), QT_TRANSLATE_NOOP("QObject", "Cash drawer "), "1",
     testKickOutDrawer1, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"), QT_TRANSLATE_NOOP("QObject", "Cash drawer "), "2",
     testKickOutDrawer2, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"), QT_TRANSLATE_NOOP("QObject", "Beep"), "", testBeep,
     nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"), QT_TRANSLATE_NOOP("QObject", "Feed and half cut"),
     "", testFeedAndHalfCutPaper, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"), QT_TRANSLATE_NOOP("QObject", "Full cut"), "",
     testFullCutPaper, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"), QT_TRANSLATE_NOOP("QObject", "Half cut"), "",
     testHalfCutPaper, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"), QT_TRANSLATE_NOOP("QObject", "Print speed"), "",
     testSetPrintSpeed, prepareSetPrintSpeed},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"), QT_TRANSLATE_NOOP("QObject", "Print density"), "",
     testSetPrintDensity, prepareSetPrintDensity},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"), QT_TRANSLATE_NOOP("QObject", "Heating"), "",
     testSetPrintHeatPara, prepareSetPrintHeatPara},
    {QT_TRANSLATE_NOOP("QObject", "Black mark"), QT_TRANSLATE_NOOP("QObject", "Black mark mode on"),
     "", testEnableBlackMarkMode, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Black mark"),
     QT_TRANSLATE_NOOP("QObject", "Black mark mode off"), "", testDisableBlackMarkMode, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Black mark"), QT_TRANSLATE_NOOP("QObject", "Longest search"), "",
     testSetBlackMarkFindLength, prepareSetBlackMarkFindLength},
    {QT_TRANSLATE_NOOP("QObject", "Black mark"), QT_TRANSLATE_NOOP("QObject", "Find black mark"),
     "", testFindBlackMark, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Black mark"), QT_TRANSLATE_NOOP("QObject", "Print position"), "",
     testSetBlackMarkPaperPrintPosition, prepareSetBlackMarkPaperPrintPosition},
    {QT_TRANSLATE_NOOP("QObject", "Black mark"), QT_TRANSLATE_NOOP("QObject", "Cut position"), "",
     testSetBlackMarkPaperCutPosition, prepareSetBlackMarkPaperCutPosition},
    {QT_TRANSLATE_NOOP("QObject", "Black mark"),
     QT_TRANSLATE_NOOP("QObject", "Print on black mark"), "", testPrintOnBlackMark, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Black mark"),
     QT_TRANSLATE_NOOP("QObject", "Full cut at black mark"), "", testFullCutBlackMarkPaper,
     nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Black mark"),
     QT_TRANSLATE_NOOP("QObject", "Half cut at black mark"), "", testHalfCutBlackMarkPaper,
     nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Label mode"), QT_TRANSLATE_NOOP("QObject", "Label mode on"), "",
     testEnableLabelMode, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Label mode"), QT_TRANSLATE_NOOP("QObject", "Label mode off"), "",
     testDisableLabelMode, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Label mode"), QT_TRANSLATE_NOOP("QObject", "Calibrate label"),
     "", testCalibrateLabel, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Label mode"), QT_TRANSLATE_NOOP("QObject", "Feed label"), "",
     testFeedLabel, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Sample tickets"),
     QT_TRANSLATE_NOOP("QObject", "Standard mode, 58 mm ticket"), "",
     printStandardMode58mmSampleTicket1, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Sample tickets"),
     QT_TRANSLATE_NOOP("QObject", "Standard mode, 80 mm ticket"), "",
     printStandardMode80mmSampleTicket1, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Sample tickets"),
     QT_TRANSLATE_NOOP("QObject", "Page mode, 58 mm ticket"), "", printPageMode58mmSampleTicket1,
     nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Sample tickets"),
     QT_TRANSLATE_NOOP("QObject", "Page mode, 80 mm ticket"), "", printPageMode80mmSampleTicket1,
     nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Sample tickets"),
     QT_TRANSLATE_NOOP("QObject", "Label mode, 55 × 30 mm label"), "",
     printLabelMode55mmx30mmSampleTicket1, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Sample tickets"),
     QT_TRANSLATE_NOOP("QObject", "Label mode, 76 × 50 mm label"), "",
     printLabelMode76mmx50mmSampleTicket1, nullptr},
    {QT_TRANSLATE_NOOP("QObject", "Print file"), QT_TRANSLATE_NOOP("QObject", "Bin File"), "",
     testBinFile, prepareBinFile},
    {QT_TRANSLATE_NOOP("QObject", "Print file"), QT_TRANSLATE_NOOP("QObject", "Txt File"), "",
     testTxtFile, prepareTxtFile},
};

}  // namespace

QList<FunctionTestGroup> buildFunctionTestGroups()
{
    QList<FunctionTestGroup> groups;
    for (const Row& row : kRows) {
        // Groups are matched by their translated name, so two source group names that translate
        // alike merge into one group.
        const QString groupName = QObject::tr(row.group);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const FunctionTestGroup& g) { return g.name == groupName; });
        // append may reallocate the list, so the iterator is taken afresh from the new end instead
        // of reusing the old one.
        if (group == groups.end()) {
            groups.append(FunctionTestGroup{groupName, {}, {}});
            group = groups.end() - 1;
        }
        // The suffix is joined after tr, so one source text, "Cash drawer ", yields the two items
        // "Cash drawer 1" and "Cash drawer 2".
        const QString itemName = QObject::tr(row.item) + QLatin1String(row.suffix);
        group->itemNames.append(itemName);
        // A repeated item name within a group would be listed twice in itemNames, but the map
        // would keep only the last test.
        group->tests.insert(itemName, row.test);
        // Only rows with a preparer get an entry here; a missing entry is what tells
        // prepareFunctionTest to wrap the plain test.
        if (row.prepare)
            group->preparers.insert(itemName, row.prepare);
    }
    return groups;
}

FunctionTest findFunctionTest(const QList<FunctionTestGroup>& groups, int groupRow,
                              const QString& itemName)
{
    // Any row outside 0 to size−1 gives null, and so does a name the group lacks, through value's
    // default.
    if (groupRow < 0 || groupRow >= groups.size())
        return nullptr;
    return groups.at(groupRow).tests.value(itemName, nullptr);
}

// The preparer is checked first. A test that has one also has a plain entry, and that plain
// function asks on whatever thread runs it, so wrapping it would move the asking onto the job
// thread.
PrinterWork prepareFunctionTest(const QList<FunctionTestGroup>& groups, int groupRow,
                                const QString& itemName)
{
    if (groupRow < 0 || groupRow >= groups.size())
        return PrinterWork();
    const FunctionTestGroup& group = groups.at(groupRow);
    // The preparer runs here, on the caller's thread. The empty work it returns on cancel is
    // passed on unchanged.
    if (FunctionTestPreparer prepare = group.preparers.value(itemName, nullptr))
        return prepare();
    // A plain test becomes work by wrapping the function pointer; the job thread later passes the
    // handle through to it.
    if (FunctionTest test = group.tests.value(itemName, nullptr))
        return PrinterWork(test);
    // An unknown item gives empty work, which callers can test as false.
    return PrinterWork();
}
