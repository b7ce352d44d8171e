// vkprint as a technician runs it: the program itself, as a child process, against the
// virtual test printer on a loopback port. One table of invocations, each checked for the
// exact bytes the printer received, the exit status and what the program printed. Run one
// row with --gtest_filter='*/<row name>'.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <netinet/in.h>
#include <png.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "ProgramRun.h"
#include "TempDir.h"
#include "VirtualPrinter.h"

namespace {

const std::string kProgram = VKPRINT_PROGRAM;

// The picture rows share one content: 8 x 2 pixels, the left half black, the right white.
const Bytes kHalfBlackRaster = Hex("1D 76 30 00 01 00 02 00 F0 F0");

void WritePgm(const std::string& path) {
    std::ofstream file(path, std::ios::binary);
    file << "P5\n# left half black\n8 2\n255\n";
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) file.put(static_cast<char>(x < 4 ? 0 : 255));
}

void WritePng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 8;
    image.height = 2;
    image.format = PNG_FORMAT_GA;  // with alpha: transparent pixels must print as paper
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) {
            pixels.push_back(x < 4 ? 0 : 0);          // gray: black everywhere ...
            pixels.push_back(x < 4 ? 255 : 0);        // ... but the right half transparent
        }
    png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
}

// 16 x 16 pixels, the left half black, as a CMYK JPEG (or YCCK, which libjpeg makes of the
// same CMYK rows): inverted as Adobe's programs store it (255 no ink) when adobe is set.
// Each 8 x 8 block is of one ink, so the picture survives the compression exactly.
void WriteCmykJpeg(const std::string& path, bool adobe, J_COLOR_SPACE stored) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &data, &size);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, stored);
    jpeg_set_quality(&info, 100, TRUE);
    info.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row;
    for (int x = 0; x < 16; ++x) {
        // Black: full key ink, nothing else (C M Y K).
        const unsigned char ink[4] = {0, 0, 0, static_cast<unsigned char>(x < 8 ? 255 : 0)};
        for (unsigned char i : ink) row.push_back(adobe ? static_cast<unsigned char>(255 - i) : i);
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    free(data);
}

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The 16 x 16 half-black picture as the raster command: 2 bytes a row, FF 00.
Bytes HalfBlack16() {
    Bytes bytes = Hex("1D 76 30 00 02 00 10 00");
    for (int y = 0; y < 16; ++y) bytes = bytes + Hex("FF 00");
    return bytes;
}

// A loopback TCP port with nothing listening.
unsigned short ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

struct Row {
    int number;
    std::string name;
    std::vector<std::string> arguments;  // {port} becomes the printer's URI, {dir} the scratch folder
    std::string input;                   // standard input
    int exitStatus;
    Bytes bytes;       // what the printer must have received
    std::string out;   // standard output, exactly
    std::string err;   // a part standard error must contain ("" : must be empty)
    std::function<void(VirtualPrinter&)> setUp = {};
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "row " << row.number << " " << row.name;
}

const char kReadyWords[] =
    "status bytes: 22 18 18 22 (0x16 0x12 0x12 0x16)\n"
    "ready: yes\n"
    "drawer open: no\n"
    "offline: no\n"
    "cover open: no\n"
    "feed button pressed: no\n"
    "paper out: no\n"
    "error: no\n"
    "cutter error: no\n"
    "unrecoverable error: no\n"
    "head temperature or voltage out of range: no\n"
    "paper near end: no\n"
    "printed paper not taken: no\n";

const char kTroubledWords[] =
    "status bytes: 26 44 72 12 (0x1A 0x2C 0x48 0x0C)\n"
    "ready: no\n"
    "drawer open: yes\n"
    "offline: yes\n"
    "cover open: yes\n"
    "feed button pressed: yes\n"
    "paper out: yes\n"
    "error: no\n"
    "cutter error: yes\n"
    "unrecoverable error: no\n"
    "head temperature or voltage out of range: yes\n"
    "paper near end: yes\n"
    "printed paper not taken: no\n";

const Bytes kStatusRequests = Hex("10 04 01 10 04 02 10 04 03 10 04 04");
const Bytes kQrAB = Hex("1D 28 6B 03 00 31 43 06  1D 28 6B 03 00 31 45 31  1D 28 6B 05 00 31 50 30 41 42"
                        "1D 28 6B 03 00 31 51 30");

