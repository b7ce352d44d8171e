// How a printer command is laid out: a row of fields, each either a fixed byte or a typed slot
// filled from the caller's arguments. One builder reads any layout, so every command's bytes
// are written down once (in CommandTable.cpp) and nowhere else.
#ifndef VK_PRINTER_COMMANDLAYOUT_H
#define VK_PRINTER_COMMANDLAYOUT_H

#include <cstddef>

enum class FieldKind : unsigned char {
    End = 0,        // marks the unused rest of a layout
    Fixed,          // the byte `value`
    Byte,           // low 8 bits of number[value] + addend
    WordLowFirst,   // low 16 bits of number[value], low byte first
    WordHighFirst,  // low 16 bits of number[value], high byte first
    DWordLowFirst,  // 32 bits of number[value], low byte first
    Nibbles,        // (number[value] & 7) << 4 | (number[value + 1] & 7)
    DataLength8,    // k, the data length; a layout that cannot hold k is refused
    DataLength16,   // k + addend, low byte first; refused above 0xFFFF
    Data,           // the k data bytes
    SegmentCount,   // c, the number of line segments; refused above 255
    Segments,       // c times: start and end, each low 16 bits, low byte first
};

struct Field {
    FieldKind kind;
    unsigned char value;
    unsigned char addend;
};

constexpr Field Fixed(unsigned char byte) { return {FieldKind::Fixed, byte, 0}; }
constexpr Field Byte(unsigned char number, unsigned char addend = 0) {
    return {FieldKind::Byte, number, addend};
}
constexpr Field WordLowFirst(unsigned char number) { return {FieldKind::WordLowFirst, number, 0}; }
constexpr Field WordHighFirst(unsigned char number) { return {FieldKind::WordHighFirst, number, 0}; }
constexpr Field DWordLowFirst(unsigned char number) { return {FieldKind::DWordLowFirst, number, 0}; }
constexpr Field Nibbles(unsigned char firstNumber) { return {FieldKind::Nibbles, firstNumber, 0}; }
constexpr Field DataLength8() { return {FieldKind::DataLength8, 0, 0}; }
constexpr Field DataLength16(unsigned char addend = 0) { return {FieldKind::DataLength16, 0, addend}; }
constexpr Field Data() { return {FieldKind::Data, 0, 0}; }
constexpr Field SegmentCount() { return {FieldKind::SegmentCount, 0, 0}; }
constexpr Field Segments() { return {FieldKind::Segments, 0, 0}; }

constexpr int kMaxLayoutFields = 32;

struct CommandLayout {
    const char* name;
    Field fields[kMaxLayoutFields];
};

// What the caller supplies for one command.
struct CommandInput {
    const int* numbers = nullptr;
    int numberCount = 0;
    const unsigned char* data = nullptr;  // may be null only when dataLength is 0
    std::size_t dataLength = 0;
    const int* starts = nullptr;  // line segments; null only when segmentCount is 0
    const int* ends = nullptr;
    int segmentCount = 0;
};

// Bytes the command takes, or -1 when the input does not fit the layout (a length or count
// field too small for the data, a missing number, a negative count, more than INT_MAX bytes).
// Nothing is ever truncated silently except the numbers, which keep their low bits.
long long CommandLength(const CommandLayout& layout, const CommandInput& input);

// Writes the command into out, which holds at least CommandLength bytes (which must be >= 0).
void FillCommand(const CommandLayout& layout, const CommandInput& input, unsigned char* out);

// True when the layout's length depends on the input (data or segments).
bool HasVariablePart(const CommandLayout& layout);

#endif
