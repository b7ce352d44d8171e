/*
 * DrawBarcode maps a type number to a zint symbology and passes the data through PrinterTakes.
 * That function applies the printer's own rules for what it accepts and rewrites the data into the
 * form zint expects. The symbol is then encoded and each dark module painted as a full-height
 * column. DrawQrCode hands the bytes to libqrencode and paints each dark module as a square. Both
 * clamp module sizes, fill a MonoImage in DrawnSymbol, and return false with a reason.
 */
#include "SymbolRenderer.h"

#include <qrencode.h>
#include <zint.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace {

// Indexed by type number 0 to 8, in the same order as kNames. EANX appears twice because zint
// takes EAN-13 and EAN-8 through one symbology, told apart by the length of the data.
constexpr int kSymbologies[] = {BARCODE_UPCA,  BARCODE_UPCE,     BARCODE_EANX,
                                BARCODE_EANX,  BARCODE_CODE39,   BARCODE_C25INTER,
                                BARCODE_CODABAR, BARCODE_CODE93, BARCODE_CODE128};

// CODE128 data may start with code set selections such as "{B"; zint picks code sets itself.
std::string WithoutCodeSetSelections(const std::string& data) {
    // "{{" keeps one brace and any other "{X" is dropped, so "{BAB{{C" becomes "AB{C"; a lone
    // trailing "{" is kept.
    std::string plain;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '{' && i + 1 < data.size()) {
            ++i;
            if (data[i] == '{') plain += '{';
            continue;
        }
        plain += data[i];
    }
    return plain;
}

bool AllDigits(const std::string& text) {
    // An empty string does not count as digits.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool LengthIn(const std::string& text, std::initializer_list<std::size_t> lengths) {
    for (std::size_t length : lengths)
        if (text.size() == length) return true;
    return false;
}

// UPC-E's six digits for a UPC-A number of number system 0 (11 digits), or "" when UPC-E
// cannot shorten it.
std::string ShortenUpcA(const std::string& a) {
    // `a` is the number system digit, five manufacturer digits m and five product digits p. For
    // "01200000345", m is "12000" and p is "00345"; the first rule matches and gives "12" + "345"
    // + "0" = "123450".
    const std::string m = a.substr(1, 5), p = a.substr(6, 5);
    if ((m[2] <= '2') && m.substr(3, 2) == "00" && p.substr(0, 2) == "00")
        return m.substr(0, 2) + p.substr(2, 3) + m[2];
    if (m.substr(3, 2) == "00" && p.substr(0, 3) == "000") return m.substr(0, 3) + p.substr(3, 2) + "3";
    if (m[4] == '0' && p.substr(0, 4) == "0000") return m.substr(0, 4) + p[4] + "4";
    if (m[4] != '0' && p.substr(0, 4) == "0000" && p[4] >= '5') return m + p[4];
    return "";
}

// The UPC/EAN check digit of digits: weights 3 and 1 from the right.
char CheckDigitOf(const std::string& digits) {
    // For "1234567" the weighted sum from the right is 21+6+15+4+9+2+3 = 60, which gives check
    // digit '0'.
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i)
        sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Data of `plain` digits or `plain` + 1 with a check digit that must be right; *payload is
// then the digits without it (zint adds its own, and reads 8 EAN digits as a short EAN-13).
bool CheckedDigits(const std::string& data, std::size_t plain, std::string* payload) {
    // Data without a check digit is taken as it stands; data with one must match the computed
    // digit.
    if (!AllDigits(data) || (data.size() != plain && data.size() != plain + 1)) return false;
    *payload = data.substr(0, plain);
    return data.size() == plain || CheckDigitOf(*payload) == data[plain];
}

// The inverse of ShortenUpcA, giving 11 digits with number system 0: "123450" gives back
// "01200000345".
std::string ExpandUpcE(const std::string& six) {
    switch (six[5]) {
    case '0': case '1': case '2': return "0" + six.substr(0, 2) + six[5] + "0000" + six.substr(2, 3);
    case '3': return "0" + six.substr(0, 3) + "00000" + six.substr(3, 2);
    case '4': return "0" + six.substr(0, 4) + "00000" + six[4];
    default: return "0" + six.substr(0, 5) + "0000" + six[5];
    }
}