std::vector<Row> Rows() {
    const auto troubled = [](VirtualPrinter& p) { p.SetStatusBytes({{0x1A, 0x2C, 0x48, 0x0C}}); };
    return {
        // Printing: the exact commands.
        /*  0 */ {0, "text", {"text", "Hello", "--port", "{port}"}, "", 0, Hex("1C 26 1B 39 01") + Ascii("Hello\n"), "", ""},
        /*  1 */ {1, "textKeepsItsLineEnd", {"--port", "{port}", "text", "a\n"}, "", 0, Hex("1C 26 1B 39 01 61 0A"), "", ""},
        /*  2 */ {2, "textGbk", {"text", "\xE4\xB8\xAD\xE6\x96\x87", "--encoding", "gbk", "-p", "{port}"}, "", 0,
                  Hex("1C 26 1B 39 00 D6 D0 CE C4 0A"), "", ""},
        /*  3 */ {3, "textFromStandardInput", {"text", "-", "--port={port}"}, "one\n\xC3\xA9\n", 0,
                  Hex("1C 26 1B 39 01") + Ascii("one\n\xC3\xA9\n"), "", ""},
        /*  4 */ {4, "textStartingWithDash", {"text", "--port", "{port}", "--", "-5 EUR"}, "", 0,
                  Hex("1C 26 1B 39 01") + Ascii("-5 EUR\n"), "", ""},
        /*  5 */ {5, "barcodeCode39", {"barcode", "code39", "39", "--port", "{port}"}, "", 0, Hex("1D 6B 45 02 33 39"), "", ""},
        /*  6 */ {6, "barcodeTypeIgnoresCase", {"barcode", "UPCA", "01234567890", "--port", "{port}"}, "", 0,
                  Hex("1D 6B 41 0B") + Ascii("01234567890"), "", ""},
        /*  7 */ {7, "qrDefaults", {"qr", "AB", "--port", "{port}"}, "", 0,
                  Hex("1D 28 6B 03 00 31 43 06  1D 28 6B 03 00 31 45 31  1D 28 6B 05 00 31 50 30 41 42"
                      "1D 28 6B 03 00 31 51 30"), "", ""},
        /*  8 */ {8, "qrSizeAndLevel", {"qr", "AB", "--size", "4", "--level", "h", "--port", "{port}"}, "", 0,
                  Hex("1D 28 6B 03 00 31 43 04  1D 28 6B 03 00 31 45 33  1D 28 6B 05 00 31 50 30 41 42"
                      "1D 28 6B 03 00 31 51 30"), "", ""},
        /*  9 */ {9, "rawHexForms", {"raw", "1b 40", "0x0a,0x0A", "1D5601", "--port", "{port}"}, "", 0,
                  Hex("1B 40 0A 0A 1D 56 01"), "", ""},
        /*  0 */ {0, "rawFile", {"raw", "--file", "{dir}/job.bin", "--port", "{port}"}, "", 0, Hex("1B 40 00 FF 0A"), "", ""},
        /*  1 */ {1, "cut", {"cut", "--port", "{port}"}, "", 0, Hex("1B 4A 60 1B 69"), "", ""},
        /*  2 */ {2, "cutPartial", {"cut", "--partial", "--port", "{port}"}, "", 0, Hex("1B 4A 60 1B 6D"), "", ""},
        /*  3 */ {3, "drawer", {"drawer", "--port", "{port}"}, "", 0, Hex("1B 70 00 64 64"), "", ""},
        /*  4 */ {4, "drawerPin5", {"drawer", "--pin", "5", "--port", "{port}"}, "", 0, Hex("1B 70 01 64 64"), "", ""},
        /*  5 */ {5, "beep", {"beep", "--count", "2", "--ms", "500", "--port", "{port}"}, "", 0, Hex("1B 42 02 05"), "", ""},
        /*  6 */ {6, "selftest", {"selftest", "--port", "{port}"}, "", 0, Hex("12 54"), "", ""},
        /*  7 */ {7, "imagePgmThreshold", {"image", "{dir}/half.pgm", "--method", "threshold", "--port", "{port}"}, "", 0,
                  kHalfBlackRaster, "", ""},
        /*  8 */ {8, "imagePngTransparentIsPaper", {"image", "{dir}/half.png", "--method", "threshold", "--port", "{port}"}, "", 0,
                  kHalfBlackRaster, "", ""},
        /*  9 */ {9, "imageScaledToWidth", {"image", "{dir}/half.pgm", "--width", "16", "--method", "threshold", "--port", "{port}"},
                  "", 0, Hex("1D 76 30 00 02 00 04 00 FF 00 FF 00 FF 00 FF 00"), "", ""},
        // Asking the printer.
        /* 10 */ {10, "statusInWords", {"status", "--port", "{port}"}, "", 0, kStatusRequests, kReadyWords, ""},
        /* 11 */ {11, "statusJson", {"status", "--json", "--port", "{port}"}, "", 0, kStatusRequests,
                  "{\"bytes\": [22, 18, 18, 22], \"ready\": true, \"drawer_open\": false, \"offline\": false, "
                  "\"cover_open\": false, \"feed_button\": false, \"paper_out\": false, \"error\": false, "
                  "\"cutter_error\": false, \"unrecoverable_error\": false, \"temperature_or_voltage\": false, "
                  "\"paper_near_end\": false, \"paper_not_taken\": false}\n", ""},
        /* 12 */ {12, "statusJsonTroubled", {"status", "--json", "--port", "{port}"}, "", 3, kStatusRequests,
                  "{\"bytes\": [26, 44, 72, 12], \"ready\": false, \"drawer_open\": true, \"offline\": true, "
                  "\"cover_open\": true, \"feed_button\": true, \"paper_out\": true, \"error\": false, "
                  "\"cutter_error\": true, \"unrecoverable_error\": false, \"temperature_or_voltage\": true, "
                  "\"paper_near_end\": true, \"paper_not_taken\": false}\n", "", troubled},
        /* 13 */ {13, "buffer", {"buffer", "--port", "{port}"}, "", 0, Hex("1D 72 01"), "empty\n", ""},
        /* 14 */ {14, "resultPrinted", {"result", "--port", "{port}"}, "", 0, Hex("1D 28 48 06 00 30 30 01 00 00 00"),
                  "printed\n", ""},
        /* 15 */ {15, "resultNotPrinted", {"result", "--port", "{port}"}, "", 1, Hex("1D 28 48 06 00 30 30 01 00 00 00"),
                  "not printed\n", "vkprint: the printer says the ticket was not printed",
                  [](VirtualPrinter& p) { p.SetPrintResult(VirtualPrinter::kNotPrinted); }},
        // Failures: exit 1 with the reason; nothing sent.
        /* 16 */ {16, "invalidUtf8Refused", {"text", "-", "--port", "{port}"}, "ab\xFF", 1, {}, "",
                  "vkprint: cannot print the text: the text is not valid UTF-8: byte 3"},
        /* 17 */ {17, "characterGbkLacks", {"text", "\xE0\xB8\x81", "--encoding", "gbk", "--port", "{port}"}, "", 1, {}, "",
                  "cannot be converted to GBK"},
        /* 18 */ {18, "missingPicture", {"image", "{dir}/none.png", "--port", "{port}"}, "", 1, {}, "",
                  "vkprint: cannot read {dir}/none.png: No such file or directory"},
        /* 19 */ {19, "notAPicture", {"image", "{dir}/job.bin", "--port", "{port}"}, "", 1, {}, "",
                  "not a PNG, JPEG or binary PBM/PGM/PPM picture"},
        // Usage errors: exit 2, nothing sent.
        /* 20 */ {20, "unknownBarcodeType", {"barcode", "qr5", "123", "--port", "{port}"}, "", 2, {}, "",
                  "vkprint: unknown barcode type \"qr5\" (known: upca, upce, ean13, ean8, code39, itf, codabar, "
                  "code93, code128)\nTry 'vkprint barcode --help'.\n"},
        /* 21 */ {21, "invalidHexDigit", {"raw", "1b", "4g", "--port", "{port}"}, "", 2, {}, "",
                  "vkprint: invalid hex \"4g\": 'g' is not a hexadecimal digit\n"},
        /* 22 */ {22, "invalidHexOddDigits", {"raw", "1b4", "--port", "{port}"}, "", 2, {}, "",
                  "vkprint: invalid hex \"1b4\": \"1b4\" has an odd number of digits\n"},
        /* 23 */ {23, "badUriNoHost", {"status", "--port", "tcp://"}, "", 2, {}, "",
                  "vkprint: bad port \"tcp://\": tcp:// needs a host"},
        /* 24 */ {24, "badUriScheme", {"status", "--port", "http://printer"}, "", 2, {}, "",
                  "vkprint: bad port \"http://printer\": the port must start with tcp://, serial:, usb:, lpt:, cups: or file:"},
        /* 25 */ {25, "badUriTcpPort", {"status", "--port", "tcp://127.0.0.1:99999"}, "", 2, {}, "",
                  "the TCP port must be a number from 1 to 65535, not \"99999\""},
        /* 26 */ {26, "badUriSerialSetting", {"status", "--port", "serial:/dev/ttyS0?parity=weird"}, "", 2, {}, "",
                  "parity must be none|odd|even|mark|space, not \"weird\""},
        /* 27 */ {27, "badUriUsb", {"status", "--port", "usb:lp0"}, "", 2, {}, "", "usb: takes a device path"},
        /* 28 */ {28, "noPort", {"cut"}, "", 2, {}, "", "vkprint: cut needs a port: --port URI (or $VKPRINT_PORT)"},
        /* 29 */ {29, "unknownSubcommand", {"print", "--port", "{port}"}, "", 2, {}, "",
                  "vkprint: unknown subcommand \"print\"\nTry 'vkprint --help'.\n"},
        /* 30 */ {30, "unknownOption", {"cut", "--hard", "--port", "{port}"}, "", 2, {}, "", "vkprint: unknown option --hard for cut\n"},
        /* 31 */ {31, "missingArgument", {"barcode", "code39", "--port", "{port}"}, "", 2, {}, "",
                  "vkprint: usage: vkprint barcode TYPE DATA\n"},
        /* 32 */ {32, "badQrLevel", {"qr", "A", "--level", "X", "--port", "{port}"}, "", 2, {}, "",
                  "--level must be one of l, m, q, h, not \"x\""},
        /* 33 */ {33, "jsonWhereThereIsNone", {"cut", "--json", "--port", "{port}"}, "", 2, {}, "", "cut has no --json output"},
        /* 34 */ {34, "noSubcommand", {}, "", 2, {}, "", "usage: vkprint"},
        // Code pages: AUTO picks WPC1252 for the euro and leaves Chinese to GBK.
        /* 35 */ {35, "textAuto", {"text", "Caf\xC3\xA9 \xE2\x82\xAC\n\xE4\xB8\xAD", "--encoding", "auto", "--port", "{port}"},
                  "", 0, Ascii("Caf") + Hex("1C 2E 1B 74 10 E9 20 80 0A 1C 26 D6 D0 0A"), "", ""},
        /* 36 */ {36, "textCodePage", {"text", "\xC5\x81\xC3\xB3" "d\xC5\xBA", "--encoding", "cp852", "--port", "{port}"},
                  "", 0, Hex("1C 2E 1B 74 12 9D A2 64 AB 0A"), "", ""},
        /* 37 */ {37, "characterThePageLacks", {"text", "\xE2\x82\xAC", "--encoding", "cp437", "--port", "{port}"},
                  "", 1, {}, "", "cannot be converted to CP437: character 1 (U+20AC)"},
        /* 38 */ {38, "unknownEncoding", {"text", "a", "--encoding", "latin-2", "--port", "{port}"}, "", 1, {}, "",
                  "\"latin-2\" is not UTF-8, GBK, AUTO or a known code page"},
        // Standard input for pictures and raw bytes; standard output as the port.
        /* 39 */ {39, "imageFromStandardInput", {"image", "-", "--method", "threshold", "--port", "{port}"},
                  std::string("P5\n8 2\n255\n") + std::string("\0\0\0\0\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF", 16),
                  0, kHalfBlackRaster, "", ""},
        /* 40 */ {40, "rawFromStandardInput", {"raw", "-", "--port", "{port}"}, std::string("\x1b\x40\0\xff", 4), 0,
                  Hex("1B 40 00 FF"), "", ""},
        /* 41 */ {41, "rawFileStandardInput", {"raw", "--file", "-", "--port", "{port}"}, "\x1b\x40", 0, Hex("1B 40"), "", ""},
        /* 42 */ {42, "rawEmptyStandardInput", {"raw", "-", "--port", "{port}"}, "", 1, {}, "",
                  "vkprint: standard input is empty: nothing to send\n"},
        /* 43 */ {43, "fileDashIsStandardOutput", {"text", "Hi", "--port", "file:-"}, "", 0, {},
                  "\x1C\x26\x1B\x39\x01Hi\n", ""},
        /* 44 */ {44, "statusCannotAskStandardOutput", {"status", "--port", "file:-"}, "", 1, {}, "",
                  "vkprint: status needs a printer that answers; file:- is standard output\n"},
        // CMYK pictures: Adobe's inverted form and the plain one, as CMYK and as YCCK.
        /* 45 */ {45, "imageCmykJpegAdobe", {"image", "{dir}/adobe-cmyk.jpg", "--method", "threshold", "--port", "{port}"},
                  "", 0, HalfBlack16(), "", ""},
        /* 46 */ {46, "imageYcckJpegAdobe", {"image", "{dir}/adobe-ycck.jpg", "--method", "threshold", "--port", "{port}"},
                  "", 0, HalfBlack16(), "", ""},
        /* 47 */ {47, "imageCmykJpegPlain", {"image", "{dir}/plain-cmyk.jpg", "--method", "threshold", "--port", "{port}"},
                  "", 0, HalfBlack16(), "", ""},
        // A problem the printer reports is the exit status: 3, with the conditions all the same.
        /* 48 */ {48, "statusTroubledInWords", {"status", "--port", "{port}"}, "", 3, kStatusRequests, kTroubledWords, "",
                  troubled},
        /* 49 */ {49, "statusPaperOut", {"status", "--json", "--port", "{port}"}, "", 3, kStatusRequests,
                  "{\"bytes\": [22, 50, 18, 22], \"ready\": false, \"drawer_open\": false, \"offline\": false, "
                  "\"cover_open\": false, \"feed_button\": false, \"paper_out\": true, \"error\": false, "
                  "\"cutter_error\": false, \"unrecoverable_error\": false, \"temperature_or_voltage\": false, "
                  "\"paper_near_end\": false, \"paper_not_taken\": false}\n", "",
                  [](VirtualPrinter& p) { p.SetStatusBytes({{0x16, 0x32, 0x12, 0x16}}); }},
        // --cut ends a printing job with the cut subcommand's bytes: the feed past the cutter
        // (ESC J 96), then the cut.
        /* 50 */ {50, "textCut", {"text", "Hi", "--cut", "--port", "{port}"}, "", 0,
                  Hex("1C 26 1B 39 01") + Ascii("Hi\n") + Hex("1B 4A 60 1B 69"), "", ""},
        /* 51 */ {51, "qrCutPartial", {"qr", "AB", "--cut", "partial", "--port", "{port}"}, "", 0,
                  kQrAB + Hex("1B 4A 60 1B 6D"), "", ""},
        /* 52 */ {52, "imageCutEqualsPartial", {"image", "{dir}/half.pgm", "--method", "threshold", "--cut=partial",
                  "--port", "{port}"}, "", 0, kHalfBlackRaster + Hex("1B 4A 60 1B 6D"), "", ""},
        /* 53 */ {53, "barcodeCutFull", {"barcode", "code39", "39", "--cut", "full", "--port", "{port}"}, "", 0,
                  Hex("1D 6B 45 02 33 39 1B 4A 60 1B 69"), "", ""},
        /* 54 */ {54, "badCutWord", {"text", "a", "--cut=half", "--port", "{port}"}, "", 2, {}, "",
                  "vkprint: --cut takes full|partial, not \"half\"\nTry 'vkprint text --help'.\n"},
        // A usage error points to the help of the subcommand it is about.
        /* 55 */ {55, "unknownOptionPointsToItsHelp", {"cut", "--bogus", "--port", "{port}"}, "", 2, {}, "",
                  "vkprint: unknown option --bogus for cut\nTry 'vkprint cut --help'.\n"},
        /* 56 */ {56, "missingValuePointsToItsHelp", {"qr", "A", "--size"}, "", 2, {}, "",
                  "vkprint: --size needs a value\nTry 'vkprint qr --help'.\n"},
        // An IPv6 address in brackets is a port the grammar takes (the open may still fail).
        /* 57 */ {57, "ipv6InBracketsIsAPort", {"status", "--port", "tcp://[::1"}, "", 2, {}, "",
                  "vkprint: bad port \"tcp://[::1\": \"[::1\" is not an IPv6 address in brackets"},
    };
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class Invocations : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        WritePgm(dir.File("half.pgm"));
        WritePng(dir.File("half.png"));
        std::ofstream(dir.File("job.bin"), std::ios::binary) << std::string("\x1b\x40\x00\xff\x0a", 5);
        WriteCmykJpeg(dir.File("adobe-cmyk.jpg"), true, JCS_CMYK);
        WriteCmykJpeg(dir.File("adobe-ycck.jpg"), true, JCS_YCCK);
        WriteCmykJpeg(dir.File("plain-cmyk.jpg"), false, JCS_CMYK);
    }
    TempDir dir;
};

}  // namespace

