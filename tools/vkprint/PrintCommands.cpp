#include "PrintCommands.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>

#include "CommandComposer.h"
#include "Failure.h"
#include "FileBytes.h"
#include "HexArguments.h"
#include "JobSender.h"
#include "PictureFile.h"
#include "PrinterPort.h"
#include "vkprinter.h"

namespace {

// The cut of the cut subcommand; --cut on the printing subcommands ends their job with the
// very same bytes.
// The cutter sits above the print line: what was printed last must pass it first.
void ComposeCut(PrinterHandle* h, bool partial, int feedDots = VK_CUT_FEED_DOTS) {
    if (feedDots > 0) CommandComposer::Require(Pos_FeedDots(h, feedDots), "cannot feed the paper");
    CommandComposer::Require(partial ? Pos_HalfCutPaper(h) : Pos_FullCutPaper(h), "cannot cut");
}

// Builds the job with compose(handle of the scratch port), then sends it. A subcommand that
// takes --cut [full|partial] ends its job with that cut.
template <typename Compose>
int ComposeAndSend(const Invocation& invocation, const std::string& label, Compose&& compose) {
    // The port is opened first: a printer that cannot be reached is the likelier trouble.
    const int paperDots = invocation.PaperDots();
    PrinterPort port(invocation);
    std::vector<unsigned char> job;
    {
        CommandComposer composer;
        // Pictures wider than the paper are scaled down to it rather than cut off.
        CommandComposer::Require(Pos_SetPaperWidth(composer.Handle(), paperDots), "cannot prepare the job");
        compose(composer.Handle());
        if (invocation.Has("--cut")) ComposeCut(composer.Handle(), invocation.Value("--cut", "") == "partial");
        job = composer.Take();
    }
    SendJob(port, job, label);
    port.Finish();
    return 0;
}

// Held to the file limit: an endless pipe is refused rather than read until memory runs out.
std::string ReadAll(std::istream& in) {
    std::string text;
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxInputBytes) throw Failure(TooLargeMessage("standard input"));
    }
    return text;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The word of an option, checked against its list.
int Choose(const Invocation& invocation, const std::string& option,
           const std::vector<std::pair<std::string, int>>& words, const std::string& fallback) {
    const std::string word = Lower(invocation.Value(option, fallback));
    std::string list;
    for (const auto& entry : words) {
        if (word == entry.first) return entry.second;
        list += (list.empty() ? "" : ", ") + entry.first;
    }
    throw UsageError(option + " must be one of " + list + ", not \"" + word + "\"");
}

}  // namespace

const std::vector<std::pair<std::string, int>>& BarcodeTypes() {
    static const std::vector<std::pair<std::string, int>> types = {
        {"upca", VK_BARCODE_UPCA},     {"upce", VK_BARCODE_UPCE},     {"ean13", VK_BARCODE_EAN13},
        {"ean8", VK_BARCODE_EAN8},     {"code39", VK_BARCODE_CODE39}, {"itf", VK_BARCODE_ITF},
        {"codabar", VK_BARCODE_CODABAR}, {"code93", VK_BARCODE_CODE93}, {"code128", VK_BARCODE_CODE128},
    };
    return types;
}

int RunText(const Invocation& invocation) {
    // utf8 and gbk put the printer into multi-byte mode first; "auto" and code page names
    // ("cp858", "wpc1252" ...) leave the switching to the SDK, which names a bad one.
    const std::string encoding = Lower(invocation.Value("--encoding", "utf8"));
    const bool multiByte = encoding == "utf8" || encoding == "utf-8" || encoding == "gbk";
    const bool gbk = encoding == "gbk";
    std::string text = invocation.arguments[0];
    if (text == "-") text = ReadAll(std::cin);
    if (text.find('\0') != std::string::npos)
        throw Failure("the text holds a zero byte at byte " + std::to_string(text.find('\0') + 1) +
                      ": text must not contain binary data (use raw --file)");
    // A text ends its line, so the printer prints it now rather than with the next one.
    if (text.empty() || text.back() != '\n') text += '\n';
    return ComposeAndSend(invocation, "text", [&](PrinterHandle* h) {
        if (!multiByte) {
            CommandComposer::Require(Pos_PrintTextUtf8Bytes(h, text.c_str(), encoding.c_str()),
                                     "cannot print the text");
            return;
        }
        CommandComposer::Require(Pos_SetMultiByteMode(h), "cannot prepare the text");
        CommandComposer::Require(Pos_SetMultiByteEncoding(h, gbk ? VK_ENCODING_GBK : VK_ENCODING_UTF8),
                                 "cannot prepare the text");
        CommandComposer::Require(Pos_PrintTextUtf8Bytes(h, text.c_str(), gbk ? "GBK" : "UTF-8"),
                                 "cannot print the text");
    });
}

