// Common ground of the receipt and label printer classes: how a command is written. A command
// is built from its row in the command table and handed to the port in exactly one write;
// it succeeded when the port took every byte. Nothing is retried, split or appended.
#ifndef VK_PRINTER_VKPRINTER_H
#define VK_PRINTER_VKPRINTER_H

#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <memory>

#include "io/VKIOHolder.h"
#include "printer/CommandTable.h"

// A block from malloc (bitmaps, command blocks), freed when it goes out of scope.
using MallocBlock = std::unique_ptr<unsigned char, void (*)(void*)>;

class VKPrinter : public VKIOHolder {
public:
    const unsigned commandTimeoutMs = 10000;  // every command but text and receipt pictures
    const unsigned bulkTimeoutMs = 600000;    // text and receipt pictures

    // Writes bytes that are already a complete command (text, picture blocks) in one write,
    // reporting what the port took to its written callback. False without an open, writable
    // port, for a null block with a non-zero length, a negative length, or a short write.
    bool WriteCommandBytes(const unsigned char* bytes, int length, unsigned timeoutMs);

protected:
    VKPrinter() = default;
    ~VKPrinter() override;

    // Builds the command from its layout (fixed commands on the stack, commands with data in
    // one heap block of the exact length) and writes it with commandTimeoutMs. False, with
    // nothing written, when the input does not fit the layout.
    bool SendCommand(CommandId id, std::initializer_list<int> numbers = {});
    bool SendCommandWithData(CommandId id, std::initializer_list<int> numbers,
                             const unsigned char* data, std::size_t dataLength);
    bool SendCommandInput(CommandId id, const CommandInput& input);

    // Writes a builder's complete block in one write and frees it. False for a null block
    // (the builder refused), with nothing written.
    bool WriteBlock(unsigned char* block, std::size_t length, unsigned timeoutMs);

    // A picture as the packed bitmap that both printer classes print, with its row length.
    // Null for negative sizes (they would wrap to huge unsigned ones) or anything
    // ConvertToMonoBitmap refuses.
    static MallocBlock ConvertPicture(const unsigned char* pixels, int width, int height,
                                      int stride, int pixelType, int method, int* bytesPerRow);

    // Builds a fixed-size command into buffer; returns its length, or -1 when it does not fit.
    static int BuildFixedCommand(CommandId id, std::initializer_list<int> numbers,
                                 unsigned char* buffer, int capacity);
};

#endif
