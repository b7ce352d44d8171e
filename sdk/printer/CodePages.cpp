/*
 * Looks up code pages by name, maps characters to their bytes in each page, and holds the profile
 * of ESC t numbers a printer uses. Names match the page table without regard to case, and kAliases
 * lets other spellings resolve to a table name. A reverse index, built once from each page's upper
 * half and sorted by code point, tells which pages hold a character and at which byte; ASCII is
 * held by every page as itself. CodePageProfile keeps one number per page, with kNoCodePageNumber
 * for a page the printer lacks.
 */
#include "printer/CodePages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <strings.h>

namespace {

struct Alias {
    const char* alias;
    const char* name;
};

constexpr Alias kAliases[] = {
    {"PC437", "CP437"},         {"PC737", "CP737"},     {"PC850", "CP850"},
    {"PC852", "CP852"},         {"PC857", "CP857"},     {"PC858", "CP858"},
    {"PC860", "CP860"},         {"PC863", "CP863"},     {"PC865", "CP865"},
    {"PC866", "CP866"},         {"CP1250", "WPC1250"},  {"CP1251", "WPC1251"},
    {"CP1252", "WPC1252"},      {"CP1253", "WPC1253"},  {"CP1254", "WPC1254"},
    {"CP1257", "WPC1257"},      {"WINDOWS-1250", "WPC1250"}, {"WINDOWS-1251", "WPC1251"},
    {"WINDOWS-1252", "WPC1252"}, {"WINDOWS-1253", "WPC1253"}, {"WINDOWS-1254", "WPC1254"},
    {"WINDOWS-1257", "WPC1257"}, {"ISO8859-15", "ISO-8859-15"}, {"LATIN-9", "ISO-8859-15"},
};

// The common ESC/POS numbering; ISO-8859-15 has no common number.
struct DefaultNumber {
    const char* name;
    int number;
};
constexpr DefaultNumber kDefaultNumbers[] = {
    {"CP437", 0},    {"CP850", 2},    {"CP860", 3},    {"CP863", 4},    {"CP865", 5},
    {"CP857", 13},   {"CP737", 14},   {"WPC1252", 16}, {"CP866", 17},   {"CP852", 18},
    {"CP858", 19},   {"WPC1250", 45}, {"WPC1251", 46}, {"WPC1253", 47}, {"WPC1254", 48},
    {"WPC1257", 51},
};

// Case-insensitive exact match against the names in kCodePages; -1 when none matches.
int PageNamed(const char* name) {
    for (int p = 0; p < kCodePageCount; ++p)
        if (strcasecmp(kCodePages[p].name, name) == 0) return p;
    return -1;
}

// Every character beyond ASCII that some page holds, with its byte in each page (0: none).
// Built once; a receipt's characters are then looked up by binary search.
struct ReverseEntry {
    // Stored as char16_t, as the page tables hold it, so a code point above 0xFFFF never matches
    // an entry.
    char16_t codePoint;
    std::array<unsigned char, kCodePageCount> bytes;
    CodePageMask pages;
    // Lets std::lower_bound search the sorted entries by code point directly.
    bool operator<(char32_t other) const { return codePoint < other; }
};

const std::vector<ReverseEntry>& ReverseIndex() {
    // A function-local static, built on the first call; C++ makes its initialisation happen once
    // even when threads race.
    static const std::vector<ReverseEntry> index = [] {
        std::vector<ReverseEntry> entries;
        for (int p = 0; p < kCodePageCount; ++p)
            for (int b = 0; b < 128; ++b) {
                // high[b] is the character at byte 0x80 + b; 0 marks an unused byte.
                const char16_t c = kCodePages[p].high[b];
                if (c == 0) continue;
                auto at = std::lower_bound(entries.begin(), entries.end(), c);
                // Inserting at the lower bound keeps the entries sorted and unique by code point.
                if (at == entries.end() || at->codePoint != c) at = entries.insert(at, {c, {}, 0});
                // The first byte wins where a page holds a character twice.
                if (at->bytes[p] == 0) at->bytes[p] = static_cast<unsigned char>(0x80 + b);
                at->pages |= CodePageMask{1} << p;
            }
        return entries;
    }();
    return index;
}

const ReverseEntry* EntryOf(char32_t codePoint) {
    const auto& index = ReverseIndex();
    auto at = std::lower_bound(index.begin(), index.end(), codePoint);
    return at != index.end() && at->codePoint == codePoint ? &*at : nullptr;
}

}  // namespace

int FindCodePage(const char* name) {
    if (!name) return -1;
    const int page = PageNamed(name);
    if (page >= 0) return page;
    for (const Alias& a : kAliases)
        if (strcasecmp(a.alias, name) == 0) return PageNamed(a.name);
    return -1;
}

CodePageMask PagesHolding(char32_t codePoint) {
    // A mask with the low kCodePageCount bits set, e.g. 0b111 for three pages.
    if (codePoint < 0x80) return (CodePageMask{1} << kCodePageCount) - 1;
    const ReverseEntry* e = EntryOf(codePoint);
    return e ? e->pages : 0;
}

int CodePageByte(int page, char32_t codePoint) {
    if (page < 0 || page >= kCodePageCount) return -1;
    if (codePoint < 0x80) return static_cast<int>(codePoint);
    const ReverseEntry* e = EntryOf(codePoint);
    // A stored byte of 0 means the page lacks the character, so the result is -1.
    return e && e->bytes[page] ? e->bytes[page] : -1;
}

CodePageProfile CodePageProfile::Default() {
    CodePageProfile profile;
    std::fill(std::begin(profile.number), std::end(profile.number), kNoCodePageNumber);
    // Each name in kDefaultNumbers must be in kCodePages, because PageNamed's result is used as an
    // index unchecked.
    for (const DefaultNumber& d : kDefaultNumbers) profile.number[PageNamed(d.name)] = d.number;
    return profile;
}

CodePageMask CodePageProfile::Available() const {
    CodePageMask mask = 0;
    for (int p = 0; p < kCodePageCount; ++p)
        if (number[p] != kNoCodePageNumber) mask |= CodePageMask{1} << p;
    return mask;
}

int CodePageProfile::First(CodePageMask candidates) const {
    int best = -1;
    for (int p = 0; p < kCodePageCount; ++p) {
        // Picks the candidate with the lowest ESC t number and skips pages without one; the result
        // is -1 when none qualifies.
        if (!(candidates & (CodePageMask{1} << p)) || number[p] == kNoCodePageNumber) continue;
        if (best < 0 || number[p] < number[best]) best = p;
    }
    return best;
}

void CodePageProfile::Assign(int page, int n) {
    if (page < 0 || page >= kCodePageCount) return;
    // Any other page holding n loses its number first, so one ESC t number never names two pages.
    // For example, assigning 16 to a page takes 16 away from WPC1252 in the default profile.
    if (n != kNoCodePageNumber)
        for (int& other : number)
            if (other == n) other = kNoCodePageNumber;
    number[page] = n;
}
