#include <QApplication>
#include <QTranslator>

#include "BuiltInResources.h"
#include "Widget.h"

int main(int argc, char* argv[])
{
    // Declaration order gives the destruction order: window, translator, application.
    QApplication app(argc, argv);
    QTranslator translator;
    installBuiltInResources(translator);  // failures leave English texts and system fonts
    Widget widget;
    widget.show();
    return app.exec();
}