// What the printer does with the data of a GS k barcode: false (and why) where a printer
// refuses it, since zint would pad, upper-case or guess where a printer prints nothing. Else
// *payload is the data as zint takes it.
bool PrinterTakes(int index, const std::string& data, std::string* payload, std::string* why) {
    static const char* const kNames[] = {"UPC-A", "UPC-E", "EAN-13", "EAN-8", "CODE39",
                                         "ITF",   "CODABAR", "CODE93", "CODE128"};
    // kNames follows the order of kSymbologies, so index selects both.
    const std::string name = kNames[index];
    *payload = data;
    bool ok = true;
    switch (index) {
    case 0: ok = CheckedDigits(data, 11, payload); break;
    case 1:
        // Six bare digits, or 7 or 8 digits led by number system 0, or the 11- or 12-digit UPC-A
        // form.
        ok = AllDigits(data) && LengthIn(data, {6, 7, 8, 11, 12}) && (data.size() == 6 || data[0] == '0');
        if (ok && data.size() >= 11) {
            const std::string six = ShortenUpcA(data.substr(0, 11));
            // The UPC-A form must be compressible, and a 12th digit must be its UPC-A check digit.
            ok = !six.empty() && (data.size() == 11 || CheckDigitOf(data.substr(0, 11)) == data[11]);
            *payload = "0" + six;
        } else if (ok && data.size() == 8) {
            // An 8-digit check digit is verified against the expanded UPC-A number, then dropped;
            // 7 digits pass unchanged.
            ok = CheckDigitOf(ExpandUpcE(data.substr(1, 6))) == data[7];
            *payload = data.substr(0, 7);
        }
        break;
    case 2: ok = CheckedDigits(data, 12, payload); break;
    case 3: ok = CheckedDigits(data, 7, payload); break;
    case 4: {
        std::string body = data;
        // Start and stop asterisks are stripped. Lower case is refused, not upper-cased.
        if (body.size() >= 2 && body.front() == '*' && body.back() == '*') body = body.substr(1, body.size() - 2);
        ok = !body.empty() && body.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ -.$/+%") == std::string::npos;
        *payload = body;
        break;
    }
    // Interleaved pairs need an even, nonzero count of digits.
    case 5: ok = AllDigits(data) && data.size() % 2 == 0; break;
    case 6: {
        const std::string ends = "ABCDabcd";
        // Start and stop characters are A to D in either case; only the ends can be letters, so
        // the loop below upper-cases just those, for example "a123b" becomes "A123B".
        ok = data.size() >= 3 && ends.find(data.front()) != std::string::npos &&
             ends.find(data.back()) != std::string::npos &&
             data.substr(1, data.size() - 2).find_first_not_of("0123456789-$:/.+") == std::string::npos;
        for (char& c : *payload) c = static_cast<char>(c >= 'a' && c <= 'd' ? c - 'a' + 'A' : c);
        break;
    }
    case 7: ok = !data.empty(); break;
    case 8:
        // Each "{" must be followed by one of A, B, C, S, 1 to 4 or another "{"; a "{" at the very
        // end fails.
        for (std::size_t i = 0; ok && i < data.size(); ++i)
            if (data[i] == '{') ok = ++i < data.size() && std::string("ABCS1234{").find(data[i]) != std::string::npos;
        *payload = WithoutCodeSetSelections(data);
        // Data made only of selections leaves nothing to encode and is refused.
        ok = ok && !payload->empty();
        break;
    }
    if (!ok && why) *why = "the printer refuses " + name + " data \"" + data + "\"";
    return ok;
}

}  // namespace

bool DrawBarcode(int symbology, const std::string& data, int moduleWidth, int height,
                 DrawnSymbol& out, std::string* error) {
    // Type numbers 0 to 8 and 65 to 73 reach the same entries; anything else, negatives included,
    // falls outside the table.
    const int index = symbology >= 65 ? symbology - 65 : symbology;
    if (index < 0 || index >= static_cast<int>(sizeof kSymbologies / sizeof kSymbologies[0])) {
        if (error) *error = "unknown barcode type " + std::to_string(symbology);
        return false;
    }
    std::string payload;
    if (!PrinterTakes(index, data, &payload, error)) return false;
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) {
        if (error) *error = "out of memory";
        return false;
    }
    symbol->symbology = kSymbologies[index];
    const int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(payload.data()),
                                       static_cast<int>(payload.size()));
    // Results below ZINT_ERROR are warnings and are accepted as long as a symbol was produced.
    if (result >= ZINT_ERROR || symbol->width <= 0) {
        if (error) *error = symbol->errtxt;
        return false;
    }
    // The clamps bound the picture at 16 dots per module and 1024 rows.
    moduleWidth = std::clamp(moduleWidth, 1, 16);
    height = std::clamp(height, 1, 1024);
    out.image = MonoImage(symbol->width * moduleWidth, height);
    for (int column = 0; column < symbol->width; ++column) {
        // zint packs a row's modules from bit 0 of each byte upward, unlike MonoImage. Row 0 holds
        // every bar of these one-row symbols.
        if (!((symbol->encoded_data[0][column >> 3] >> (column & 7)) & 1)) continue;
        out.image.Fill(column * moduleWidth, 0, (column + 1) * moduleWidth - 1, height - 1);
    }
    // zint's human-readable line is used; when it has none, the payload is used instead.
    out.text = reinterpret_cast<const char*>(symbol->text);
    if (out.text.empty()) out.text = payload;
    return true;
}

bool DrawQrCode(const std::vector<std::uint8_t>& data, int moduleSize, int level, DrawnSymbol& out,
                std::string* error) {
    // Levels 0 to 3 map onto libqrencode's L, M, Q and H.
    if (data.empty() || level < 0 || level > 3) {
        if (error) *error = data.empty() ? "no data" : "unknown error correction level";
        return false;
    }
    // Version 0 lets libqrencode pick the smallest version that fits; a null result is reported as
    // data too long.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(static_cast<int>(data.size()), data.data(), 0, static_cast<QRecLevel>(level)),
        QRcode_free);
    if (!code) {
        if (error) *error = "data too long for a QR code";
        return false;
    }
    moduleSize = std::clamp(moduleSize, 1, 16);
    // Square: 21 modules at size 4 make 84 by 84 dots.
    out.image = MonoImage(code->width * moduleSize, code->width * moduleSize);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                out.image.Fill(x * moduleSize, y * moduleSize, (x + 1) * moduleSize - 1,
                               (y + 1) * moduleSize - 1);
    // A QR code prints no readable text.
    out.text.clear();
    return true;
}
