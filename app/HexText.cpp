/*
 * Converts between bytes and hexadecimal text and reads zero-terminated UTF-8. parseHexText walks
 * the input two characters at a time and skips single non-digits, so "1 2A" gives 0x01 (the space
 * ends the first pair) and then 0x2A. formatHexBytes looks up both nibbles of each byte in a
 * sixteen-digit table. Every byte uses two characters from at least two input characters, except a
 * lone final digit.
 */
#include "HexText.h"

namespace {

// -1 for anything but an ASCII hexadecimal digit; independent of the locale.
int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

int parseHexText(const char* text, int length, unsigned char* output)
{
    if (!text || !output || length <= 0)
        return 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    int pos = 0;
    int count = 0;
    // Stops with one character left so in[pos + 1] never reads past length; that last character is
    // handled below.
    while (length - pos >= 2) {
        const int high = hexValue(in[pos]);
        if (high < 0) {
            ++pos;
            continue;
        }
        const int low = hexValue(in[pos + 1]);
        // A pair like "4G" stores 0x04; pos still advances by two, so the 'G' is consumed.
        output[count++] = static_cast<unsigned char>(low < 0 ? high : high * 16 + low);
        pos += 2;
    }
    if (length - pos == 1) {
        const int last = hexValue(in[pos]);
        if (last >= 0)
            output[count++] = static_cast<unsigned char>(last);
    }
    return count;
}

QString formatHexBytes(const QByteArray& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    QString text;
    // Exactly three characters per byte: two digits plus a space or line feed.
    text.reserve(bytes.size() * 3);
    for (int i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        // For 0xA7, byte >> 4 is 10 ('A') and byte & 0x0F is 7 ('7').
        text.append(QLatin1Char(kDigits[byte >> 4]));
        text.append(QLatin1Char(kDigits[byte & 0x0F]));
        const bool lineEnd = i % 16 == 15 || i == bytes.size() - 1;
        text.append(QLatin1Char(lineEnd ? '\n' : ' '));
    }
    return text;
}

QString textUpToZero(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    // indexOf returns -1 when there is no zero byte, so the whole array is decoded.
    return QString::fromUtf8(bytes.constData(), zero < 0 ? bytes.size() : zero);
}
