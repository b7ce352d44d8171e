/*
 * Base for the printer classes: it turns a CommandId and its numbers or data into bytes through
 * the layout functions (LayoutOf, CommandLength, FillCommand) and writes them through io in one
 * Write call. Fixed commands of up to 64 bytes are built on the stack, and longer or variable
 * commands in a malloc'd block. WriteBlock takes ownership of a prebuilt block, ConvertPicture
 * packs a picture into a mono bitmap, and BuildFixedCommand fills a caller's buffer for the
 * queries.
 */
#include "printer/VKPrinter.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "printer/raster/MonoBitmap.h"

namespace {

// Longest fixed-size command (the QR code sequence without its data is the longest of all).
constexpr int kFixedCommandCapacity = 64;

// The input borrows the list's array and stays valid only while that list lives; every caller uses
// it within the same call.
CommandInput NumbersOnly(std::initializer_list<int> numbers) {
    CommandInput input;
    input.numbers = numbers.begin();
    input.numberCount = static_cast<int>(numbers.size());
    return input;
}

}  // namespace

VKPrinter::~VKPrinter() = default;

bool VKPrinter::WriteCommandBytes(const unsigned char* bytes, int length, unsigned timeoutMs) {
    // A zero-length write may pass null bytes; a non-zero length must come with bytes.
    if (length < 0 || (length > 0 && !bytes)) return false;
    if (!io) return false;
    // The port's Write refuses a closed or read-only port and reports the bytes taken, even
    // when it took only part of them.
    return io->Write(bytes, length, timeoutMs) == length;
}

bool VKPrinter::SendCommand(CommandId id, std::initializer_list<int> numbers) {
    return SendCommandInput(id, NumbersOnly(numbers));
}

bool VKPrinter::SendCommandWithData(CommandId id, std::initializer_list<int> numbers,
                                    const unsigned char* data, std::size_t dataLength) {
    CommandInput input = NumbersOnly(numbers);
    input.data = data;
    input.dataLength = dataLength;
    return SendCommandInput(id, input);
}

bool VKPrinter::SendCommandInput(CommandId id, const CommandInput& input) {
    const CommandLayout& layout = LayoutOf(id);
    const long long length = CommandLength(layout, input);
    // A negative length is the layout refusing the input, so nothing is built or written.
    if (length < 0) return false;
    // A fixed layout longer than the local buffer falls through to the heap path, so local is
    // never overrun.
    if (!HasVariablePart(layout) && length <= kFixedCommandCapacity) {
        unsigned char local[kFixedCommandCapacity];
        FillCommand(layout, input, local);
        return WriteCommandBytes(local, static_cast<int>(length), commandTimeoutMs);
    }
    auto* block = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length)));
    if (!block) return false;
    FillCommand(layout, input, block);
    // The block is freed whether or not the write succeeded.
    bool written = WriteCommandBytes(block, static_cast<int>(length), commandTimeoutMs);
    std::free(block);
    return written;
}

bool VKPrinter::WriteBlock(unsigned char* block, std::size_t length, unsigned timeoutMs) {
    // Ownership is taken first, so a block refused below is freed as well.
    MallocBlock owned(block, std::free);
    if (!owned || length > static_cast<std::size_t>(INT_MAX)) return false;
    return WriteCommandBytes(owned.get(), static_cast<int>(length), timeoutMs);
}

MallocBlock VKPrinter::ConvertPicture(const unsigned char* pixels, int width, int height,
                                      int stride, int pixelType, int method, int* bytesPerRow) {
    MallocBlock bitmap(nullptr, std::free);
    // On negative sizes, bytesPerRow is left untouched and a null bitmap is returned.
    if (width < 0 || height < 0 || stride < 0) return bitmap;
    std::uint32_t rowLength = 0;
    bitmap.reset(ConvertToMonoBitmap(pixels, static_cast<std::uint32_t>(width),
                                     static_cast<std::uint32_t>(height),
                                     static_cast<std::uint32_t>(stride), pixelType, method,
                                     nullptr, &rowLength));
    // A row is never longer than the caller's stride or (width + 7) / 8, both within int.
    *bytesPerRow = static_cast<int>(rowLength);
    return bitmap;
}

int VKPrinter::BuildFixedCommand(CommandId id, std::initializer_list<int> numbers,
                                 unsigned char* buffer, int capacity) {
    const CommandLayout& layout = LayoutOf(id);
    const CommandInput input = NumbersOnly(numbers);
    const long long length = CommandLength(layout, input);
    // Any refusal returns -1 with the buffer left unwritten; a variable part is refused because
    // the numbers alone cannot fill it.
    if (length < 0 || length > capacity || HasVariablePart(layout)) return -1;
    FillCommand(layout, input, buffer);
    return static_cast<int>(length);
}
