// The Cmd page's hexadecimal parser and the received-bytes display formats.
#include <gtest/gtest.h>

#include <string>

#include "HexText.h"

namespace {

// Builds the string from exactly count raw bytes, so a zero byte such as row 10's survives the
// comparison.
std::string bytesOf(const unsigned char* bytes, int count)
{
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
}

}  // namespace

TEST(HexText, ParseHexText) {
    struct Row {
        std::string text;
        std::string bytes;
    };
    // Digits pair up left to right. Any non-digit ends a pending single digit, which then becomes
    // a byte by itself.
    const Row rows[] = {
        /*  0 */ {"1B 40", "\x1b\x40"},
        /*  1 */ {"1B4", std::string("\x1b\x04", 2)},       // a digit left at the end
        /*  2 */ {"1 B2", std::string("\x01\xb2", 2)},      // separator ends the pair
        /*  3 */ {"1 B", std::string("\x01\x0b", 2)},
        /*  4 */ {"1b 40 0a", "\x1b\x40\x0a"},
        /*  5 */ {"xyz", ""},
        /*  6 */ {"", ""},
        /*  7 */ {"ff,80;\r\n7F\t00", std::string("\xff\x80\x7f\x00", 4)},
        /*  8 */ {"aBcD", "\xab\xcd"},
        /*  9 */ {"1b40", "\x1b\x40"},                       // no separator needed
        /* 10 */ {"0x1B", std::string("\x00\x1b", 2)},      // "0x" is a pair cut by 'x'
        /* 11 */ {"g1h2", std::string("\x01\x02", 2)},      // 'h' ends the pair of '1'
        /* 12 */ {"\xc3\x81" "A1", "\xa1"},                 // bytes above 127 are no digits
        /* 13 */ {"A\xb1", "\x0a"},                         // ... not even as a second digit
        /* 14 */ {"F", "\x0f"},
        /* 15 */ {" F", "\x0f"},
        /* 16 */ {"G", ""},
        /* 17 */ {"12 3", "\x12\x03"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        const int length = static_cast<int>(row.text.size());
        // One spare byte with a marker: the parser must stay within `length` output bytes.
        std::string out(row.text.size() + 1, '\x5a');
        auto* buffer = reinterpret_cast<unsigned char*>(&out[0]);
        // The return value is the number of bytes written to buffer.
        const int count = parseHexText(row.text.data(), length, buffer);
        ASSERT_GE(count, 0) << "row " << i;
        // Each byte needs at least one digit, so the output can never be longer than the input.
        ASSERT_LE(count, length) << "row " << i;
        EXPECT_EQ(bytesOf(buffer, count), row.bytes) << "row " << i;
        EXPECT_EQ(out.back(), '\x5a') << "row " << i;
    }
    // A null text with a nonzero length gives no bytes instead of being read.
    EXPECT_EQ(parseHexText(nullptr, 4, nullptr), 0);
}

TEST(HexText, FormatHexBytes) {
    // Seventeen bytes fill one line of sixteen and start a second line.
    QByteArray seventeen;
    for (int i = 0; i <= 0x10; ++i) seventeen.append(static_cast<char>(i));
    QByteArray thirtyTwo(32, '\xff');
    struct Row {
        QByteArray bytes;
        QString text;
    };
    const Row rows[] = {
        /* 0 */ {seventeen,
                 "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10\n"},
        /* 1 */ {QByteArray(), ""},
        /* 2 */ {QByteArray("\x80", 1), "80\n"},
        /* 3 */ {thirtyTwo, QString("FF ").repeated(15) + "FF\n" + QString("FF ").repeated(15) +
                                 "FF\n"},
        /* 4 */ {QByteArray("\xab\xcd\x00", 3), "AB CD 00\n"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const QString text = formatHexBytes(rows[i].bytes);
        EXPECT_EQ(text, rows[i].text) << "row " << i << ": " << text.toStdString();
        // Each byte takes three characters: two digits plus a space, or the newline that ends its
        // line. Seventeen bytes give 51 characters.
        EXPECT_EQ(text.size(), 3 * rows[i].bytes.size()) << "row " << i;
    }
}

// The bytes are decoded as UTF-8 up to the first zero byte; anything after it is dropped, as row 0
// shows.
TEST(HexText, TextUpToZero) {
    struct Row {
        QByteArray bytes;
        QString text;
    };
    const Row rows[] = {
        /* 0 */ {QByteArray("AB\x00" "C", 4), "AB"},
        /* 1 */ {QByteArray("ABC"), "ABC"},
        /* 2 */ {QByteArray("\x00" "A", 2), ""},
        /* 3 */ {QByteArray("\xe6\x89\x93\xe5\x8d\xb0"), QString::fromUtf8(u8"打印")},
        /* 4 */ {QByteArray(), ""},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(textUpToZero(rows[i].bytes), rows[i].text) << "row " << i;
}
