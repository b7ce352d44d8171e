#include "BuiltInResources.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QTranslator>

// The resource bundle lives in a static library; naming its initialiser here makes the linker
// keep it. Q_INIT_RESOURCE must be used outside any namespace.
static void initBuiltInResourceBundle()
{
    Q_INIT_RESOURCE(printertest);
}

BuiltInResourcesResult installBuiltInResources(QTranslator& translator)
{
    initBuiltInResourceBundle();
    BuiltInResourcesResult result;
    result.catalogueLoaded = translator.load(QStringLiteral(":/translations/zh_CN.qm"));
    QCoreApplication::installTranslator(&translator);
    result.fontId = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/songti.ttf"));
    return result;
}
