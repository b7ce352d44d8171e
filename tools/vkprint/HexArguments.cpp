/*
 * Turns hex arguments into bytes token by token. Separators are skipped, an optional 0x opens a
 * token, and the token's digits must come in pairs, each pair making one byte: "1B40" gives 1B and
 * 40.
 */
#include "HexArguments.h"

#include <cctype>

#include "Failure.h"

namespace {

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Separator(char c) { return c == ' ' || c == ',' || c == ':' || c == '\t' || c == '\n'; }

}  // namespace

std::vector<unsigned char> ParseHexArguments(const std::vector<std::string>& arguments) {
    std::vector<unsigned char> bytes;
    for (const std::string& argument : arguments) {
        std::size_t i = 0;
        const auto invalid = [&](const std::string& why) {
            return UsageError("invalid hex \"" + argument + "\": " + why);
        };
        while (i < argument.size()) {
            if (Separator(argument[i])) {
                ++i;
                continue;
            }
            // The prefix belongs to each token, not to each argument: "0x1b,0x40" is two tokens,
            // while "0x1b0x40" fails on 'x'.
            if (argument.compare(i, 2, "0x") == 0 || argument.compare(i, 2, "0X") == 0) i += 2;
            // A token is a run of digit pairs up to the next separator.
            std::size_t start = i;
            while (i < argument.size() && !Separator(argument[i])) {
                if (Digit(argument[i]) < 0)
                    throw invalid(std::string("'") + argument[i] + "' is not a hexadecimal digit");
                ++i;
            }
            // Only reachable right after a 0x that is followed by a separator or the end.
            if (i == start) throw invalid("0x without digits");
            if ((i - start) % 2 != 0)
                throw invalid("\"" + argument.substr(start, i - start) + "\" has an odd number of digits");
            for (std::size_t k = start; k < i; k += 2)
                bytes.push_back(static_cast<unsigned char>(Digit(argument[k]) * 16 + Digit(argument[k + 1])));
        }
    }
    // Arguments that hold only separators give no bytes, and that case is refused here.
    if (bytes.empty()) throw UsageError("raw needs at least one byte");
    return bytes;
}
