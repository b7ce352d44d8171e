#include <QApplication>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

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
    const int code = app.exec();
    if (widget.isClosingPort()) {
        // The window waited its time for a port the printer or print server holds up; the
        // system closes what is left of it. Destroying the window would wait for it again.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
