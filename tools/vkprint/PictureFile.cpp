/*
 * Reads a picture file into 8-bit gray, rows in order, and scales it to a chosen width.
 * ReadPictureFile picks the decoder from the leading bytes of the content, not from the file name:
 * the PNG signature, FF D8 FF for JPEG, or 'P' followed by 4, 5 or 6 for netpbm. Each decoder
 * checks the pixel count before it allocates the pixel buffer and reports every problem as a
 * Failure naming the path. ScaleToWidth then bounds the size of the result before it takes any
 * memory.
 */
#include "PictureFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <png.h>

#include "Failure.h"
#include "FileBytes.h"

namespace {

// Larger pictures are surely a mistake for a receipt printer and would only exhaust memory.
constexpr long long kMaxPixels = 100LL * 1000 * 1000;
// What is sent is smaller still: the library composes it into rasters several times its size.
constexpr long long kMaxScaledPixels = 32LL * 1000 * 1000;

void CheckSize(const std::string& path, long long width, long long height) {
    // The product is taken in long long, so a claimed 70000 x 70000 (4.9 billion) is refused
    // rather than wrapping round.
    if (width <= 0 || height <= 0 || width * height > kMaxPixels)
        throw Failure(path + ": a picture of " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels cannot be printed");
}

GrayPicture ReadPng(const std::string& path, const std::vector<unsigned char>& data) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // This reads only the header, so the size is checked before any pixel memory is taken.
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        throw Failure(path + ": not a readable PNG picture (" + image.message + ")");
    // Gray with alpha, so transparency can be laid on white paper here.
    image.format = PNG_FORMAT_GA;
    CheckSize(path, image.width, image.height);
    // With GA format and a row stride of 0 passed below, the buffer holds two bytes per pixel,
    // rows packed with no padding.
    std::vector<unsigned char> ga(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, ga.data(), 0, nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        throw Failure(path + ": the PNG picture is damaged (" + message + ")");
    }
    GrayPicture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const unsigned gray = ga[2 * i], alpha = ga[2 * i + 1];
        // Lays gray over white paper in proportion to alpha, rounded to the nearest value. For
        // example, gray 0 with alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127, while an opaque
        // pixel (alpha 255) keeps its gray unchanged.
        picture.pixels[i] = static_cast<unsigned char>((gray * alpha + 255 * (255 - alpha) + 127) / 255);
    }
    return picture;
}

// The manager must come first: libjpeg hands back only the jpeg_error_mgr pointer, which
// OnJpegError casts to the whole struct.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// A libjpeg error_exit must not return, so this one formats the message into the struct and jumps
// back to the setjmp in ReadJpeg.
void OnJpegError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings and trace messages are dropped, so they neither print nor stop the decoding.
void IgnoreJpegMessage(j_common_ptr, int) {}

// One CMYK pixel as gray: each ink takes its share of the light (R = (1 - C)(1 - K) ...), then
// the usual weights of red, green and blue.
unsigned char GrayOfCmyk(const unsigned char* cmyk, bool inverted) {
    unsigned light[4];  // 255: no ink
    for (int i = 0; i < 4; ++i) light[i] = inverted ? cmyk[i] : 255u - cmyk[i];
    // Each channel is light times the light left by black, up to 255 * 255. The weights sum to
    // 1000, so dividing by 255000 brings the result back to 0..255, rounded. With no ink at all
    // this gives (1000 * 65025 + 127500) / 255000 = 255, and full black gives 0.
    const unsigned r = light[0] * light[3], g = light[1] * light[3], b = light[2] * light[3];
    return static_cast<unsigned char>((299u * r + 587u * g + 114u * b + 127500u) / 255000u);
}

GrayPicture ReadJpeg(const std::string& path, const std::vector<unsigned char>& data) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    errors.manager.emit_message = IgnoreJpegMessage;
    // Declared before the jump point, so a jump back from libjpeg skips no destructor.
    GrayPicture picture;
    std::vector<unsigned char> inks;  // a row of CMYK pixels
    // A nonzero return means a jump from OnJpegError or from the size check below. The
    // decompressor is destroyed and a C++ exception is thrown from here, outside libjpeg's frames.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        throw Failure(path + ": not a readable JPEG picture (" + errors.message + ")");
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // libjpeg turns gray, YCbCr and RGB into gray itself, but not CMYK or YCCK: those are read
    // as CMYK and made gray below.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Adobe's programs store CMYK inverted (255 no ink) and say so with their marker.
    const bool inverted = info.saw_Adobe_marker;
    // For every other color space, libjpeg itself converts the output to one gray sample per
    // pixel.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    // The output size is known only after jpeg_start_decompress. A refusal reuses the jump path,
    // so the libjpeg object is destroyed and the message reads like a decoding error.
    if (info.output_width == 0 || info.output_height == 0 ||
        static_cast<long long>(info.output_width) * info.output_height > kMaxPixels) {
        std::snprintf(errors.message, sizeof errors.message, "%u x %u pixels cannot be printed",
                      info.output_width, info.output_height);
        std::longjmp(errors.jump, 1);
    }
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    if (cmyk) inks.resize(static_cast<std::size_t>(picture.width) * 4);
    // One scanline per call. Gray rows decode straight into the picture, while CMYK rows go
    // through inks and are converted here.
    while (info.output_scanline < info.output_height) {
        unsigned char* out = picture.pixels.data() + static_cast<std::size_t>(info.output_scanline) * picture.width;
        JSAMPROW row = cmyk ? inks.data() : out;
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk)
            for (int x = 0; x < picture.width; ++x) out[x] = GrayOfCmyk(&inks[4 * static_cast<std::size_t>(x)], inverted);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

