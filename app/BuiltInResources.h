// The catalogue, font and pictures compiled into the program, and their installation at start.
#ifndef BUILTINRESOURCES_H
#define BUILTINRESOURCES_H

#include <QLocale>

class QTranslator;

struct BuiltInResourcesResult {
    bool catalogueLoaded = false;    // false also when the locale wants the English texts
    bool qtCatalogueLoaded = false;  // Qt's own texts in Chinese, for a Chinese locale
    int fontId = -1;  // QFontDatabase id, -1 when the font could not be registered
};

// For a Chinese locale, loads ":/translations/zh_CN.qm" into the translator and installs it on
// the application even when the load failed (the texts then stay English); any other locale
// keeps the English source texts. A Chinese locale also gets Qt's own texts (dialog buttons,
// file dialogs) from ":/translations/qtbase_zh_CN.qm". Registers ":/fonts/songti.ttf" as an application font
// without making it the default. Needs a QApplication; the translator must outlive its use
// by the application.
BuiltInResourcesResult installBuiltInResources(QTranslator& translator,
                                               const QLocale& locale = QLocale());

// Whether the window speaks Chinese in this locale.
bool wantsChineseCatalogue(const QLocale& locale);

#endif
