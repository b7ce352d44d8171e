// The catalogue, font and pictures compiled into the program, and their installation at start.
#ifndef BUILTINRESOURCES_H
#define BUILTINRESOURCES_H

class QTranslator;

struct BuiltInResourcesResult {
    bool catalogueLoaded = false;
    int fontId = -1;  // QFontDatabase id, -1 when the font could not be registered
};

// Loads ":/translations/zh_CN.qm" into the translator and installs it on the application even
// when the load failed (the texts then stay English), and registers ":/fonts/songti.ttf" as an
// application font without making it the default. Needs a QApplication; the translator must
// outlive its use by the application.
BuiltInResourcesResult installBuiltInResources(QTranslator& translator);

#endif
