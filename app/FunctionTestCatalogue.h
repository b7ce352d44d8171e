// The single printer functions of the Normal page, grouped; the window lists the group names
// and, for the chosen group, its item names.
#ifndef FUNCTIONTESTCATALOGUE_H
#define FUNCTIONTESTCATALOGUE_H

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "vkprinter.h"

// Runs one printer function on the window's open port (null when none is open).
using FunctionTest = void (*)(PrinterHandle* handle);

struct FunctionTestGroup {
    QString name;                       // translated
    QStringList itemNames;              // translated, in listing order
    QMap<QString, FunctionTest> tests;  // by translated item name
};

// Builds the groups in listing order; names pass through the translator (context "QObject").
QList<FunctionTestGroup> buildFunctionTestGroups();

// The test named itemName in the group at groupRow; null when either is unknown.
FunctionTest findFunctionTest(const QList<FunctionTestGroup>& groups, int groupRow,
                              const QString& itemName);

#endif
