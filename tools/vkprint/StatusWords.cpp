/*
 * Turns the printer's status value into named conditions. Each row of kRules ties one key and
 * phrase to a status bit and to whether the condition means that bit is set or clear. DecodeStatus
 * tests the rows in table order, so the text lines and the JSON keys follow the table. Ready looks
 * only at the keys Blocks lists, and Byte takes byte 0 from the lowest eight bits.
 */
#include "StatusWords.h"

#include <cstdio>

#include "vkprinter.h"

namespace {

struct Rule {
    const char* key;
    const char* words;
    unsigned mask;
    // For example, drawer_open is present when the DRAWER_CLOSED bit is clear, and paper_not_taken
    // when the PAPER_TAKEN bit is clear.
    bool whenSet;  // false: the condition is a clear bit
};

const Rule kRules[] = {
    {"drawer_open", "drawer open", VK_STATUS_DRAWER_CLOSED, false},
    {"offline", "offline", VK_STATUS_OFFLINE, true},
    {"cover_open", "cover open", VK_STATUS_COVER_OPEN, true},
    {"feed_button", "feed button pressed", VK_STATUS_FEED_BUTTON, true},
    {"paper_out", "paper out", VK_STATUS_PAPER_OUT, true},
    {"error", "error", VK_STATUS_ERROR, true},
    {"cutter_error", "cutter error", VK_STATUS_CUTTER_ERROR, true},
    {"unrecoverable_error", "unrecoverable error", VK_STATUS_UNRECOVERABLE_ERROR, true},
    {"temperature_or_voltage", "head temperature or voltage out of range",
     VK_STATUS_TEMPERATURE_OR_VOLTAGE, true},
    {"paper_near_end", "paper near end", VK_STATUS_PAPER_NEAR_END, true},
    {"paper_not_taken", "printed paper not taken", VK_STATUS_PAPER_TAKEN, false},
};

// Conditions that stop printing; the others are worth knowing but not in the way.
bool Blocks(const char* key) {
    // Matches the keys in kRules by their text. A key renamed in the table without the same change
    // here would stop counting as blocking.
    const std::string k = key;
    return k == "offline" || k == "cover_open" || k == "paper_out" || k == "error" ||
           k == "cutter_error" || k == "unrecoverable_error" || k == "temperature_or_voltage";
}

bool Ready(const std::vector<StatusCondition>& conditions) {
    for (const auto& c : conditions)
        if (c.present && Blocks(c.key)) return false;
    return true;
}

// For the status 0x16121216, bytes 0 to 3 are 22, 18, 18 and 22.
unsigned Byte(int status, int index) { return (static_cast<unsigned>(status) >> (8 * index)) & 0xFF; }

}  // namespace

std::vector<StatusCondition> DecodeStatus(int status) {
    const unsigned value = static_cast<unsigned>(status);
    std::vector<StatusCondition> conditions;
    for (const Rule& rule : kRules) {
        // A set condition needs every bit of its mask set. A clear condition needs every bit of
        // its mask clear.
        const bool present = rule.whenSet ? (value & rule.mask) == rule.mask : (value & rule.mask) == 0;
        conditions.push_back({rule.key, rule.words, present});
    }
    return conditions;
}

std::string StatusBytesText(int status) {
    char text[64];
    std::snprintf(text, sizeof text, "%u %u %u %u (0x%02X 0x%02X 0x%02X 0x%02X)", Byte(status, 0),
                  Byte(status, 1), Byte(status, 2), Byte(status, 3), Byte(status, 0), Byte(status, 1),
                  Byte(status, 2), Byte(status, 3));
    return text;
}

bool StatusReady(int status) { return Ready(DecodeStatus(status)); }

std::string StatusInWords(int status) {
    const auto conditions = DecodeStatus(status);
    std::string text = "status bytes: " + StatusBytesText(status) + "\n";
    text += std::string("ready: ") + (Ready(conditions) ? "yes" : "no") + "\n";
    for (const auto& c : conditions) text += std::string(c.words) + ": " + (c.present ? "yes" : "no") + "\n";
    return text;
}

std::string StatusAsJson(int status) {
    const auto conditions = DecodeStatus(status);
    std::string json = "{\"bytes\": [";
    // The bytes are listed from byte 0 to byte 3, the same order as StatusBytesText.
    for (int i = 0; i < 4; ++i) json += (i ? ", " : "") + std::to_string(Byte(status, i));
    json += std::string("], \"ready\": ") + (Ready(conditions) ? "true" : "false");
    for (const auto& c : conditions)
        json += std::string(", \"") + c.key + "\": " + (c.present ? "true" : "false");
    return json + "}\n";
}