// Netpbm header: magic, width, height and (not for P4) the largest value, separated by white
// space and comments, then one white-space byte before the pixels.
GrayPicture ReadNetpbm(const std::string& path, const std::vector<unsigned char>& data) {
    // ReadPictureFile has already seen 'P' and a form digit, so data holds at least these two
    // bytes.
    const char form = static_cast<char>(data[1]);
    std::size_t at = 2;
    // Skips white space, and comments up to the end of their line, then reads digits. Accumulation
    // stops at 2^40, so a long run of digits cannot overflow, and CheckSize refuses such values. A
    // field with no digit at all throws.
    const auto number = [&]() -> long long {
        while (at < data.size()) {
            if (data[at] == '#')
                while (at < data.size() && data[at] != '\n') ++at;
            else if (std::isspace(data[at]))
                ++at;
            else
                break;
        }
        long long value = 0;
        std::size_t start = at;
        while (at < data.size() && std::isdigit(data[at]) && value < (1LL << 40)) value = value * 10 + (data[at++] - '0');
        if (at == start) throw Failure(path + ": the netpbm header is damaged");
        return value;
    };
    const long long width = number(), height = number();
    const long long maxValue = form == '4' ? 1 : number();
    // This may step past the end of data; the length check below catches that before any pixel is
    // read.
    ++at;  // the single white-space byte
    CheckSize(path, width, height);
    if (maxValue < 1 || maxValue > 255)
        throw Failure(path + ": only 8-bit netpbm pictures are read (maximum value " +
                      std::to_string(maxValue) + ")");
    // P4 packs eight pixels per byte and pads each row to a whole byte, so a width of 10 takes 2
    // bytes. P6 takes 3 bytes per pixel.
    const std::size_t rowBytes = form == '4' ? static_cast<std::size_t>((width + 7) / 8)
                                             : static_cast<std::size_t>(width) * (form == '6' ? 3 : 1);
    // The check is split in two so that data.size() - at cannot wrap below zero.
    if (data.size() < at || data.size() - at < rowBytes * static_cast<std::size_t>(height))
        throw Failure(path + ": the picture is cut short");
    GrayPicture picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    for (long long y = 0; y < height; ++y) {
        const unsigned char* row = data.data() + at + rowBytes * y;
        unsigned char* out = picture.pixels.data() + width * y;
        for (long long x = 0; x < width; ++x) {
            unsigned value;
            if (form == '4')
                value = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;  // 1 is black
            else if (form == '5')
                value = row[x] * 255u / maxValue;
            else
                value = (299u * row[3 * x] + 587u * row[3 * x + 1] + 114u * row[3 * x + 2]) / 1000 * 255u / maxValue;
            out[x] = static_cast<unsigned char>(value);
        }
    }
    return picture;
}

}  // namespace

GrayPicture ReadPictureFile(const std::string& path) {
    const std::vector<unsigned char> data = ReadFileBytes(path);
    if (data.size() >= 8 && png_sig_cmp(data.data(), 0, 8) == 0) return ReadPng(path, data);
    if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ReadJpeg(path, data);
    if (data.size() >= 2 && data[0] == 'P' && (data[1] == '4' || data[1] == '5' || data[1] == '6'))
        return ReadNetpbm(path, data);
    throw Failure(path + ": not a PNG, JPEG or binary PBM/PGM/PPM picture");
}

GrayPicture ScaleToWidth(const GrayPicture& picture, int width) {
    // The height is rounded to the nearest whole row. For example, 1000 x 500 scaled to 576 gives
    // (500 * 576 + 500) / 1000 = 288. This divides by picture.width, so the picture must have at
    // least one column, as the readers here ensure.
    const long long height =
        std::max<long long>(1, (static_cast<long long>(picture.height) * width + picture.width / 2) / picture.width);
    // Checked before any memory is taken: a thin picture widened would be endless.
    if (width <= 0 || static_cast<long long>(width) * height > kMaxScaledPixels)
        throw Failure("the picture scaled to " + std::to_string(width) + " dots across would be " +
                      std::to_string(height) + " rows long: too large to print (at most " +
                      std::to_string(kMaxScaledPixels / 1000000) + " million dots)");
    // At the same width the rounding above returns the same height, so the picture is returned as
    // it is.
    if (width == picture.width) return picture;
    GrayPicture scaled;
    scaled.width = width;
    scaled.height = static_cast<int>(height);
    scaled.pixels.resize(static_cast<std::size_t>(scaled.width) * scaled.height);
    for (int y = 0; y < scaled.height; ++y) {
        // Source rows [y0, y1) map onto this row, always at least one. When enlarging, several new
        // rows therefore repeat one source row.
        const long long y0 = static_cast<long long>(y) * picture.height / scaled.height;
        const long long y1 = std::max(y0 + 1, static_cast<long long>(y + 1) * picture.height / scaled.height);
        for (int x = 0; x < scaled.width; ++x) {
            const long long x0 = static_cast<long long>(x) * picture.width / scaled.width;
            // Shrinking 1000 columns to 576: column 0 covers source [0, 1), and column 1 covers
            // [1, 3), so two pixels are averaged.
            const long long x1 = std::max(x0 + 1, static_cast<long long>(x + 1) * picture.width / scaled.width);
            unsigned long long sum = 0;
            for (long long sy = y0; sy < y1; ++sy)
                for (long long sx = x0; sx < x1; ++sx) sum += picture.pixels[sy * picture.width + sx];
            scaled.pixels[static_cast<std::size_t>(y) * scaled.width + x] =
                static_cast<unsigned char>(sum / static_cast<unsigned long long>((y1 - y0) * (x1 - x0)));
        }
    }
    return scaled;
}
