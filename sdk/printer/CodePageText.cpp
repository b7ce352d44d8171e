/*
 * Turns UTF-8 text into the bytes a code-page printer prints, together with the commands that
 * switch its mode and ESC t page. Both entry points first validate the text and split it into
 * Character records. They then build the bytes in a local string, against a copy of
 * PrinterTextState, and append to out and store the copy back only on success, so a failure leaves
 * the caller's output and state unchanged. EncodeInCodePage maps every character into one page.
 * EncodeAuto chooses a page for each run from the masks PagesHolding gives, and sends runs that no
 * available page holds in multi-byte mode, as GBK or UTF-8.
 */
#include "printer/CodePageText.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

#include "vkprinter.h"
#include "base/ThreadLastError.h"
#include "printer/CommandTable.h"
#include "printer/TextEncoding.h"
#include "printer/Utf8Text.h"

namespace {

// One decoded character and the place of its bytes in the original text, so a run of characters
// can be cut out again as UTF-8.
struct Character {
    char32_t codePoint;
    std::size_t offset;  // of its first byte in the text
    std::size_t length;  // its bytes
};

// Well-formed UTF-8 (checked by the caller) as characters.
std::vector<Character> Characters(const char* text) {
    std::vector<Character> characters;
    const auto* b = reinterpret_cast<const unsigned char*>(text);
    // There are no bounds checks; this relies on the text being validated first, so every lead
    // byte is followed by its continuation bytes before the zero.
    for (std::size_t at = 0; b[at] != 0;) {
        const unsigned char lead = b[at];
        // The lead byte gives the length: 0xC3 (below 0xE0) starts a 2-byte character, 0xE2 a
        // 3-byte one, 0xF0 and up a 4-byte one.
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // 0x7F >> length keeps the lead's payload bits (0x1F for 2 bytes). For example, 0xC3 0xA9
        // gives (0x03 << 6) | 0x29 = 0xE9.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (b[at + k] & 0x3F);
        characters.push_back({value, at, length});
        at += length;
    }
    return characters;
}

bool CheckedCharacters(const char* utf8, std::vector<Character>& characters) {
    if (!utf8) {
        ThreadLastError::Set(VK_ERR_INVALID_ARGUMENT, "the text is null");
        return false;
    }
    const std::size_t invalidAt = FindInvalidUtf8(utf8);
    if (invalidAt != kUtf8Valid) {
        // invalidAt is a zero-based byte offset; the message counts bytes from 1.
        ThreadLastError::Set(VK_ERR_ENCODING, "the text is not valid UTF-8: byte " +
                                                  std::to_string(invalidAt + 1) +
                                                  " does not start or continue a character");
        return false;
    }
    characters = Characters(utf8);
    return true;
}

std::string CodePointName(char32_t c) {
    char name[16];
    // %04X pads to at least four hex digits, e.g. 0xE9 gives U+00E9 and 0x1F600 gives U+1F600.
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

// Builds one command from the command table and appends it. A command whose length is not between
// 1 and 8 bytes is skipped, leaving out unchanged.
void Append(std::string& out, CommandId id, std::initializer_list<int> numbers = {}) {
    // An empty list is passed as a null pointer with a count of 0.
    const int* values = numbers.size() ? numbers.begin() : nullptr;
    CommandInput input;
    input.numbers = values;
    input.numberCount = static_cast<int>(numbers.size());
    const CommandLayout& layout = LayoutOf(id);
    unsigned char bytes[8];
    const long long length = CommandLength(layout, input);
    if (length <= 0 || length > static_cast<long long>(sizeof bytes)) return;
    FillCommand(layout, input, bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

// Appends only the switches the state calls for. It cancels multi-byte mode whenever the mode is
// not SingleByte, which includes Unknown, and sends ESC t only when the number differs. The state
// is updated to match what was appended.
void EnterSingleByte(int number, PrinterTextState& state, std::string& out) {
    if (state.mode != PrinterTextState::Mode::SingleByte) {
        Append(out, CommandId::CancelMultiByteMode);
        state.mode = PrinterTextState::Mode::SingleByte;
    }
    if (state.codePageNumber != number) {
        Append(out, CommandId::SelectCodePage, {number});
        state.codePageNumber = number;
    }
}

// Always returns false, so callers can return its result directly after the error is set.
bool MissingNumber(int page) {
    ThreadLastError::Set(VK_ERR_INVALID_ARGUMENT,
                         std::string("the printer profile gives ") + kCodePages[page].name +
                             " no ESC t number; give it one with Pos_SetCodePageNumber");
    return false;
}

// The run of text [first, last) in the multi-byte encoding.
bool AppendMultiByte(const char* text, const std::vector<Character>& characters, std::size_t first,
                     std::size_t last, MultiByteText encoding, char replacement,
                     std::string& out) {
    const std::size_t begin = characters[first].offset;
    // end is the byte offset of character last, or the end of the text when last is past the final
    // character.
    const std::size_t end = last < characters.size() ? characters[last].offset
                                                     : characters.back().offset +
                                                           characters.back().length;
    const std::string run(text + begin, end - begin);
    if (encoding == MultiByteText::Utf8) {
        out += run;
        return true;
    }
    // The converted text is freed with std::free; a null result counts as a failed conversion.
    std::unique_ptr<char, void (*)(void*)> gbk(ConvertFromUtf8(run.c_str(), "GBK"), std::free);
    if (gbk) {
        out += gbk.get();
        return true;
    }
    // Only the failure path looks for the character, one at a time.
    std::string replaced;
    // Converting each character on its own finds the ones GBK lacks. With a replacement, only
    // those characters are replaced: a run of three where only the second fails gives GBK,
    // replacement, GBK.
    for (std::size_t i = first; i < last; ++i) {
        const std::string one(text + characters[i].offset, characters[i].length);
        std::unique_ptr<char, void (*)(void*)> single(ConvertFromUtf8(one.c_str(), "GBK"),
                                                      std::free);
        if (single) {
            replaced += single.get();
        } else if (replacement != 0) {
            replaced += replacement;
        } else {
            ThreadLastError::Set(VK_ERR_ENCODING,
                                 "the text cannot be printed with AUTO: character " +
                                     std::to_string(i + 1) + " (" +
                                     CodePointName(characters[i].codePoint) +
                                     ") is in no code page of the printer and not in GBK");
            return false;
        }
    }
    if (replacement == 0) return false;  // the run failed only for want of memory
    out += replaced;
    return true;
}

}  // namespace

bool EncodeInCodePage(const char* utf8, int page, const CodePageProfile& profile,
                      PrinterTextState& state, std::string& out, char replacement) {
    std::vector<Character> characters;
    if (!CheckedCharacters(utf8, characters)) return false;
    // The page is checked after the text, so an invalid text is reported first. An out-of-range
    // page returns false without setting the thread's last error.
    if (page < 0 || page >= kCodePageCount) return false;
    std::string bytes;
    bool ascii = true;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        int byte = CodePageByte(page, characters[i].codePoint);
        if (byte < 0 && replacement != 0) byte = static_cast<unsigned char>(replacement);
        if (byte < 0) {
            ThreadLastError::Set(VK_ERR_ENCODING, std::string("the text cannot be converted to ") +
                                                      kCodePages[page].name + ": character " +
                                                      std::to_string(i + 1) + " (" +
                                                      CodePointName(characters[i].codePoint) +
                                                      ") has no form in it");
            return false;
        }
        // ascii stays true only while every byte, replacements included, is below 0x80.
        ascii = ascii && byte < 0x80;
        bytes += static_cast<char>(byte);
    }
    // All-ASCII bytes need no page switch, so they go out in whatever state the printer is in, and
    // the state is left alone.
    if (ascii) {
        out += bytes;
        return true;
    }
    // This check comes before any switch is built, so a page without a number fails with out and
    // state untouched.
    if (profile.number[page] == kNoCodePageNumber) return MissingNumber(page);
    PrinterTextState next = state;
    std::string switches;
    EnterSingleByte(profile.number[page], next, switches);
    out += switches + bytes;
    state = next;
    return true;
}

bool EncodeAuto(const char* utf8, const CodePageProfile& profile, MultiByteText multiByte,
                PrinterTextState& state, std::string& out, char replacement) {
    std::vector<Character> characters;
    if (!CheckedCharacters(utf8, characters)) return false;
    // available holds every page to which the profile gives an ESC t number.
    const CodePageMask available = profile.Available();
    std::vector<CodePageMask> pages(characters.size());
    for (std::size_t i = 0; i < characters.size(); ++i)
        pages[i] = PagesHolding(characters[i].codePoint) & available;

    // The page ESC t last selected; it outlasts the multi-byte mode.
    int current = -1;
    // Maps the last-sent ESC t number back to a page. When the state holds no number, no page
    // matches and current stays -1, which forces a fresh choice below.
    for (int p = 0; p < kCodePageCount; ++p)
        if (profile.number[p] != kNoCodePageNumber && profile.number[p] == state.codePageNumber)
            current = p;

    PrinterTextState next = state;
    std::string bytes;
    for (std::size_t i = 0; i < characters.size();) {
        const char32_t c = characters[i].codePoint;
        // ASCII goes out as it is, in whatever mode and page the printer is in.
        if (c < 0x80) {
            bytes += static_cast<char>(c);
            ++i;
            continue;
        }
        if (pages[i] == 0) {
            // A stretch that only the multi-byte mode prints; ASCII inside it stays with it.
            std::size_t last = i;
            // The run covers ASCII and characters no page holds, and stops at the first character
            // that some page holds. For "中a文é", with é in a page, the run is "中a文".
            while (last < characters.size() &&
                   (characters[last].codePoint < 0x80 || pages[last] == 0))
                ++last;
            // Only the switch into multi-byte mode is sent here. The switch back comes from
            // EnterSingleByte when the next character held by a page arrives.
            if (next.mode != PrinterTextState::Mode::MultiByte) {
                Append(bytes, CommandId::SetMultiByteMode);
                next.mode = PrinterTextState::Mode::MultiByte;
            }
            // On failure, the function returns before out or state is touched.
            if (!AppendMultiByte(utf8, characters, i, last, multiByte, replacement, bytes))
                return false;
            i = last;
            continue;
        }
        // The current page is kept while it holds the character, even when another page would
        // cover more of the text that follows.
        if (current < 0 || !(pages[i] & (CodePageMask{1} << current))) {
            // The pages that hold the longest stretch from here; ASCII is in all of them.
            CodePageMask reach = pages[i];
            // Narrows reach one character at a time, skipping ASCII, until the next character
            // shares no page with it. If é is in pages {1,2} and the next non-ASCII character is
            // in {2,5}, reach becomes {2}.
            for (std::size_t k = i + 1; k < characters.size(); ++k) {
                if (characters[k].codePoint < 0x80) continue;
                if (!(reach & pages[k])) break;
                reach &= pages[k];
            }
            // reach is not empty, because pages[i] is nonzero and reach is narrowed only to a
            // nonempty set. All its pages have numbers, so First returns a valid page, the one
            // with the lowest ESC t number.
            current = profile.First(reach);
        }
        EnterSingleByte(profile.number[current], next, bytes);
        // CodePageByte finds a byte here because current was chosen from the pages that hold c.
        bytes += static_cast<char>(CodePageByte(current, c));
        ++i;
    }
    out += bytes;
    state = next;
    return true;
}
