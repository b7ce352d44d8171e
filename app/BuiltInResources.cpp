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

bool wantsChineseCatalogue(const QLocale& locale)
{
    return locale.language() == QLocale::Chinese;
}

BuiltInResourcesResult installBuiltInResources(QTranslator& translator, const QLocale& locale)
{
    initBuiltInResourceBundle();
    BuiltInResourcesResult result;
    if (wantsChineseCatalogue(locale)) {
        result.catalogueLoaded = translator.load(QStringLiteral(":/translations/zh_CN.qm"));
        QCoreApplication::installTranslator(&translator);
    }
    result.fontId = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/songti.ttf"));
    return result;
}
