#include "printer/Utf8Text.h"

namespace {

// Allowed range of the second byte for each lead byte; the rest are 80..BF. The narrowed
// ranges are what excludes overlong forms, surrogates and values above U+10FFFF.
struct LeadRule {
    int length;
    unsigned char secondLow, secondHigh;
};

LeadRule RuleFor(unsigned char lead) {
    if (lead < 0x80) return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};  // 80..C1 and F5..FF never start a sequence
}

}  // namespace

std::size_t FindInvalidUtf8(const char* text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t at = 0;
    while (bytes[at] != 0) {
        const LeadRule rule = RuleFor(bytes[at]);
        if (rule.length == 0) return at;
        if (rule.length > 1) {
            const unsigned char second = bytes[at + 1];
            if (second < rule.secondLow || second > rule.secondHigh) return at;
            // A zero byte fails this test, so the scan never reads past the terminator.
            for (int k = 2; k < rule.length; ++k)
                if ((bytes[at + k] & 0xC0) != 0x80) return at;
        }
        at += static_cast<std::size_t>(rule.length);
    }
    return kUtf8Valid;
}