TEST_P(Invocations, Run) {
    const Row& row = GetParam();
    VirtualPrinter printer;
    if (row.setUp) row.setUp(printer);
    const unsigned short port = printer.ListenTcp(0);
    ASSERT_NE(port, 0) << printer.LastError();
    const std::string uri = "tcp://127.0.0.1:" + std::to_string(port);
    std::vector<std::string> arguments = {kProgram};
    for (const std::string& a : row.arguments) arguments.push_back(Replace(Replace(a, "{port}", uri), "{dir}", dir.path()));
    ProgramOptions options;
    options.input = row.input;
    options.unset = {"VKPRINT_PORT"};
    const ProgramRun run = RunProgram(arguments, options);

    EXPECT_EQ(run.exitStatus, row.exitStatus) << row << "\nstderr: " << run.err;
    EXPECT_EQ(run.out, row.out) << row;
    const std::string err = Replace(row.err, "{dir}", dir.path());
    if (err.empty())
        EXPECT_EQ(run.err, "") << row;
    else
        EXPECT_NE(run.err.find(err), std::string::npos) << row << "\nstderr: " << run.err;
    // The printer has all the bytes once the program has ended and closed its connection.
    if (!row.bytes.empty()) printer.WaitForBytes(row.bytes.size(), std::chrono::seconds(5));
    EXPECT_EQ(ToHex(printer.Received()), ToHex(row.bytes)) << row;
}

