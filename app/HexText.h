// Bytes as hexadecimal text and back: the Cmd page's parser and the received-bytes display.
#ifndef HEXTEXT_H
#define HEXTEXT_H

#include <QByteArray>
#include <QString>

// Reads hexadecimal byte pairs from text (8-bit, `length` bytes) into output, which must hold
// `length` bytes; returns the number of bytes written. Digits are 0-9, A-F and a-f only.
// Anything else between pairs is skipped, but a non-digit right after the first digit of a
// pair ends that pair: the digit becomes a byte of its own and the non-digit is dropped.
// A single digit left at the end is a byte of its own too.
int parseHexText(const char* text, int length, unsigned char* output);

// "00 01 ... 0F\n10\n": two upper-case digits per byte, a line feed after every sixteenth
// byte and after the last one, a space otherwise. Empty for no bytes.
QString formatHexBytes(const QByteArray& bytes);

// The bytes up to the first zero byte (or all of them), decoded as UTF-8.
QString textUpToZero(const QByteArray& bytes);

#endif
