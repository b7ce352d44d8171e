/*
 * Builds command bytes from a CommandLayout in two passes that must agree field by field.
 * CommandLength checks each field against the CommandInput and adds up the field sizes.
 * FillCommand then writes the same fields without checks of its own, so call it only after
 * CommandLength has returned a length of zero or more, and only into a buffer of that size. Both
 * passes stop at the first End field. HasVariablePart reports whether a layout's length depends on
 * the input.
 */
#include "printer/CommandLayout.h"

#include <climits>
#include <cstring>

namespace {

// Example: 300 is 0x012C, so LowByte gives 2C and HighByte gives 01.
unsigned char LowByte(unsigned value) { return static_cast<unsigned char>(value & 0xFF); }
unsigned char HighByte(unsigned value) { return static_cast<unsigned char>((value >> 8) & 0xFF); }

// Negative numbers keep only their low bits, so -1 written through a Byte field becomes FF.
unsigned Number(const CommandInput& input, int index) {
    return static_cast<unsigned>(input.numbers[index]);
}

// first comes from an unsigned char field, so only the upper end of the range needs checking.
bool HasNumbers(const CommandInput& input, int first, int count) {
    return input.numbers != nullptr && first + count <= input.numberCount;
}

// Bytes one field takes, or -1 when the input cannot be laid out in it.
long long FieldLength(const Field& field, const CommandInput& input) {
    switch (field.kind) {
        case FieldKind::End:
            return 0;
        case FieldKind::Fixed:
            return 1;
        case FieldKind::Byte:
            return HasNumbers(input, field.value, 1) ? 1 : -1;
        case FieldKind::WordLowFirst:
        case FieldKind::WordHighFirst:
            return HasNumbers(input, field.value, 1) ? 2 : -1;
        case FieldKind::DWordLowFirst:
            return HasNumbers(input, field.value, 1) ? 4 : -1;
        case FieldKind::Nibbles:
            // Nibbles reads two numbers, at value and value + 1, but writes a single byte.
            return HasNumbers(input, field.value, 2) ? 1 : -1;
        case FieldKind::DataLength8:
            // A wrapped length byte would make the printer read a different command.
            return input.dataLength <= 0xFF ? 1 : -1;
        case FieldKind::DataLength16:
            // The addend is taken off the limit so that k + addend still fits in 16 bits: with
            // addend 3, k may be at most 0xFFFC.
            return input.dataLength <= 0xFFFFu - field.addend ? 2 : -1;
        case FieldKind::Data:
            if (input.dataLength > 0 && !input.data) return -1;
            // Capping the data at INT_MAX keeps the later sum and the int cast in range.
            return input.dataLength <= static_cast<std::size_t>(INT_MAX)
                       ? static_cast<long long>(input.dataLength)
                       : -1;
        case FieldKind::SegmentCount:
            return input.segmentCount >= 0 && input.segmentCount <= 0xFF ? 1 : -1;
        case FieldKind::Segments:
            if (input.segmentCount < 0) return -1;
            if (input.segmentCount > 0 && (!input.starts || !input.ends)) return -1;
            return 4LL * input.segmentCount;
    }
    return -1;
}

}  // namespace

long long CommandLength(const CommandLayout& layout, const CommandInput& input) {
    long long total = 0;
    for (const Field& field : layout.fields) {
        if (field.kind == FieldKind::End) break;
        long long length = FieldLength(field, input);
        if (length < 0) return -1;
        total += length;
        // Each field adds at most INT_MAX, so checking after every field keeps total from
        // overflowing.
        if (total > INT_MAX) return -1;  // a port write takes an int length
    }
    return total;
}

void FillCommand(const CommandLayout& layout, const CommandInput& input, unsigned char* out) {
    for (const Field& field : layout.fields) {
        switch (field.kind) {
            case FieldKind::End:
                return;
            case FieldKind::Fixed:
                *out++ = field.value;
                break;
            case FieldKind::Byte:
                *out++ = LowByte(Number(input, field.value) + field.addend);
                break;
            case FieldKind::WordLowFirst:
                *out++ = LowByte(Number(input, field.value));
                *out++ = HighByte(Number(input, field.value));
                break;
            case FieldKind::WordHighFirst:
                *out++ = HighByte(Number(input, field.value));
                *out++ = LowByte(Number(input, field.value));
                break;
            case FieldKind::DWordLowFirst:
                for (int shift = 0; shift < 32; shift += 8)
                    *out++ = LowByte(Number(input, field.value) >> shift);
                break;
            case FieldKind::Nibbles:
                *out++ = static_cast<unsigned char>(((Number(input, field.value) & 7) << 4) |
                                                    (Number(input, field.value + 1) & 7));
                break;
            case FieldKind::DataLength8:
                *out++ = LowByte(static_cast<unsigned>(input.dataLength));
                break;
            case FieldKind::DataLength16: {
                // Example: 10 data bytes with addend 3 give 13, written as 0D 00.
                unsigned length = static_cast<unsigned>(input.dataLength) + field.addend;
                *out++ = LowByte(length);
                *out++ = HighByte(length);
                break;
            }
            case FieldKind::Data:
                // The length test means memcpy is never given a null data pointer when there is
                // nothing to copy.
                if (input.dataLength > 0) std::memcpy(out, input.data, input.dataLength);
                out += input.dataLength;
                break;
            case FieldKind::SegmentCount:
                *out++ = LowByte(static_cast<unsigned>(input.segmentCount));
                break;
            case FieldKind::Segments:
                // Example: a segment from 10 to 300 is written as 0A 00 2C 01.
                for (int i = 0; i < input.segmentCount; ++i) {
                    unsigned start = static_cast<unsigned>(input.starts[i]);
                    unsigned end = static_cast<unsigned>(input.ends[i]);
                    *out++ = LowByte(start);
                    *out++ = HighByte(start);
                    *out++ = LowByte(end);
                    *out++ = HighByte(end);
                }
                break;
        }
    }
}

bool HasVariablePart(const CommandLayout& layout) {
    for (const Field& field : layout.fields) {
        if (field.kind == FieldKind::End) return false;
        // DataLength and SegmentCount fields alone do not count here, since their own size is
        // fixed.
        if (field.kind == FieldKind::Data || field.kind == FieldKind::Segments) return true;
    }
    return false;
}
