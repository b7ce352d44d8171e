// Reads the port the operator chose on the port panel into a VKIOPortConfiguration.
#ifndef PORTCHOICE_H
#define PORTCHOICE_H

#include <QString>

#include "VKIOPortConfiguration.h"

namespace Ui {
class Widget;
}

// The first checked row in the order serial, USB, parallel, file, TCP, printer queue, BT2,
// listening BT2, BT4, USB VID/PID gives the kind; only that kind's fields are filled. With no
// row checked, or a text the record cannot hold, portType stays 0 and nothing will be opened.
VKIOPortConfiguration readPortChoice(const Ui::Widget& ui);

// The TCP port text as a base-10 number, 0 when it is not one.
int tcpPortFromText(const QString& text);

#endif
