#include "FunctionTestCatalogue.h"

#include <QObject>

#include <algorithm>

#include "FunctionTests.h"
#include "SampleTickets.h"

namespace {

struct Row {
    const char* group;
    const char* item;
    const char* suffix;  // appended after translation
    FunctionTest test;
};

// Marked for lupdate in context "QObject"; QObject::tr translates them below.
const Row kRows[] = {
    {QT_TRANSLATE_NOOP("QObject", "Basic"),
     QT_TRANSLATE_NOOP("QObject", "PrintSelfTestPage"), "", testPrintSelfTestPage},
    {QT_TRANSLATE_NOOP("QObject", "Basic"),
     QT_TRANSLATE_NOOP("QObject", "ResetPrinter"), "", testResetPrinter},
    {QT_TRANSLATE_NOOP("QObject", "Basic"),
     QT_TRANSLATE_NOOP("QObject", "FontCheck"), "", testFontCheck},
    {QT_TRANSLATE_NOOP("QObject", "Query"),
     QT_TRANSLATE_NOOP("QObject", "QueryPrinterBufferEmpty"), "", testQueryPrinterBufferEmpty},
    {QT_TRANSLATE_NOOP("QObject", "Query"),
     QT_TRANSLATE_NOOP("QObject", "QueryPrinterStatus"), "", testQueryPrinterStatus},
    {QT_TRANSLATE_NOOP("QObject", "Query"),
     QT_TRANSLATE_NOOP("QObject", "QueryPrintResult"), "", testQueryPrintResult},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"),
     QT_TRANSLATE_NOOP("QObject", "KickOutDrawer"), "1", testKickOutDrawer1},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"),
     QT_TRANSLATE_NOOP("QObject", "KickOutDrawer"), "2", testKickOutDrawer2},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"),
     QT_TRANSLATE_NOOP("QObject", "Beep"), "", testBeep},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"),
     QT_TRANSLATE_NOOP("QObject", "FeedAndHalfCutPaper"), "", testFeedAndHalfCutPaper},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"),
     QT_TRANSLATE_NOOP("QObject", "FullCutPaper"), "", testFullCutPaper},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"),
     QT_TRANSLATE_NOOP("QObject", "HalfCutPaper"), "", testHalfCutPaper},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"),
     QT_TRANSLATE_NOOP("QObject", "SetPrintSpeed"), "", testSetPrintSpeed},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"),
     QT_TRANSLATE_NOOP("QObject", "SetPrintDensity"), "", testSetPrintDensity},
    {QT_TRANSLATE_NOOP("QObject", "Hardware"),
     QT_TRANSLATE_NOOP("QObject", "SetPrintHeatPara"), "", testSetPrintHeatPara},
    {QT_TRANSLATE_NOOP("QObject", "BlackMark"),
     QT_TRANSLATE_NOOP("QObject", "EnableBlackMarkMode"), "", testEnableBlackMarkMode},
    {QT_TRANSLATE_NOOP("QObject", "BlackMark"),
     QT_TRANSLATE_NOOP("QObject", "DisableBlackMarkMode"), "", testDisableBlackMarkMode},
    {QT_TRANSLATE_NOOP("QObject", "BlackMark"),
     QT_TRANSLATE_NOOP("QObject", "SetBlackMarkFindLength"), "", testSetBlackMarkFindLength},
    {QT_TRANSLATE_NOOP("QObject", "BlackMark"),
     QT_TRANSLATE_NOOP("QObject", "FindBlackMark"), "", testFindBlackMark},
    {QT_TRANSLATE_NOOP("QObject", "BlackMark"),
     QT_TRANSLATE_NOOP("QObject", "SetBlackMarkPaperPrintPosition"), "",
     testSetBlackMarkPaperPrintPosition},
    {QT_TRANSLATE_NOOP("QObject", "BlackMark"),
     QT_TRANSLATE_NOOP("QObject", "SetBlackMarkPaperCutPosition"), "",
     testSetBlackMarkPaperCutPosition},
    {QT_TRANSLATE_NOOP("QObject", "BlackMark"),
     QT_TRANSLATE_NOOP("QObject", "PrintOnBlackMark"), "", testPrintOnBlackMark},
    {QT_TRANSLATE_NOOP("QObject", "BlackMark"),
     QT_TRANSLATE_NOOP("QObject", "FullCutBlackMarkPaper"), "", testFullCutBlackMarkPaper},
    {QT_TRANSLATE_NOOP("QObject", "BlackMark"),
     QT_TRANSLATE_NOOP("QObject", "HalfCutBlackMarkPaper"), "", testHalfCutBlackMarkPaper},
    {QT_TRANSLATE_NOOP("QObject", "LabelMode"),
     QT_TRANSLATE_NOOP("QObject", "EnableLabelMode"), "", testEnableLabelMode},
    {QT_TRANSLATE_NOOP("QObject", "LabelMode"),
     QT_TRANSLATE_NOOP("QObject", "DisableLabelMode"), "", testDisableLabelMode},
    {QT_TRANSLATE_NOOP("QObject", "LabelMode"),
     QT_TRANSLATE_NOOP("QObject", "CalibrateLabel"), "", testCalibrateLabel},
    {QT_TRANSLATE_NOOP("QObject", "LabelMode"),
     QT_TRANSLATE_NOOP("QObject", "FeedLabel"), "", testFeedLabel},
    {QT_TRANSLATE_NOOP("QObject", "PrintTicket"),
     QT_TRANSLATE_NOOP("QObject", "StandardMode_58mmSampleTicket1"), "",
     printStandardMode58mmSampleTicket1},
    {QT_TRANSLATE_NOOP("QObject", "PrintTicket"),
     QT_TRANSLATE_NOOP("QObject", "StandardMode_80mmSampleTicket1"), "",
     printStandardMode80mmSampleTicket1},
    {QT_TRANSLATE_NOOP("QObject", "PrintTicket"),
     QT_TRANSLATE_NOOP("QObject", "PageMode_58mmSampleTicket1"), "",
     printPageMode58mmSampleTicket1},
    {QT_TRANSLATE_NOOP("QObject", "PrintTicket"),
     QT_TRANSLATE_NOOP("QObject", "PageMode_80mmSampleTicket1"), "",
     printPageMode80mmSampleTicket1},
    {QT_TRANSLATE_NOOP("QObject", "PrintTicket"),
     QT_TRANSLATE_NOOP("QObject", "LabelMode_55mmx30mmSampleTicket1"), "",
     printLabelMode55mmx30mmSampleTicket1},
    {QT_TRANSLATE_NOOP("QObject", "PrintTicket"),
     QT_TRANSLATE_NOOP("QObject", "LabelMode_76mmx50mmSampleTicket1"), "",
     printLabelMode76mmx50mmSampleTicket1},
    {QT_TRANSLATE_NOOP("QObject", "PrintFile"),
     QT_TRANSLATE_NOOP("QObject", "Bin File"), "", testBinFile},
    {QT_TRANSLATE_NOOP("QObject", "PrintFile"),
     QT_TRANSLATE_NOOP("QObject", "Txt File"), "", testTxtFile},
};

}  // namespace

QList<FunctionTestGroup> buildFunctionTestGroups()
{
    QList<FunctionTestGroup> groups;
    for (const Row& row : kRows) {
        const QString groupName = QObject::tr(row.group);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const FunctionTestGroup& g) { return g.name == groupName; });
        if (group == groups.end()) {
            groups.append(FunctionTestGroup{groupName, {}, {}});
            group = groups.end() - 1;
        }
        const QString itemName = QObject::tr(row.item) + QLatin1String(row.suffix);
        group->itemNames.append(itemName);
        group->tests.insert(itemName, row.test);
    }
    return groups;
}

FunctionTest findFunctionTest(const QList<FunctionTestGroup>& groups, int groupRow,
                              const QString& itemName)
{
    if (groupRow < 0 || groupRow >= groups.size())
        return nullptr;
    return groups.at(groupRow).tests.value(itemName, nullptr);
}
