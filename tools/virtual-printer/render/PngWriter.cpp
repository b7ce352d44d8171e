/*
 * Writes every picture through one routine that reads rows with a callback and an opaque source.
 * The two thin overloads wrap a packed buffer or a PaperCanvas into a matching source and
 * callback. libpng reports errors by jumping back to the setjmp point. Each failure path closes
 * the file and frees the libpng structures before it sets the reason.
 */
#include "PngWriter.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "PaperCanvas.h"

namespace {

// Bundles the pointer and its stride, since the callback receives only a void pointer.
struct PackedRows {
    const std::uint8_t* bits;
    int bytesPerRow;
};

const std::uint8_t* PackedRow(const void* source, int y) {
    const PackedRows* rows = static_cast<const PackedRows*>(source);
    return rows->bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(rows->bytesPerRow);
}

const std::uint8_t* PaperRow(const void* source, int y) {
    return static_cast<const PaperCanvas*>(source)->Row(y);
}

}  // namespace

bool WriteMonoPng(const std::string& path, int width, int height,
                  const std::uint8_t* (*rowAt)(const void* source, int y), const void* source,
                  std::string* error) {
    if (width <= 0 || height <= 0) {
        if (error) *error = "empty picture";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // The info struct is created only when the write struct exists, so one check covers both
    // allocations.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        if (error) *error = "out of memory";
        return false;
    }
    // libpng jumps back here on any later error, so this must be armed before the first libpng
    // write.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        if (error) *error = path + ": PNG encoding failed";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // 203 dpi, so viewers can show the paper at its real size.
    png_set_pHYs(png, info, 7992, 7992, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_set_invert_mono(png);  // our set bit is a black dot; PNG's one-bit gray 1 is white
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rowAt(source, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Checked because buffered bytes can fail to reach the file only when it is closed.
    if (std::fclose(file) != 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool WriteMonoPng(const std::string& path, const std::uint8_t* bits, int bytesPerRow, int width,
                  int height, std::string* error) {
    const PackedRows rows{bits, bytesPerRow};
    // `rows` lives on the stack, which is enough because the callback is used only during this
    // call.
    return WriteMonoPng(path, width, height, PackedRow, &rows, error);
}

bool WritePaperPng(const std::string& path, const PaperCanvas& paper, std::string* error) {
    // Paper with no rows yet fails as an empty picture.
    return WriteMonoPng(path, paper.Width(), paper.Rows(), PaperRow, &paper, error);
}
