#include "printer/page/BarcodeMeasure.h"

#include <zint.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

enum class ModuleRule { Zint, Fixed, Code39, Itf, Codabar };

struct BarcodeRule {
    int type;           // GS k symbology number, first data form
    int alternateType;  // the same symbology, second data form
    ModuleRule rule;
    int parameter;      // zint symbology or fixed module count
};

constexpr BarcodeRule kBarcodeRules[] = {
    /* 0 UPC-A   */ {0, 65, ModuleRule::Zint, BARCODE_UPCA},
    /* 1 UPC-E   */ {1, 66, ModuleRule::Zint, BARCODE_UPCE},
    /* 2 EAN-13  */ {2, 67, ModuleRule::Fixed, 97},
    /* 3 EAN-8   */ {3, 68, ModuleRule::Fixed, 67},
    /* 4 CODE39  */ {4, 69, ModuleRule::Code39, 0},
    /* 5 ITF     */ {5, 70, ModuleRule::Itf, 0},
    /* 6 CODABAR */ {6, 71, ModuleRule::Codabar, 0},
    /* 7 CODE93  */ {7, 72, ModuleRule::Zint, BARCODE_CODE93},
    /* 8 CODE128 */ {8, 73, ModuleRule::Zint, BARCODE_CODE128},
};

// Code 39: a character is 3 wide + 6 narrow elements plus the gap, start + gap + stop add 31.
constexpr const char* kCode39Characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
constexpr std::size_t kCode39MaxLength = 74;
constexpr int kCode39ModulesPerCharacter = 16;
constexpr int kCode39StartStopModules = 31;

// Codabar: characters with 2 wide elements take 12 modules, with 3 wide elements 14, each
// with its trailing gap.
constexpr const char* kCodabarCharacters = "0123456789-$:/.+ABCD";
constexpr const char* kCodabarNarrowCharacters = "0123456789-$";
constexpr const char* kCodabarStartStop = "ABCD";
constexpr std::size_t kCodabarMaxLength = 60;
constexpr int kCodabarNarrowModules = 12;
constexpr int kCodabarWideModules = 14;

bool Contains(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }

std::string UpperCased(const char* data) {
    std::string s(data);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int ZintWidth(int symbology, const char* data) {
    const std::size_t length = std::strlen(data);
    if (length == 0 || length > static_cast<std::size_t>(INT_MAX)) return 0;
    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol) return 0;
    symbol->symbology = symbology;
    const int result = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data),
                                       static_cast<int>(length));
    const int width = result >= ZINT_ERROR ? 0 : symbol->width;
    ZBarcode_Delete(symbol);
    return width;
}

int Code39Modules(const char* data) {
    const std::string s = UpperCased(data);
    if (s.empty() || s.size() > kCode39MaxLength) return 0;
    for (char c : s) {
        if (!Contains(kCode39Characters, c)) return 0;
    }
    return kCode39ModulesPerCharacter * static_cast<int>(s.size()) + kCode39StartStopModules;
}

int ItfModules(const char* data) {
    // a digits of 2 wide and 3 narrow elements, a start of 4 narrow, a stop of 1 wide and
    // 2 narrow, a wide element counted as 2.5 modules.
    const double a = static_cast<double>((std::strlen(data) + 1) / 2 * 2);
    const double modules = std::ceil((2 * a + 1) * 2.5 + 3 * a + 6);
    return modules > INT_MAX ? INT_MAX : static_cast<int>(modules);
}

int CodabarModules(const char* data) {
    const std::string s = UpperCased(data);
    if (s.size() < 2 || s.size() > kCodabarMaxLength) return 0;
    if (!Contains(kCodabarStartStop, s.front()) || !Contains(kCodabarStartStop, s.back())) return 0;
    int modules = 0;
    for (char c : s) {
        if (!Contains(kCodabarCharacters, c)) return 0;
        modules += Contains(kCodabarNarrowCharacters, c) ? kCodabarNarrowModules : kCodabarWideModules;
    }
    return modules;
}

// Code 128 data for GS k 73 may carry the printer's control pairs: {A {B {C choose a code
// set, {S shifts one character, {1 to {4 are the function characters and {{ is a brace.
// Every pair and every data byte is one symbol character (in set C a byte holds two digits),
// so the symbol is start + characters + check, 11 modules each, and the 13-module stop.
constexpr int kCode128ModulesPerCharacter = 11;
constexpr int kCode128StopModules = 13;

bool StartsWithCode128Selector(const char* data) {
    return data[0] == '{' && (data[1] == 'A' || data[1] == 'B' || data[1] == 'C');
}

int Code128SelectorModules(const char* data) {
    const std::size_t length = std::strlen(data);
    long long characters = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (data[i] == '{') {
            if (i + 1 >= length || !std::strchr("ABCS1234{", data[i + 1])) return 0;
            ++i;  // the pair is one symbol character
        }
        ++characters;
    }
    // A selector followed by nothing encodes no data: the printer refuses it.
    if (characters <= 1) return 0;
    const long long modules = (characters + 1) * kCode128ModulesPerCharacter + kCode128StopModules;
    return modules > INT_MAX ? INT_MAX : static_cast<int>(modules);
}

}  // namespace

int MeasureBarcodeModules(const char* data, int type) {
    if (!data) return 0;
    for (const BarcodeRule& r : kBarcodeRules) {
        if (type != r.type && type != r.alternateType) continue;
        if (r.parameter == BARCODE_CODE128 && r.rule == ModuleRule::Zint &&
            StartsWithCode128Selector(data))
            return Code128SelectorModules(data);
        switch (r.rule) {
            case ModuleRule::Zint:
                return ZintWidth(r.parameter, data);
            case ModuleRule::Fixed:
                return r.parameter;
            case ModuleRule::Code39:
                return Code39Modules(data);
            case ModuleRule::Itf:
                return ItfModules(data);
            case ModuleRule::Codabar:
                return CodabarModules(data);
        }
    }
    return 0;
}