int RunBarcode(const Invocation& invocation) {
    const std::string name = Lower(invocation.arguments[0]);
    int type = -1;
    std::string names;
    for (const auto& entry : BarcodeTypes()) {
        if (entry.first == name) type = entry.second;
        names += (names.empty() ? "" : ", ") + entry.first;
    }
    if (type < 0) throw UsageError("unknown barcode type \"" + invocation.arguments[0] + "\" (known: " + names + ")");
    const std::string& data = invocation.arguments[1];
    return ComposeAndSend(invocation, "barcode", [&](PrinterHandle* h) {
        CommandComposer::Require(Pos_PrintBarcode(h, type, data.c_str()), "cannot print the barcode");
    });
}

int RunQr(const Invocation& invocation) {
    const int size = static_cast<int>(invocation.Number("--size", 6, 1, 16));
    const int level = Choose(invocation, "--level",
                             {{"l", VK_QR_LEVEL_L}, {"m", VK_QR_LEVEL_M}, {"q", VK_QR_LEVEL_Q}, {"h", VK_QR_LEVEL_H}},
                             "m");
    const std::string& data = invocation.arguments[0];
    return ComposeAndSend(invocation, "qr", [&](PrinterHandle* h) {
        CommandComposer::Require(Pos_PrintQRCode(h, size, level, data.c_str()), "cannot print the QR code");
    });
}

int RunImage(const Invocation& invocation) {
    const int method = Choose(invocation, "--method",
                              {{"dither", VK_BINARIZE_DITHER}, {"threshold", VK_BINARIZE_THRESHOLD}}, "dither");
    const int form = Choose(invocation, "--form",
                            {{"plain", VK_RASTER_PLAIN}, {"rle", VK_RASTER_RLE}, {"jbig", VK_RASTER_JBIG}}, "plain");
    const long width = invocation.Number("--width", 0, 1, 65535);
    const int paperDots = invocation.PaperDots();
    GrayPicture picture = ReadPictureFile(invocation.arguments[0]);
    // No wider than the paper: the printer would cut off what lies past its head.
    const int targetWidth = std::min(width ? static_cast<int>(width) : picture.width, paperDots);
    picture = ScaleToWidth(picture, targetWidth);
    return ComposeAndSend(invocation, "image", [&](PrinterHandle* h) {
        CommandComposer::Require(
            Pos_PrintPicture(h, picture.pixels.data(), static_cast<int>(picture.pixels.size()), picture.width,
                             picture.height, picture.width, VK_PIXEL_GRAY8, method, form),
            "cannot print the picture");
    });
}

int RunRaw(const Invocation& invocation) {
    std::vector<unsigned char> bytes;
    if (invocation.Has("--file")) {
        if (!invocation.arguments.empty()) throw UsageError("raw takes hex bytes or --file, not both");
        const std::string path = invocation.Value("--file", "");
        bytes = ReadFileBytes(path);
        if (bytes.empty()) throw Failure((path == "-" ? "standard input" : path) + " is empty: nothing to send");
    } else if (invocation.arguments.size() == 1 && invocation.arguments[0] == "-") {
        bytes = ReadFileBytes("-");
        if (bytes.empty()) throw Failure("standard input is empty: nothing to send");
    } else {
        if (invocation.arguments.empty()) throw UsageError("raw needs hex bytes or --file F");
        bytes = ParseHexArguments(invocation.arguments);
    }
    PrinterPort port(invocation);
    SendJob(port, bytes, "raw");
    port.Finish();
    return 0;
}

int RunCut(const Invocation& invocation) {
    const bool partial = invocation.Has("--partial");
    const int feed = static_cast<int>(invocation.Number("--feed", VK_CUT_FEED_DOTS, 0, 255));
    return ComposeAndSend(invocation, "cut", [&](PrinterHandle* h) { ComposeCut(h, partial, feed); });
}

int RunDrawer(const Invocation& invocation) {
    const long pin = invocation.Number("--pin", 2, 2, 5);
    if (pin != 2 && pin != 5) throw UsageError("--pin must be 2 or 5 (the drawer connector's pin)");
    return ComposeAndSend(invocation, "drawer", [&](PrinterHandle* h) {
        // 100 units on and off (200 ms at the usual 2 ms unit) open every common drawer.
        CommandComposer::Require(
            Pos_KickOutDrawer(h, pin == 2 ? VK_DRAWER_PIN_2 : VK_DRAWER_PIN_5, 100, 100),
            "cannot open the drawer");
    });
}

int RunBeep(const Invocation& invocation) {
    const int count = static_cast<int>(invocation.Number("--count", 1, 1, 9));
    const int ms = static_cast<int>(invocation.Number("--ms", 300, 100, 900));
    return ComposeAndSend(invocation, "beep", [&](PrinterHandle* h) {
        CommandComposer::Require(Pos_Beep(h, count, ms), "cannot beep");
    });
}

int RunSelfTest(const Invocation& invocation) {
    return ComposeAndSend(invocation, "selftest", [&](PrinterHandle* h) {
        CommandComposer::Require(Pos_PrintSelfTestPage(h), "cannot start the self-test");
    });
}
