/*
 * Decodes one character at a time from print-stream bytes. Bytes below 80 hex pass through in
 * every encoding. Single-byte text maps its upper half through a 128-entry table that
 * SelectCodePage fills, from the built-in table for page 0 and otherwise from iconv. UTF-8 is
 * decoded by hand, and GBK pairs go through one iconv descriptor opened in the constructor. Each
 * result tells how many bytes it used, or that the sequence runs past the available bytes.
 */
#include "TextDecoder.h"

#include <iconv.h>

#include <algorithm>
#include <iterator>

namespace {

// Code page 437's upper half, which single-byte text prints with.
const char32_t kCodePage437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The pages this printer has, by ESC t number, as iconv names them.
struct NumberedPage {
    int number;
    const char* iconvName;
};
constexpr NumberedPage kPages[] = {
    {2, "CP850"},   {3, "CP860"},   {4, "CP863"},   {5, "CP865"},   {13, "CP857"},
    {14, "CP737"},  {16, "CP1252"}, {17, "CP866"},  {18, "CP852"},  {19, "CP858"},
    {45, "CP1250"}, {46, "CP1251"}, {47, "CP1253"}, {48, "CP1254"}, {51, "CP1257"},
};

// The upper half of a page through iconv; false when iconv lacks the page.
bool UpperHalf(const char* iconvName, char32_t* high) {
    iconv_t cd = iconv_open("UTF-32LE", iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    for (int b = 0; b < 128; ++b) {
        char in = static_cast<char>(0x80 + b);
        unsigned char out[8];
        char* inAt = &in;
        char* outAt = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1, outLeft = sizeof out;
        // Resets the conversion state before each byte, so a byte that failed or left state behind
        // cannot affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A byte counts only when iconv succeeds and writes exactly one UTF-32 unit (4 of the 8
        // output bytes); otherwise its entry is 0, which Next treats as undefined.
        const bool ok = iconv(cd, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
                        outLeft == sizeof out - 4;
        // UTF-32LE puts the lowest byte first, so the four output bytes are assembled least
        // significant first.
        high[b] = ok ? static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24) : 0;
    }
    iconv_close(cd);
    return true;
}

DecodedCharacter Invalid(std::size_t length) {
    DecodedCharacter c;
    c.status = DecodedCharacter::Status::Invalid;
    c.length = length;
    return c;
}

// NeedMore carries no code point and keeps the default length; it only says that the sequence
// continues past `available`.
DecodedCharacter NeedMore() {
    DecodedCharacter c;
    c.status = DecodedCharacter::Status::NeedMore;
    return c;
}

DecodedCharacter Character(char32_t codePoint, std::size_t length) {
    DecodedCharacter c;
    c.status = DecodedCharacter::Status::Character;
    c.codePoint = codePoint;
    c.length = length;
    return c;
}

DecodedCharacter NextUtf8(const std::uint8_t* b, std::size_t available) {
    const std::uint8_t lead = b[0];
    std::size_t length;
    char32_t value;
    char32_t minimum;
    // Leads 80..BF are continuation bytes, C0 and C1 could only start overlong two-byte forms, and
    // F5..FF would start values above 10FFFF, so each of these is skipped alone.
    if (lead < 0xC2 || lead > 0xF4) return Invalid(1);
    if (lead < 0xE0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead < 0xF0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    }
    // Example E2 82 AC: value starts at 2, becomes 82 hex after the second byte and 20AC after the
    // third.
    for (std::size_t i = 1; i < length; ++i) {
        // A sequence cut off by the end of the buffer is not an error yet.
        if (i >= available) return NeedMore();
        // Only the lead and the good continuations so far are skipped, so the offending byte is
        // decoded anew: E2 82 41 gives Invalid(2) and then 'A'.
        if ((b[i] & 0xC0) != 0x80) return Invalid(i);
        value = (value << 6) | (b[i] & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 yields 0, below the 800 minimum), values past 10FFFF and
    // UTF-16 surrogates, and skips the whole sequence.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return Invalid(length);
    return Character(value, length);
}

}  // namespace

// Chooses the form by range: one byte below 80 hex, two below 800, three below 10000, four above.
// For example, 20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// iconv_open's failure value, (iconv_t)-1, is kept in gbk_, and Next and the destructor test for
// it, so a missing GBK converter only makes GBK pairs invalid. SelectCodePage(0) starts the
// decoder on code page 437.
TextDecoder::TextDecoder() : gbk_(reinterpret_cast<void*>(iconv_open("UTF-32LE", "GBK"))) {
    SelectCodePage(0);
}

bool TextDecoder::SelectCodePage(int number) {
    if (number == 0) {
        std::copy(std::begin(kCodePage437High), std::end(kCodePage437High), singleByteHigh_);
        return true;
    }
    for (const NumberedPage& page : kPages) {
        if (page.number != number) continue;
        char32_t high[128];
        // UpperHalf fills a local array, so a page that iconv lacks leaves the current page in
        // place.
        if (!UpperHalf(page.iconvName, high)) return false;
        std::copy(std::begin(high), std::end(high), singleByteHigh_);
        return true;
    }
    return false;
}

TextDecoder::~TextDecoder() {
    if (gbk_ != reinterpret_cast<void*>(-1)) iconv_close(reinterpret_cast<iconv_t>(gbk_));
}

DecodedCharacter TextDecoder::Next(const std::uint8_t* bytes, std::size_t available,
                                   TextEncoding encoding) {
    const std::uint8_t lead = bytes[0];
    // Bytes below 80 hex decode the same way in all three encodings.
    if (lead < 0x80) return Character(lead, 1);
    switch (encoding) {
    case TextEncoding::SingleByte:
        // A 0 entry marks a byte that the selected page leaves undefined.
        return singleByteHigh_[lead - 0x80] ? Character(singleByteHigh_[lead - 0x80], 1) : Invalid(1);
    case TextEncoding::Utf8:
        return NextUtf8(bytes, available);
    case TextEncoding::Gbk: {
        // 80 and FF never lead a GBK pair.
        if (lead == 0x80 || lead == 0xFF) return Invalid(1);
        if (available < 2) return NeedMore();
        const std::uint8_t trail = bytes[1];
        // A bad trail byte skips only the lead, so the trail byte (possibly ASCII) is decoded on
        // its own next.
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return Invalid(1);
        // Without a GBK converter, a well-formed pair is skipped whole.
        if (gbk_ == reinterpret_cast<void*>(-1)) return Invalid(2);
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char out[8];
        char* inAt = in;
        char* outAt = out;
        std::size_t inLeft = 2, outLeft = sizeof out;
        // Clears any state left by the previous pair. The pair must then convert to exactly one
        // UTF-32 unit.
        iconv(reinterpret_cast<iconv_t>(gbk_), nullptr, nullptr, nullptr, nullptr);
        if (iconv(reinterpret_cast<iconv_t>(gbk_), &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) ||
            outLeft != 4)
            return Invalid(2);
        const unsigned char* u = reinterpret_cast<unsigned char*>(out);
        return Character(static_cast<char32_t>(u[0] | u[1] << 8 | u[2] << 16 | u[3] << 24), 2);
    }
    }
    // Reached only for an encoding value outside the three enumerators.
    return Invalid(1);
}
