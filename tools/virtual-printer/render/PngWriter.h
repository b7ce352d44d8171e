// Writes one-bit pictures as PNG files (one-bit grayscale, white paper, black dots).
#ifndef VK_RENDER_PNGWRITER_H
#define VK_RENDER_PNGWRITER_H

#include <cstdint>
#include <string>

class PaperCanvas;

// Rows of `bytesPerRow` bytes, leftmost dot in bit 7, a set bit black. `rowAt` gives row y.
// Returns false (and the reason in *error) when the file cannot be written.
bool WriteMonoPng(const std::string& path, int width, int height,
                  const std::uint8_t* (*rowAt)(const void* source, int y), const void* source,
                  std::string* error = nullptr);
bool WriteMonoPng(const std::string& path, const std::uint8_t* bits, int bytesPerRow, int width,
                  int height, std::string* error = nullptr);
bool WritePaperPng(const std::string& path, const PaperCanvas& paper, std::string* error = nullptr);

#endif