INSTANTIATE_TEST_SUITE_P(Vkprint, Invocations, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// A port that refuses: exit 1 and the library's sentence, naming the port and the reason.
TEST(VkprintFailures, RefusedPort) {
    const std::string uri = "tcp://127.0.0.1:" + std::to_string(ClosedPort());
    ProgramOptions options;
    options.unset = {"VKPRINT_PORT"};
    const ProgramRun run = RunProgram({kProgram, "status", "--port", uri}, options);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("vkprint: cannot open " + uri + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("refused"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
}

// The port can come from the environment; file: ports receive the same bytes.
TEST(VkprintPorts, EnvironmentAndFilePort) {
    TempDir dir;
    const std::string path = dir.File("out.bin");
    ProgramOptions options;
    options.environment = {"VKPRINT_PORT=file:" + path};
    const ProgramRun run = RunProgram({kProgram, "text", "Hi"}, options);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(ToHex(ReadFileBytes(path)), ToHex(Hex("1C 26 1B 39 01 48 69 0A")));
}

// The run-length form is the library's own: the program must send exactly what
// Pos_PrintPicture would, one command per row.
TEST(VkprintImage, RunLengthRowsPerRow) {
    TempDir dir;
    WritePgm(dir.File("half.pgm"));
    const std::string path = dir.File("out.bin");
    const ProgramRun run = RunProgram({kProgram, "image", dir.File("half.pgm"), "--method", "threshold",
                                       "--form", "rle", "--port", "file:" + path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const Bytes written = ReadFileBytes(path);
    ASSERT_FALSE(written.empty());
    // Two rows of identical content: the bytes are two equal halves.
    ASSERT_EQ(written.size() % 2, 0u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + written.size() / 2),
              Bytes(written.begin() + written.size() / 2, written.end()))
        << ToHex(written);
}

TEST(VkprintHelp, EverySubcommandHasHelp) {
    for (const char* name : {"ports", "discover", "status", "buffer", "result", "text", "barcode", "qr", "image",
                             "raw", "cut", "drawer", "beep", "selftest"}) {
        const ProgramRun run = RunProgram({kProgram, name, "--help"});
        EXPECT_EQ(run.exitStatus, 0) << name;
        EXPECT_EQ(run.out.rfind(std::string("usage: vkprint ") + name, 0), 0u) << name << ": " << run.out;
        EXPECT_EQ(run.err, "") << name;
    }
    const ProgramRun general = RunProgram({kProgram, "--help"});
    EXPECT_EQ(general.exitStatus, 0);
    EXPECT_NE(general.out.find("tcp://HOST[:PORT]"), std::string::npos);
    const ProgramRun version = RunProgram({kProgram, "--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, std::string("vkprint ") + VKPRINT_VERSION + " (library " + VKPRINT_VERSION + ")\n");
}

TEST(VkprintPorts, ListsAsJson) {
    const ProgramRun run = RunProgram({kProgram, "ports", "--json"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.front(), '[');
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "]\n");
}

// Ctrl-C in the middle of a write that cannot finish (the printer stopped reading): the
// program ends promptly, says how far it got and exits 130.
TEST(VkprintInterrupt, CtrlCEndsAStuckWrite) {
    TempDir dir;
    const std::string path = dir.File("big.bin");
    std::ofstream(path, std::ios::binary) << std::string(16 * 1024 * 1024, 'x');
    VirtualPrinter printer;
    const unsigned short port = printer.ListenTcp(0);
    ASSERT_NE(port, 0);
    // The printer takes the connection but reads nothing, so the write gets stuck with the
    // connection's buffers full; Ctrl-C comes a second after the program connected (the file
    // is read before, so by then it is writing, however slow this build is).
    printer.SetReading(false);
    ProgramOptions options;
    std::chrono::steady_clock::time_point connectedAt{};
    options.interruptWhen = [&] {
        if (connectedAt == std::chrono::steady_clock::time_point{}) {
            if (printer.ConnectionsAccepted() == 0) return false;
            connectedAt = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - connectedAt > std::chrono::seconds(1);
    };
    options.limitMs = 60000;  // the chunk time-out alone would be 20 s
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = RunProgram(
        {kProgram, "raw", "--file", path, "--port", "tcp://127.0.0.1:" + std::to_string(port)}, options);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 130) << run.err;
    EXPECT_NE(run.err.find("vkprint: interrupted: "), std::string::npos) << run.err;
    // What went into the system's buffers is not what the printer read: both are said.
    EXPECT_NE(run.err.find(" of 16777216 bytes handed to the system, "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" taken by the printer\n"), std::string::npos) << run.err;
    EXPECT_LT(seconds, 15.0) << "Ctrl-C must end the write at once, not after the time-out";
}

// A serial port named with settings (those a pseudo-terminal can take): the virtual printer
// answers the status request through the whole serial path.
// The Python package's long setting names are read too.
TEST(VkprintPorts, SerialWithSettings) {
    for (const std::string settings : {"?baud=19200&data=8&parity=none&stop=2&flow=xon",
                                       "?baud=19200&databits=8&stopbits=2&flow=rts"}) {
        VirtualPrinter printer;
        const std::string device = printer.OpenPseudoTerminal();
        ASSERT_NE(device, "") << printer.LastError();
        const ProgramRun run =
            RunProgram({kProgram, "status", "--json", "--port", "serial:" + device + settings});
        EXPECT_EQ(run.exitStatus, 0) << settings << ": " << run.err;
        EXPECT_EQ(run.out.rfind("{\"bytes\": [22, 18, 18, 22]", 0), 0u) << run.out;
        EXPECT_EQ(ToHex(printer.Received()), ToHex(kStatusRequests));
    }
}

// Device ports that do not exist: exit 1, one line naming the port and the library's reason.
TEST(VkprintPorts, MissingDevicesSayWhich) {
    for (const std::string uri : {"usb:0483:5743", "usb:/dev/usb/lp-none", "lpt:/dev/lp-none",
                                  "serial:/dev/tty-none?baud=115200"}) {
        const ProgramRun run = RunProgram({kProgram, "selftest", "--port", uri});
        EXPECT_EQ(run.exitStatus, 1) << uri << ": " << run.err;
        EXPECT_EQ(run.err.rfind("vkprint: cannot open " + uri + ": ", 0), 0u) << run.err;
        EXPECT_GT(run.err.size(), ("vkprint: cannot open " + uri + ": \n").size()) << "a reason: " << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
}

// A job is done when the printer has all of it: the printer's answers to the status requests
// inside the job, never read, must not cut its end off; a printer that stops reading fails
// the run with the count.
TEST(VkprintDelivery, ARawJobArrivesWholeOrTheRunFails) {
    TempDir dir;
    const std::string path = dir.File("job.bin");
    {
        Bytes job(300 * 1024);
        for (std::size_t i = 0; i < job.size(); ++i)
            job[i] = static_cast<std::uint8_t>(0x20 + (i * 7) % 0x5f);
        for (std::size_t at : {std::size_t{50000}, std::size_t{150000}, job.size() - 3}) {
            job[at] = 0x10;
            job[at + 1] = 0x04;
            job[at + 2] = 0x01;
        }
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(job.data()), static_cast<std::streamsize>(job.size()));
    }
    ProgramOptions options;
    options.unset = {"VKPRINT_PORT"};
    for (int run = 0; run < 5; ++run) {
        VirtualPrinter printer;
        printer.SetRecording(false);
        const unsigned short port = printer.ListenTcp();
        ASSERT_NE(port, 0);
        const ProgramRun result = RunProgram(
            {kProgram, "raw", "--file", path, "--port", "tcp://127.0.0.1:" + std::to_string(port)},
            options);
        EXPECT_EQ(result.exitStatus, 0) << "run " << run << ": " << result.err;
        ASSERT_TRUE(printer.WaitForConnectionsEnded(1, std::chrono::milliseconds(5000)));
        EXPECT_EQ(printer.ReceivedCount(), 300u * 1024u) << "run " << run;
    }

    VirtualPrinter stalled;
    stalled.SetRecording(false);
    stalled.StopReadingAfter(100000);
    const unsigned short port = stalled.ListenTcp();
    ASSERT_NE(port, 0);
    const ProgramRun result = RunProgram(
        {kProgram, "raw", "--file", path, "--port", "tcp://127.0.0.1:" + std::to_string(port)},
        options);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.err.find("did not take the last "), std::string::npos) << result.err;
}

// Nothing to cancel: Ctrl-C while the program waits for a status answer that never comes
// ends the run as a shell expects, 128 + SIGINT.
TEST(VkprintInterrupt, CtrlCWhileWaitingExits130) {
    VirtualPrinter printer;
    printer.SetSilent(true);
    const unsigned short port = printer.ListenTcp(0);
    ASSERT_NE(port, 0);
    ProgramOptions options;
    options.unset = {"VKPRINT_PORT"};
    options.interruptWhen = [&] { return printer.ConnectionsAccepted() > 0; };
    const ProgramRun run = RunProgram(
        {kProgram, "status", "--timeout", "30", "--port", "tcp://127.0.0.1:" + std::to_string(port)}, options);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 130) << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
}

// `ports` prints what the man page says: one URI a line, the same URIs --json lists.
TEST(VkprintPorts, OneUriALine) {
    const ProgramRun words = RunProgram({kProgram, "ports"});
    const ProgramRun json = RunProgram({kProgram, "ports", "--json"});
    ASSERT_EQ(words.exitStatus, 0) << words.err;
    std::string fromJson;
    const std::string key = "\"uri\": \"";
    for (std::size_t at = json.out.find(key); at != std::string::npos; at = json.out.find(key, at + 1)) {
        const std::size_t start = at + key.size();
        fromJson += json.out.substr(start, json.out.find('"', start) - start) + "\n";
    }
    EXPECT_EQ(words.out, fromJson);
    EXPECT_EQ(words.out.find(' '), std::string::npos) << words.out;
}

// file:- appends to whatever standard output is, as a shell redirection does: it never
// reopens or empties it.
TEST(VkprintPorts, FileDashKeepsWhatStandardOutputHeld) {
    TempDir dir;
    const std::string path = dir.File("tickets.bin");
    std::ofstream(path, std::ios::binary) << "first\n";
    const ProgramRun run = RunProgram({"/bin/sh", "-c", "\"$0\" raw 41 42 --port file:- >> \"$1\"", kProgram, path});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(FileText(path), "first\nAB");
}
