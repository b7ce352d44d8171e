// How the status line names a port: what is being opened ("192.168.1.50:9100") and, once
// open, the port with its settings ("TCP 127.0.0.1:9100", "/dev/ttyUSB0 115200 8N1 XON/XOFF").
#ifndef PORTDESCRIPTION_H
#define PORTDESCRIPTION_H

#include <QString>

#include "VKIOPortConfiguration.h"

// The address, device, queue or file the record names, as the open call will see it.
QString portTarget(const VKIOPortConfiguration& port);

// The open port and its settings.
QString portDescription(const VKIOPortConfiguration& port);

#endif
