// What the window tests' main() set up before any test ran: the application and the built-in
// translation and font, installed exactly as PrinterTest installs them.
#ifndef VK_TESTS_APPTESTENVIRONMENT_H
#define VK_TESTS_APPTESTENVIRONMENT_H

#include "BuiltInResources.h"

class QTranslator;

const BuiltInResourcesResult& installedResources();
// The translator main() installed with the Chinese catalogue.
QTranslator& installedTranslator();

#endif
