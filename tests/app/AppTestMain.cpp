// Creates the QApplication the window tests need, with PrinterTest's own translation and font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTranslator>

#include "AppTestEnvironment.h"

namespace {
BuiltInResourcesResult resources;
QTranslator* translatorInUse = nullptr;
}

const BuiltInResourcesResult& installedResources() { return resources; }
QTranslator& installedTranslator() { return *translatorInUse; }

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs without ctest's environment; never depend on a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTranslator translator;
    // The tests were written against the Chinese window; the language tests switch as needed.
    translatorInUse = &translator;
    resources = installBuiltInResources(translator, QLocale(QLocale::Chinese, QLocale::China));
    return RUN_ALL_TESTS();
}
