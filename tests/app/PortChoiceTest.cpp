// The texts of the port record: what fits a 300-byte field and what is refused, and the TCP
// port text read as a number.
#include <gtest/gtest.h>

#include <QTextCodec>

#include <cstring>

#include "PortChoice.h"
#include "VKIOPortConfiguration.h"

TEST(PortConfiguration, TextsFitTheirFieldOrAreRefused) {
    const bool utf8 = QTextCodec::codecForLocale()->mibEnum() == 106;
    struct Row {
        QString text;
        bool fits;
        bool needsUtf8;  // the row only means something when the local encoding is UTF-8
    };
    const QChar loneSurrogate(static_cast<ushort>(0xD800));
    const QString cjk = QString::fromUtf8(u8"打");  // three bytes in UTF-8
    const Row rows[] = {
        /* 0 */ {"/home/user/data.bin", true, false},
        /* 1 */ {QString(299, 'a'), true, false},  // 299 bytes and the terminating zero
        /* 2 */ {QString(300, 'a'), false, false},
        /* 3 */ {QString(1000, 'a'), false, false},
        /* 4 */ {"", true, false},
        /* 5 */ {QString(98, 'a') + cjk.repeated(67), true, true},  // 98 + 67 x 3 = 299 bytes
        /* 6 */ {QString(99, 'a') + cjk.repeated(67), false, true},  // 300: no room for the zero
        /* 7 */ {QString("abc") + loneSurrogate, false, true},  // not representable
        /* 8 */ {QString("ab") + loneSurrogate + "cd", false, true},
        /* 9 */ {QString("ab") + QChar(0) + "cd", false, false},  // would end early
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        if (row.needsUtf8 && !utf8) continue;
        VKIOPortConfiguration port;
        std::memset(port.filePath, 'x', sizeof port.filePath);  // leftovers must not survive
        port.prnName[0] = 'q';
        EXPECT_EQ(VKIOPortConfiguration::setText(port.filePath, row.text), row.fits) << "row " << i;
        const QByteArray stored(port.filePath, static_cast<int>(qstrnlen(port.filePath, 300)));
        ASSERT_LT(stored.size(), 300) << "row " << i << ": the field must stay terminated";
        EXPECT_EQ(stored, row.fits ? row.text.toLocal8Bit() : QByteArray()) << "row " << i;
        EXPECT_EQ(port.prnName[0], 'q') << "row " << i << ": the next field was written";
    }
}

TEST(PortConfiguration, TcpPortTextIsADecimalNumberOrZero) {
    struct Row {
        const char* text;
        int port;
    };
    const Row rows[] = {
        /* 0 */ {"9100", 9100},
        /* 1 */ {"70000", 70000},  // the worker takes the low 16 bits: 4464
        /* 2 */ {"abc", 0},
        /* 3 */ {"", 0},
        /* 4 */ {"91a", 0},
        /* 5 */ {"0x2390", 0},  // base 10 only
        /* 6 */ {"99999999999", 0},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(tcpPortFromText(QString::fromLatin1(rows[i].text)), rows[i].port) << "row " << i;
}
