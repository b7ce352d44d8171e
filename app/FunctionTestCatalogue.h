// The single printer functions of the Normal page, grouped; the window lists the group names
// and, for the chosen group, its item names.
#ifndef FUNCTIONTESTCATALOGUE_H
#define FUNCTIONTESTCATALOGUE_H

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "FunctionTests.h"
#include "vkprinter.h"

// Runs one printer function on the window's open port (null when none is open).
using FunctionTest = void (*)(PrinterHandle* handle);
// Asks the test's values on the GUI thread; returns its printer work, empty when cancelled.
using FunctionTestPreparer = PrinterWork (*)();

struct FunctionTestGroup {
    QString name;                       // translated
    QStringList itemNames;              // translated, in listing order
    QMap<QString, FunctionTest> tests;  // by translated item name
    QMap<QString, FunctionTestPreparer> preparers;  // the tests that ask first
};

// Builds the groups in listing order; names pass through the translator (context "QObject").
QList<FunctionTestGroup> buildFunctionTestGroups();

// The test named itemName in the group at groupRow; null when either is unknown.
FunctionTest findFunctionTest(const QList<FunctionTestGroup>& groups, int groupRow,
                              const QString& itemName);

// What clicking the item does to the printer: asks first where the test asks (GUI thread), and
// returns the work for the job thread; empty when unknown or cancelled.
PrinterWork prepareFunctionTest(const QList<FunctionTestGroup>& groups, int groupRow,
                                const QString& itemName);

#endif
