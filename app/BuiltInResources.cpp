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
        // Qt's own texts (dialog buttons, file dialogs) follow, so no dialog mixes languages.
        // The application owns this one and removes it when it ends.
        auto* qtTexts = new QTranslator(QCoreApplication::instance());
        result.qtCatalogueLoaded = qtTexts->load(QStringLiteral(":/translations/qtbase_zh_CN.qm"));
        QCoreApplication::installTranslator(qtTexts);
    }
    result.fontId = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/songti.ttf"));
    return result;
}
