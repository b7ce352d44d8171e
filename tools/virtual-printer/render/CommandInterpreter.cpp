/*
 * Turns a receipt-printer command stream into pictures of the printed paper, handing each finished
 * job to the job sink and each remark to the log sink. Feed buffers the incoming bytes and calls
 * Step repeatedly: runs of printable bytes go to PrintText, and control bytes are matched against
 * the kCommands table, which gives each command's length and handler. A command that is still
 * incomplete stays in pending_ until the next Feed, and EndOfStream must be called last to flush
 * it, the pending line and the current job. Standard-mode text is gathered in line_ and laid onto
 * the PaperCanvas at row y_ when the line ends, page mode draws into page_ through a turned print
 * area until ESC FF or FF copies it out, and label mode draws into label_ until SUB O prints it.
 * Drawing is held to credit_, which Feed earns per byte used and Charge is given estimated costs
 * for, and a cut ends a job while keeping its paper as lastJob_ so that later beep and drawer
 * marks land on it.
 */
#include "CommandInterpreter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "JbigBandDecoder.h"
#include "SymbolRenderer.h"

#ifndef VK_RENDER_LATIN_FONT
// Default font files, used unless the build defines these macros; DefaultFonts hands both to the
// glyph renderer.
#define VK_RENDER_LATIN_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
#endif
#ifndef VK_RENDER_CJK_FONT
#define VK_RENDER_CJK_FONT "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
#endif

namespace {

// Lead bytes of the escape families. When no table row matches, Step skips any of these together
// with the byte that follows it as one unknown command.
constexpr std::uint8_t kDle = 0x10, kDc2 = 0x12, kSub = 0x1A, kEsc = 0x1B, kFs = 0x1C,
                       kGs = 0x1D, kUs = 0x1F;
// No command is longer than this; a longer announced length is a damaged header.
constexpr std::size_t kMaxCommand = 16u << 20;
// Zero-terminated data longer than this is not a label command's text.
constexpr std::size_t kMaxTerminatedData = 4096;
// What a length measure gives for a command whose own bytes show it is damaged.
constexpr std::size_t kMalformed = static_cast<std::size_t>(-1);
// LabelPageBegin refuses a label page wider or taller than this many dots.
constexpr int kMaxLabelSide = 4096;
// LabelPagePrint lowers any larger copy count to this.
constexpr int kMaxLabelCopies = 16;
// Blank rows fed before and after each label copy, and by LabelFeed.
constexpr int kLabelGap = 16;
constexpr int kTextBaseline = 3;  // dots from a text cell's bottom to the vertical position

// Little-endian 16-bit field, 0..65535: the bytes 34 12 give 0x1234, that is 4660.
int Word(const std::uint8_t* b) { return b[0] | b[1] << 8; }

// Page-mode positions move by sums the stream chooses; kept in a range where no sum of them
// can overflow.
int ClampedPosition(long long position) {
    return static_cast<int>(std::clamp<long long>(position, -CommandInterpreter::kMaxPosition,
                                                  CommandInterpreter::kMaxPosition));
}
// Big-endian 16-bit field, used only by FillPageRect: the bytes 01 2C give 300.
int WordHighFirst(const std::uint8_t* b) { return b[0] << 8 | b[1]; }

// Space-separated upper-case hex for log entries, e.g. {0x1B, 0x40} gives "1B 40"; each four-byte
// cell holds an optional space, two digits and the terminator.
std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    char cell[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(cell, sizeof cell, i ? " %02X" : "%02X", bytes[i]);
        text += cell;
    }
    return text;
}

}  // namespace

// One row per command: its leading bytes, its length when fixed (0: measured by `length`
// from the bytes), and its handler. Rows with a longer prefix come before shorter ones that
// share its start.
struct CommandInterpreter::CommandEntry {
    const char* name;
    // Only this many bytes of prefix are compared, from 1 to 3; the unused prefix bytes are zero
    // padding.
    std::uint8_t prefixLength;
    std::uint8_t prefix[3];
    std::size_t fixedLength;
    // Returns 0 while too few bytes are present to tell the length, kMalformed when the bytes show
    // damage, and otherwise the whole command's length, prefix included.
    std::size_t (*length)(const std::uint8_t* bytes, std::size_t available);
    // Called with the whole command, prefix included, once every byte of it is buffered.
    void (CommandInterpreter::*run)(const std::uint8_t* command, std::size_t length);
};

namespace {
using CI = CommandInterpreter;
}

// Table-row builders: FIXED rows carry a byte count and no measure, MEASURED rows carry length 0
// and a measure; the digit gives the prefix length when it is not 2.
#define FIXED(name, b0, b1, size, handler) {name, 2, {b0, b1, 0}, size, nullptr, &CI::handler}
#define FIXED1(name, b0, size, handler) {name, 1, {b0, 0, 0}, size, nullptr, &CI::handler}
#define FIXED3(name, b0, b1, b2, size, handler) {name, 3, {b0, b1, b2}, size, nullptr, &CI::handler}
#define MEASURED(name, b0, b1, measure, handler) {name, 2, {b0, b1, 0}, 0, &CI::measure, &CI::handler}
#define MEASURED3(name, b0, b1, b2, measure, handler) \
    {name, 3, {b0, b1, b2}, 0, &CI::measure, &CI::handler}

// FindCommand takes the first row whose prefix matches, so order decides between rows that share a
// start. Several commands share a handler: ESC i and ESC m both go to Cut, which tells them apart
// by their second byte, ESC E and ESC G both set emphasis, and the Ignore rows are recognised only
// so that their bytes are skipped whole.
const CommandInterpreter::CommandEntry CommandInterpreter::kCommands[] = {
    // Single control bytes.
    FIXED1("LF", 0x0A, 1, LineFeed),
    FIXED1("CR", 0x0D, 1, CarriageReturn),
    FIXED1("HT", 0x09, 1, HorizontalTab),
    FIXED1("FF", 0x0C, 1, FormFeed),
    FIXED1("CAN", 0x18, 1, Cancel),
    // Printer control.
    FIXED("ESC @ reset", kEsc, 0x40, 2, Reset),
    FIXED("DC2 T self-test", kDc2, 0x54, 2, SelfTest),
    FIXED("ESC B beep", kEsc, 0x42, 4, Beep),
    FIXED("ESC p drawer pulse", kEsc, 0x70, 5, KickDrawer),
    FIXED("DLE EOT status request", kDle, 0x04, 3, Ignore),
    FIXED("GS r status request", kGs, 0x72, 3, Ignore),
    // Paper and cutter.
    FIXED("ESC d feed lines", kEsc, 0x64, 3, FeedLines),
    FIXED("ESC J feed dots", kEsc, 0x4A, 3, FeedDots),
    FIXED("ESC i full cut", kEsc, 0x69, 2, Cut),
    FIXED("ESC m partial cut", kEsc, 0x6D, 2, Cut),
    MEASURED("GS V cut", kGs, 0x56, LengthOfCut, CutWithMode),
    // Text format.
    FIXED("ESC a alignment", kEsc, 0x61, 3, SetAlignment),
    FIXED("ESC SP right spacing", kEsc, 0x20, 3, SetRightSpacing),
    FIXED("ESC 3 line spacing", kEsc, 0x33, 3, SetLineSpacing),
    FIXED("ESC 2 default line spacing", kEsc, 0x32, 2, SetDefaultLineSpacing),
    FIXED("ESC E emphasis", kEsc, 0x45, 3, SetEmphasized),
    FIXED("ESC G double strike", kEsc, 0x47, 3, SetEmphasized),
    FIXED("ESC - underline", kEsc, 0x2D, 3, SetUnderline),
    FIXED("FS - multi-byte underline", kFs, 0x2D, 3, SetMultiByteUnderline),
    FIXED("ESC ! print modes", kEsc, 0x21, 3, SetPrintModes),
    FIXED("ESC M font", kEsc, 0x4D, 3, SelectFont),
    FIXED("ESC t code table", kEsc, 0x74, 3, SelectCodePage),
    FIXED("ESC R character set", kEsc, 0x52, 3, Ignore),
    FIXED("GS ! character size", kGs, 0x21, 3, SetCharacterSize),
    FIXED("GS L left margin", kGs, 0x4C, 4, SetLeftMargin),
    FIXED("ESC $ horizontal position", kEsc, 0x24, 4, SetHorizontalPosition),
    FIXED("GS $ vertical position", kGs, 0x24, 4, SetVerticalPosition),
    FIXED("FS & multi-byte mode", kFs, 0x26, 2, EnterMultiByteMode),
    FIXED("FS . single-byte mode", kFs, 0x2E, 2, LeaveMultiByteMode),
    FIXED("ESC 9 multi-byte encoding", kEsc, 0x39, 3, SetMultiByteEncoding),
    FIXED("FS S multi-byte spacing", kFs, 0x53, 4, SetMultiByteSpacing),
    // Barcodes and QR codes.
    FIXED("GS w barcode width", kGs, 0x77, 3, SetBarcodeWidth),
    FIXED("GS h barcode height", kGs, 0x68, 3, SetBarcodeHeight),
    FIXED("GS H HRI position", kGs, 0x48, 3, SetHriPosition),
    FIXED("GS f HRI font", kGs, 0x66, 3, SetHriFont),
    MEASURED("GS k barcode", kGs, 0x6B, LengthOfBarcode, PrintBarcode),
    MEASURED3("GS ( k QR code", kGs, 0x28, 0x6B, LengthWithWord16At3, QrCodeFunction),
    // Graphics.
    MEASURED("GS ' lines", kGs, 0x27, LengthOfLines, PrintHorizontalLines),
    MEASURED("GS v 0 raster", kGs, 0x76, LengthOfRaster, PrintStandardRaster),
    MEASURED3("US ( P run-length raster row", kUs, 0x28, 0x50, LengthWithWord16At3, PrintRunLengthRow),
    MEASURED3("US ( J JBIG raster band", kUs, 0x28, 0x4A, LengthWithWord16At3, PrintJbigBand),
    // Page mode.
    FIXED("GS P motion units", kGs, 0x50, 4, Ignore),
    FIXED("ESC L page mode", kEsc, 0x4C, 2, SelectPageMode),
    FIXED("ESC S standard mode", kEsc, 0x53, 2, SelectStandardMode),
    FIXED("ESC W page area", kEsc, 0x57, 10, SetPageArea),
    FIXED("ESC T page direction", kEsc, 0x54, 3, SetPageDirection),
    MEASURED3("US ( R page rectangle", kUs, 0x28, 0x52, LengthWithWord16At3, FillPageRect),
    FIXED("ESC FF print page", kEsc, 0x0C, 2, PrintPage),
    // Black-mark paper and print quality: no mark on the paper.
    MEASURED3("US ESC US black-mark setting", kUs, kEsc, kUs, LengthOfBlackMarkSetting, Ignore),
    FIXED("GS FF find black mark", kGs, 0x0C, 2, Ignore),
    MEASURED3("GS ( F black-mark position", kGs, 0x28, 0x46, LengthWithWord16At3, Ignore),
    MEASURED3("US ( s print quality", kUs, 0x28, 0x73, LengthWithWord16At3, Ignore),
    FIXED("ESC 7 heating", kEsc, 0x37, 5, Ignore),
    MEASURED3("GS ( H print-result request", kGs, 0x28, 0x48, LengthWithWord16At3, Ignore),
    // Label commands.
    MEASURED3("US ( L label mode", kUs, 0x28, 0x4C, LengthWithWord16At3, LabelModeSwitch),
    FIXED("US c calibrate label", kUs, 0x63, 2, LabelCalibrate),
    FIXED3("SUB [ label page begin", kSub, 0x5B, 0x01, 12, LabelPageBegin),
    FIXED3("SUB ] label page end", kSub, 0x5D, 0x00, 3, LabelPageEnd),
    FIXED3("SUB O label print", kSub, 0x4F, 0x01, 4, LabelPagePrint),
    MEASURED3("SUB T label text", kSub, 0x54, 0x01, LengthOfLabelTextOrBarcode, LabelDrawText),
    MEASURED3("SUB 0 label barcode", kSub, 0x30, 0x00, LengthOfLabelTextOrBarcode, LabelDrawBarcode),
    FIXED3("SUB & label rectangle", kSub, 0x26, 0x01, 14, LabelDrawRect),
    MEASURED3("SUB ! label bitmap", kSub, 0x21, 0x01, LengthOfLabelRaster, LabelDrawBitmap),
    FIXED3("SUB FF feed label", kSub, 0x0C, 0x00, 3, LabelFeed),
};

#undef FIXED
#undef FIXED1
#undef FIXED3
#undef MEASURED
#undef MEASURED3

// The two font paths built into this program, Latin first, then the fallback for CJK text.
CommandInterpreter::Fonts CommandInterpreter::DefaultFonts() {
    return Fonts{VK_RENDER_LATIN_FONT, VK_RENDER_CJK_FONT};
}

// The paper width is held to 8..4096 dots and rounded down to whole bytes: 580 gives 576, and 3
// gives 8.
CommandInterpreter::CommandInterpreter(int paperDots, JobSink jobs, LogSink log, Fonts fonts)
    : paperDots_(std::clamp(paperDots, 8, 4096) & ~7), jobSink_(std::move(jobs)),
      logSink_(std::move(log)), glyphs_(fonts.latin, fonts.cjk) {}

CommandInterpreter::~CommandInterpreter() = default;

// ---------------------------------------------------------------------------------------------
// Dispatch

const CommandInterpreter::CommandEntry* CommandInterpreter::FindCommand(const std::uint8_t* bytes,
                                                                        std::size_t available,
                                                                        bool* needMore) {
    *needMore = false;
    // Compares as much of each prefix as has arrived. If the stream stops inside a matching
    // prefix, for example a lone 1D 28 against the three-byte GS ( k row, the caller must wait
    // rather than try shorter rows, so needMore is set and no row is returned.
    for (const CommandEntry& entry : kCommands) {
        const std::size_t compared = std::min<std::size_t>(entry.prefixLength, available);
        if (std::memcmp(entry.prefix, bytes, compared) != 0) continue;
        if (compared < entry.prefixLength) {
            *needMore = true;
            return nullptr;
        }
        return &entry;
    }
    return nullptr;
}

// Bytes are appended to pending_ and whole commands are used from its front; whatever remains is
// an incomplete command and is kept for the next call.
void CommandInterpreter::Feed(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return;
    pending_.insert(pending_.end(), bytes, bytes + size);
    std::size_t at = 0;
    while (at < pending_.size()) {
        // Each handler reads commandOffset_ as the stream offset of its own command, which its log
        // entries carry.
        commandOffset_ = pendingOffset_ + at;
        const std::size_t used = Step(pending_.data() + at, pending_.size() - at);
        // Zero means the command at `at` is not complete yet; nothing after it can be read before
        // it is.
        if (used == 0) break;
        at += used;
        // Earned as the bytes are used, so a large read banks no more than a small one.
        credit_ = std::min(kMaxCredit, credit_ + static_cast<long long>(used) * kCreditPerByte);
    }
    // pendingOffset_ stays the stream offset of pending_[0] once the used bytes are dropped.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    pendingOffset_ += at;
}

// Returns how many bytes the command at the front used, or 0 when more bytes are needed before it
// can be used.
std::size_t CommandInterpreter::Step(const std::uint8_t* bytes, std::size_t available) {
    const std::uint8_t lead = bytes[0];
    if (lead >= 0x20) return PrintText(bytes, available);
    bool needMore = false;
    const CommandEntry* entry = FindCommand(bytes, available, &needMore);
    if (needMore) return 0;
    if (!entry) {
        // An unknown command: its lead byte and, for an escape family, the byte naming it.
        const bool family = lead == kEsc || lead == kGs || lead == kFs || lead == kUs ||
                            lead == kSub || lead == kDle || lead == kDc2;
        // A lone family byte at the end of the buffer cannot be judged yet, so it waits for the
        // byte that names its command.
        if (family && available < 2) return 0;
        // For example the unknown 1B 99 is skipped as two bytes, while an unknown 0x05 is skipped
        // alone.
        const std::size_t skipped = family ? 2 : 1;
        NoteBytes(commandOffset_, "unknown command", bytes, skipped);
        return skipped;
    }
    std::size_t length = entry->fixedLength;
    if (length == 0) {
        // A measured command: its measure reads its header to learn the whole length.
        length = entry->length(bytes, available);
        if (length == 0) return 0;
        if (length == kMalformed || length > kMaxCommand) {  // skip its prefix only
            NoteBytes(commandOffset_,
                      (std::string(entry->name) +
                       (length == kMalformed ? ": malformed, skipped" : ": length too large, skipped")).c_str(),
                      bytes, entry->prefixLength);
            return entry->prefixLength;
        }
    }
    // Even a valid length waits until every byte has arrived, so up to kMaxCommand bytes may
    // gather in pending_.
    if (available < length) return 0;
    (this->*entry->run)(bytes, length);
    return length;
}

// Whatever could not be completed is logged by its first 16 bytes at most and then dropped.
void CommandInterpreter::EndOfStream() {
    if (!pending_.empty()) {
        NoteBytes(pendingOffset_, "truncated command at the end of the stream", pending_.data(),
                  std::min<std::size_t>(pending_.size(), 16));
        pendingOffset_ += pending_.size();
        pending_.clear();
    }
    if (mode_ == Mode::Page && page_ && page_->Used())
        Note(pendingOffset_, "page mode: a page was composed but never printed (FF or ESC FF)");
    if (label_) Note(pendingOffset_, "label page begun but never printed");
    // An unprinted page or label page is discarded; only the pending standard line still reaches
    // the paper.
    mode_ = Mode::Standard;
    page_.reset();
    label_.reset();
    if (!line_.empty()) EndLine(1);
    // EndJob returns early without delivering marks when the paper is unused, so the marked cut
    // job is delivered here as well, then released.
    EndJob(false, 0);
    DeliverMarkedJob();
    lastJob_.reset();
}

// Every entry goes to the log sink, but log_ keeps only the first kMaxLogEntries of them.
void CommandInterpreter::Note(std::size_t offset, std::string text) {
    LogEntry entry{offset, std::move(text)};
    if (logSink_) logSink_(entry);
    if (log_.size() < kMaxLogEntries) log_.push_back(std::move(entry));
}

void CommandInterpreter::NoteBytes(std::size_t offset, const char* what, const std::uint8_t* bytes,
                                   std::size_t count) {
    Note(offset, std::string(what) + ": " + Hex(bytes, count));
}

// ---------------------------------------------------------------------------------------------
// Lengths of variable-length commands

std::size_t CommandInterpreter::LengthWithWord16At3(const std::uint8_t* b, std::size_t n) {
    // A three-byte prefix, then a little-endian count of the bytes after those five: 1D 28 6B 03
    // 00 31 43 05 has the count 3, so it is 8 bytes long.
    return n < 5 ? 0 : 5 + static_cast<std::size_t>(Word(b + 3));
}

// GS k m: the form depends on the type byte m at b[2].
std::size_t CommandInterpreter::LengthOfBarcode(const std::uint8_t* b, std::size_t n) {
    if (n < 3) return 0;
    const int type = b[2];
    // Types 0..6 end at their first zero byte; the command runs through that byte.
    if (type <= 6) {  // data ended by a zero byte
        const std::size_t limit = std::min(n, 3 + kMaxTerminatedData);
        for (std::size_t i = 3; i < limit; ++i)
            if (b[i] == 0) return i + 1;
        // No zero in the first kMaxTerminatedData data bytes marks the command malformed; with
        // fewer bytes buffered than that, it waits for more.
        return n >= 3 + kMaxTerminatedData ? kMalformed : 0;
    }
    // Type 0x61 has a seven-byte header whose last two bytes count the data: a count of 20 gives
    // 27 bytes.
    if (type == 0x61) return n < 7 ? 0 : 7 + static_cast<std::size_t>(Word(b + 5));  // QR form
    // Any other type counts its data in b[3]: 1D 6B 49 05 gives 4 + 5 = 9 bytes.
    return n < 4 ? 0 : 4 + static_cast<std::size_t>(b[3]);
}

// Bytes per row at b[4], rows at b[6]: 48 bytes by 100 rows gives 8 + 4800. The product can reach
// about four billion, which Step turns away as too large.
std::size_t CommandInterpreter::LengthOfRaster(const std::uint8_t* b, std::size_t n) {
    if (n < 8) return 0;
    return 8 + static_cast<std::size_t>(Word(b + 4)) * static_cast<std::size_t>(Word(b + 6));
}

std::size_t CommandInterpreter::LengthOfLines(const std::uint8_t* b, std::size_t n) {
    // b[2] pairs follow, each four bytes long: a start dot and an end dot.
    return n < 3 ? 0 : 3 + 4 * static_cast<std::size_t>(b[2]);
}

// An 11-byte header, then text or data ended by a zero byte that belongs to the command; as with
// barcodes, no zero within kMaxTerminatedData bytes marks it malformed.
std::size_t CommandInterpreter::LengthOfLabelTextOrBarcode(const std::uint8_t* b, std::size_t n) {
    const std::size_t limit = std::min(n, 11 + kMaxTerminatedData);
    for (std::size_t i = 11; i < limit; ++i)
        if (b[i] == 0) return i + 1;
    return n >= 11 + kMaxTerminatedData ? kMalformed : 0;
}

// Width in dots at b[7] and height at b[9], with each row padded to whole bytes: width 20 gives 3
// bytes per row, and 10 rows give 13 + 30 = 43 bytes.
std::size_t CommandInterpreter::LengthOfLabelRaster(const std::uint8_t* b, std::size_t n) {
    if (n < 13) return 0;
    const std::size_t bytesPerRow = (static_cast<std::size_t>(Word(b + 7)) + 7) / 8;
    return 13 + bytesPerRow * static_cast<std::size_t>(Word(b + 9));
}

// GS V m [n]: the modes 65 and 66 carry a feed amount.
std::size_t CommandInterpreter::LengthOfCut(const std::uint8_t* b, std::size_t n) {
    if (n < 3) return 0;
    // Every mode byte from 0x41 upward takes the fourth byte, not only 65 and 66.
    return b[2] >= 0x41 ? 4 : 3;
}

// US ESC US 80 .. switches, US ESC US 81 .. carries a two-byte length.
std::size_t CommandInterpreter::LengthOfBlackMarkSetting(const std::uint8_t* b, std::size_t n) {
    if (n < 4) return 0;
    // The fourth byte decides the form: 0x81 gives 9 bytes and any other value 8.
    return b[3] == 0x81 ? 9 : 8;
}

// ---------------------------------------------------------------------------------------------
// Text

std::size_t CommandInterpreter::PrintText(const std::uint8_t* bytes, std::size_t available) {
    std::size_t used = 0;
    // Text is read in the multi-byte encoding only while FS & mode is on; otherwise each byte goes
    // through the selected code page.
    const TextEncoding encoding = multiByte_ ? multiByteEncoding_ : TextEncoding::SingleByte;
    while (used < available && bytes[used] >= 0x20) {
        const DecodedCharacter c = decoder_.Next(bytes + used, available - used, encoding);
        if (c.status == DecodedCharacter::Status::NeedMore) break;
        // Bytes the encoding refuses are logged and passed over by the length the decoder gave
        // them; nothing is drawn for them.
        if (c.status == DecodedCharacter::Status::Invalid) {
            NoteBytes(commandOffset_ + used, "text that is not valid in the current encoding",
                      bytes + used, c.length);
        } else {
            PlaceCharacter(c.codePoint);
            // decodedText_ stops growing at kMaxDecodedText bytes; drawing goes on regardless.
            if (decodedText_.size() < kMaxDecodedText) AppendUtf8(decodedText_, c.codePoint);
        }
        used += c.length;
    }
    return used;
}

// Each glyph dot becomes a widthScale_ by heightScale_ block, and emphasis widens each block by
// one dot to the right. The width is left spacing + cell width x widthScale_ + right spacing: a
// 12-dot cell at double width with 4 dots of right spacing gives 28. Underline darkens the bottom
// one or two rows across the full width, spacing included.
MonoImage CommandInterpreter::CharacterImage(char32_t codePoint, int cellWidth, int cellHeight,
                                             int rightSpacing, int leftSpacing, int underline) {
    const std::size_t draws = glyphs_.Draws();
    const MonoImage& glyph = glyphs_.Cell(codePoint, cellWidth, cellHeight);
    // The glyph renderer's draw count changes only when Cell had to draw this glyph, and only then
    // is the drawing cost charged.
    if (glyphs_.Draws() != draws) Charge(kGlyphDrawBase + kGlyphDrawFactor * cellWidth * cellHeight);
    const int width = leftSpacing + cellWidth * widthScale_ + rightSpacing;
    MonoImage image(width, cellHeight * heightScale_);
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x) {
            if (!glyph.Get(x, y)) continue;
            const int left = leftSpacing + x * widthScale_;
            image.Fill(left, y * heightScale_, left + widthScale_ - 1 + (emphasized_ ? 1 : 0),
                       (y + 1) * heightScale_ - 1);
        }
    if (underline > 0)
        image.Fill(0, image.height - std::min(underline, 2), image.width - 1, image.height - 1);
    return image;
}

void CommandInterpreter::PlaceCharacter(char32_t codePoint) {
    // A code page's character takes one cell, whatever its code point.
    const bool wide = multiByte_ && codePoint >= 0x100;
    // Cells are 12 by 24 dots, or 9 by 17 in the small font, and wide cells are 24 or 17 dots
    // across.
    const int cellWidth = wide ? (smallFont_ ? 17 : 24) : (smallFont_ ? 9 : 12);
    const int cellHeight = smallFont_ ? 17 : 24;
    const int left = wide ? multiByteLeft_ * widthScale_ : 0;
    // Spacing counts in unscaled dots and is multiplied by the width scale: right spacing 3 at
    // double width adds 6 dots.
    const int right = (wide ? multiByteRight_ : rightSpacing_) * widthScale_;
    // With no credit left, the character is neither drawn nor moves the position.
    if (!CanDraw()) return;
    MonoImage image = CharacterImage(codePoint, cellWidth, cellHeight, right, left,
                                     wide ? multiByteUnderline_ : underline_);
    Charge(static_cast<long long>(image.width) * image.height);
    if (mode_ == Mode::Page) {
        // A character that would pass the page's right edge starts a new line, unless it already
        // stands at the left edge, where it is drawn and clipped instead.
        if (pageX_ + image.width > PageWidth() && pageX_ > 0) {
            pageX_ = 0;
            // The new line sits lower by the line spacing or the character's height, whichever is
            // larger.
            pageY_ = ClampedPosition(static_cast<long long>(pageY_) + std::max(lineSpacing_, image.height));
        }
        // pageY_ is a baseline: the image's bottom row falls kTextBaseline rows below it, so with
        // pageY_ = 21 a 24-row character has its top on row 0.
        PageStamp(image, pageX_, pageY_ - image.height + kTextBaseline);
        pageX_ = ClampedPosition(static_cast<long long>(pageX_) + image.width);
        return;
    }
    // A character that does not fit the paper width ends the current line first; on an empty line
    // it is kept and overhangs the edge instead.
    if (x_ + image.width > paperDots_ && !line_.empty()) EndLine(1);
    line_.push_back(LineItem{x_, std::move(image)});
    // The position never passes the paper's right edge.
    x_ = std::min(x_ + line_.back().image.width, paperDots_);
}

// Left edge for a block `width` dots wide: alignment 0 is left, 1 centre and 2 right, within the
// space right of the margin. With 576 dots, no margin and a width of 100, centring gives 238 and
// right alignment 476; a block wider than the space starts at the margin.
int CommandInterpreter::AlignedX(int width) const {
    const int room = paperDots_ - leftMargin_ - width;
    if (room <= 0 || alignment_ == 0) return leftMargin_;
    return leftMargin_ + (alignment_ == 1 ? room / 2 : room);
}

// Returns the height of the line printed, 0 for an empty line; either way x_ goes back to the left
// margin.
int CommandInterpreter::FlushLine() {
    if (line_.empty()) {
        x_ = leftMargin_;
        return 0;
    }
    int height = 0, right = leftMargin_;
    // The line is as tall as its tallest item, and its extent runs from the left margin to the
    // right edge of its rightmost item.
    for (const LineItem& item : line_) {
        height = std::max(height, item.image.height);
        right = std::max(right, item.x + item.image.width);
    }
    // The whole line moves as one block for alignment, so the gaps left by ESC $ and tabs are
    // kept.
    const int shift = AlignedX(right - leftMargin_) - leftMargin_;
    PaperCanvas& paper = Paper();
    for (const LineItem& item : line_)
        paper.Blit(item.x + shift, y_ + height - item.image.height, item.image);
    line_.clear();
    x_ = leftMargin_;
    return height;
}

// Prints the pending line and feeds `lines` lines in all (0: only as far as the line is high).
void CommandInterpreter::EndLine(int lines) {
    const int height = FlushLine();
    if (lines <= 0) {
        Advance(height);
        return;
    }
    // The first line is at least as tall as what was printed: a 48-row line with spacing 30 and
    // lines = 3 feeds 48 + 30 + 30 = 108 rows.
    Advance(std::max(height, lineSpacing_) + (lines - 1) * lineSpacing_);
}

// Draws plain single-byte text in unscaled cells, for barcode human-readable lines and the
// self-test line; each byte is used directly as its code point.
MonoImage CommandInterpreter::TextLine(const std::string& text, bool smallFont) {
    const int cellWidth = smallFont ? 9 : 12, cellHeight = smallFont ? 17 : 24;
    MonoImage line(cellWidth * static_cast<int>(text.size()), cellHeight);
    for (std::size_t i = 0; i < text.size(); ++i)
        line.Stamp(glyphs_.Cell(static_cast<unsigned char>(text[i]), cellWidth, cellHeight),
                   cellWidth * static_cast<int>(i), 0);
    return line;
}

// ---------------------------------------------------------------------------------------------
// Paper

PaperCanvas& CommandInterpreter::Paper() {
    // The paper is made on first use. A cut job still taking marks is delivered first and closed,
    // so any later marks go onto the new paper.
    if (!paper_) {
        DeliverMarkedJob();
        lastJob_.reset();  // new printing: the cut job can take no more marks
        paper_ = std::make_unique<PaperCanvas>(paperDots_);
        y_ = 0;
    }
    return *paper_;
}

// Moves the print row down by `rows`, stopping at PaperCanvas::kMaxRows and noting that bound once
// per job; the canvas is grown to the new row and its new rows are charged. Without credit the row
// does not move.
void CommandInterpreter::Advance(int rows) {
    if (rows <= 0 || !CanDraw()) return;
    // Rows() is read before the row moves, so ChargeGrowth charges only the rows this call adds.
    const int before = Paper().Rows();
    y_ = std::min(y_ + std::min(rows, PaperCanvas::kMaxRows), PaperCanvas::kMaxRows);
    if (y_ == PaperCanvas::kMaxRows && !lengthNoted_) {
        lengthNoted_ = true;
        Note(commandOffset_, "paper length bound reached (" + std::to_string(PaperCanvas::kMaxRows) +
                                 " rows): the rest of this job is not printed");
    }
    Paper().Extend(y_);
    ChargeGrowth(Paper(), before);
}

// Page mode places the image at the current position: a hanging image has its top on pageY_, any
// other one has its row `baselineRow` on pageY_. Standard mode ends any pending line and prints
// the image aligned at y_, then feeds past it.
void CommandInterpreter::PlaceBlock(const MonoImage& image, int baselineRow, bool hangs) {
    if (mode_ == Mode::Page) {
        PageStamp(image, pageX_, hangs ? pageY_ : pageY_ - baselineRow);
        pageX_ = ClampedPosition(static_cast<long long>(pageX_) + image.width);
        return;
    }
    if (!line_.empty()) EndLine(1);
    if (!CanDraw()) return;
    Charge(static_cast<long long>(image.bytesPerRow + 1) * image.height);
    Paper().Blit(AlignedX(image.width), y_, image);
    Advance(image.height);
}

void CommandInterpreter::EndJob(bool cut, int cutStyle) {
    // A job that put nothing on its paper is dropped without delivery and keeps its job number.
    if (!paper_ || !paper_->Used()) {
        paper_.reset();
        return;
    }
    if (cut) {
        // The cut line, where the cutter is: long dashes for a full cut, short ones for a
        // partial cut. Blank paper between the cutter and the print line is not shown; printing
        // there stays under the line, cut off from the ticket.
        const int dash = cutStyle == 0 ? 12 : 4;
        // The cutter sits kCutterAboveHead rows above the print line, and the cut is drawn there.
        const int cutRow = std::max(0, y_ - kCutterAboveHead);
        if (y_ >= PaperCanvas::kMaxRows) {
            lastCutRow_ = y_;  // past the length bound, where nothing more is printed
        } else if (paper_->LastInkedRow(cutRow) < 0) {
            paper_->Truncate(cutRow);
            y_ = cutRow;
            Advance(4);
            lastCutRow_ = y_;
            Advance(2);
        } else {
            lastCutRow_ = cutRow;
            Note(commandOffset_, "cut " + std::to_string(y_ - cutRow) +
                                     " rows above the print line: the lines below the cutter are cut off");
        }
        for (int x = 0; x < paperDots_; ++x)
            if ((x / dash) % 2 == 0) paper_->Fill(x, lastCutRow_, x, lastCutRow_ + 1);
    }
    // Marks on the previous cut job are delivered before this job's number is taken, so each
    // delivery keeps its own number.
    DeliverMarkedJob();
    ++jobNumber_;
    // The one-time notes for the work and length bounds apply per job, so the next job can give
    // them again.
    creditNoted_ = lengthNoted_ = false;
    if (jobSink_) jobSink_(Job{jobNumber_, *paper_, false});
    // Only cut paper is kept for marks; a job ended without a cut leaves none open.
    lastJob_ = cut ? std::move(paper_) : nullptr;
    paper_.reset();
    y_ = 0;
}

// Marks after a cut are gathered and the job delivered again once, when the next job starts
// or the stream ends: a run of beeps costs one more picture, not one per beep.
void CommandInterpreter::DeliverMarkedJob() {
    // The same job number comes again, with the flag telling the sink that this is the marked copy
    // of an earlier job.
    if (lastJob_ && lastJobMarked_ && jobSink_) jobSink_(Job{jobNumber_, *lastJob_, true});
    lastJobMarked_ = false;
}

// The work bound is noted once per job; after that, drawing stops quietly until Feed earns more
// credit.
bool CommandInterpreter::CanDraw() {
    if (credit_ > 0) return true;
    if (!creditNoted_) {
        creditNoted_ = true;
        Note(commandOffset_, "work bound reached: drawing skipped until more bytes arrive");
    }
    return false;
}

// New rows are charged at their byte width plus one each; a canvas that did not grow costs
// nothing.
void CommandInterpreter::ChargeGrowth(const PaperCanvas& canvas, int rowsBefore) {
    if (canvas.Rows() > rowsBefore)
        Charge(static_cast<long long>(canvas.Rows() - rowsBefore) * (canvas.BytesPerRow() + 1));
}

// Drawer pulses and beeps leave small marks: squares at the right edge for the drawer
// connectors, dots at the left edge for the beeps. Right after a cut they belong to the job
// just cut.
void CommandInterpreter::DrawMark(bool drawer, int value) {
    // A cut job still open for marks takes them near its cut line; otherwise they go on the
    // current paper, which is made if needed.
    PaperCanvas* paper = lastJob_ ? lastJob_.get() : &Paper();
    // Marks on a cut job go 14 rows above the cut line, otherwise 12 rows above the print row,
    // never above row 0.
    const int row = lastJob_ ? std::max(0, lastCutRow_ - 14) : std::max(0, y_ - 12);
    if (!lastJob_ && paper->Rows() < row + 12) paper->Extend(row + 12);
    if (drawer) {
        // Connector 1 at 12 dots from the right edge, connector 2 another 14 dots in: on 576-dot
        // paper, connector 2's square spans dots 550..559.
        const int x = paperDots_ - 12 - 14 * (value & 1);
        paper->Fill(x, row, x + 9, row + 9);
        // A 10-by-10 square with its inner 6 by 6 cleared, an outline that tells it from a beep
        // dot.
        paper->Fill(x + 2, row + 2, x + 7, row + 7, false);
    } else {
        // One 6-by-6 dot per beep, 8 dots apart from the left edge, at most 9.
        for (int i = 0; i < std::min(value, 9); ++i) paper->Fill(2 + 8 * i, row + 2, 7 + 8 * i, row + 7);
    }
    if (lastJob_) lastJobMarked_ = true;
}

// ---------------------------------------------------------------------------------------------
// Page mode

int CommandInterpreter::PageWidth() const { return direction_ & 1 ? areaHeight_ : areaWidth_; }
int CommandInterpreter::PageHeight() const { return direction_ & 1 ? areaWidth_ : areaHeight_; }

// (x, y) in the area's own coordinates for the current direction: 0 from the top left
// corner rightwards, 1 from the bottom left upwards, 2 from the bottom right leftwards, 3
// from the top right downwards; y runs across that direction.
void CommandInterpreter::PagePlot(int x, int y, bool black) {
    // Points outside the area, or any point while no page exists, are dropped.
    if (!page_ || x < 0 || y < 0 || x >= PageWidth() || y >= PageHeight()) return;
    int ax, ay;
    switch (direction_) {
    // With a 576-by-1000 area in direction 1, the point (0, 0) lands at (0, 999), the bottom left
    // corner.
    case 1: ax = y, ay = areaHeight_ - 1 - x; break;
    case 2: ax = areaWidth_ - 1 - x, ay = areaHeight_ - 1 - y; break;
    case 3: ax = areaWidth_ - 1 - y, ay = x; break;
    default: ax = x, ay = y; break;
    }
    page_->Set(areaX_ + ax, areaY_ + ay, black);
}

// Stamps `image` with its top left at (x, y) in page coordinates; the cost charged is only the
// clipped area visited.
void CommandInterpreter::PageStamp(const MonoImage& image, int x, int y) {
    if (!page_) return;
    // Only the part inside the area is visited.
    const int i0 = std::max(0, -x), i1 = std::min(image.width, PageWidth() - x);
    const int j0 = std::max(0, -y), j1 = std::min(image.height, PageHeight() - y);
    if (i0 >= i1 || j0 >= j1 || !CanDraw()) return;
    const int before = page_->Rows();
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i)
            if (image.Get(i, j)) PagePlot(x + i, y + j);
    Charge(static_cast<long long>(i1 - i0) * (j1 - j0));
    ChargeGrowth(*page_, before);
}

// Entering page mode again while in it keeps the page. A pending standard line is printed first,
// since page mode text does not reach line_.
void CommandInterpreter::SelectPageMode(const std::uint8_t*, std::size_t) {
    if (mode_ == Mode::Page) return;
    if (!line_.empty()) EndLine(1);
    mode_ = Mode::Page;
    page_ = std::make_unique<PaperCanvas>(paperDots_);
    areaX_ = areaY_ = 0;
    areaWidth_ = paperDots_;
    // The default area is the paper's width by 1000 rows, and the page stays that long until ESC W
    // sets an area.
    areaHeight_ = 1000;
    pageBottom_ = areaHeight_;
    pageAreaSet_ = false;
    direction_ = 0;
    pageX_ = 0;
    // The first baseline puts the top of a 24-row character on the area's top row.
    pageY_ = 24 - kTextBaseline;
}

// An unprinted page is discarded; text resumes at the left margin.
void CommandInterpreter::SelectStandardMode(const std::uint8_t*, std::size_t) {
    if (mode_ != Mode::Page) return;
    mode_ = Mode::Standard;
    page_.reset();
    x_ = leftMargin_;
}

// ESC W with four little-endian words: x, y, width and height of the print area on the page.
void CommandInterpreter::SetPageArea(const std::uint8_t* c, std::size_t) {
    if (mode_ != Mode::Page) return;
    areaX_ = std::min(Word(c + 2), paperDots_ - 1);
    areaY_ = std::min(Word(c + 4), PaperCanvas::kMaxRows - 1);
    // The area stops at the paper's right edge: on 576-dot paper, x = 500 with width 200 gives
    // width 76 and a note.
    areaWidth_ = std::min(Word(c + 6), paperDots_ - areaX_);
    areaHeight_ = std::min(Word(c + 8), PaperCanvas::kMaxRows - areaY_);
    if (areaWidth_ < Word(c + 6)) Note(commandOffset_, "page area wider than the paper, cut to it");
    if (!pageAreaSet_) pageBottom_ = 0;  // the page is as long as the areas it was given
    pageAreaSet_ = true;
    // The printed page reaches down to the lowest bottom edge of the areas set since page mode
    // began.
    pageBottom_ = std::max(pageBottom_, areaY_ + areaHeight_);
    pageX_ = 0;
    pageY_ = 24 - kTextBaseline;
}

// Only the low two bits count, so 0x31 selects direction 1; the position is kept as it is.
void CommandInterpreter::SetPageDirection(const std::uint8_t* c, std::size_t) { direction_ = c[2] & 3; }

// Only the 15-byte form is drawn: big-endian x0, y0, x1, y1 at offsets 5, 7, 9 and 11 in page
// coordinates, corners included, and a colour byte at 13 whose nonzero value means black.
void CommandInterpreter::FillPageRect(const std::uint8_t* c, std::size_t n) {
    if (n != 15 || mode_ != Mode::Page) {
        NoteBytes(commandOffset_, mode_ == Mode::Page ? "page rectangle of an unknown form"
                                                      : "page rectangle outside page mode",
                  c, std::min<std::size_t>(n, 16));
        return;
    }
    // Starts past the page clamp to its edge and ends clamp to its last dot, so a rectangle lying
    // wholly off the page becomes empty and is skipped.
    const int x0 = std::min(WordHighFirst(c + 5), PageWidth()), y0 = std::min(WordHighFirst(c + 7), PageHeight());
    const int x1 = std::min(WordHighFirst(c + 9), PageWidth() - 1), y1 = std::min(WordHighFirst(c + 11), PageHeight() - 1);
    const bool black = c[13] != 0;
    if (x0 > x1 || y0 > y1 || !CanDraw()) return;
    // The rectangle in the area's own coordinates: the same rectangle, turned.
    int ax0 = x0, ay0 = y0, ax1 = x1, ay1 = y1;
    switch (direction_) {
    // Each corner is turned as PagePlot turns a point, and the corners are re-paired so that the
    // low corner stays low.
    case 1: ax0 = y0, ax1 = y1, ay0 = areaHeight_ - 1 - x1, ay1 = areaHeight_ - 1 - x0; break;
    case 2: ax0 = areaWidth_ - 1 - x1, ax1 = areaWidth_ - 1 - x0, ay0 = areaHeight_ - 1 - y1, ay1 = areaHeight_ - 1 - y0; break;
    case 3: ax0 = areaWidth_ - 1 - y1, ax1 = areaWidth_ - 1 - y0, ay0 = x0, ay1 = x1; break;
    default: break;
    }
    const int before = page_->Rows();
    page_->Fill(areaX_ + ax0, areaY_ + ay0, areaX_ + ax1, areaY_ + ay1, black);
    // Charged by row and by byte of width: 100 by 20 dots costs 20 x 13 = 260.
    Charge(static_cast<long long>(y1 - y0 + 1) * ((x1 - x0) / 8 + 1));
    ChargeGrowth(*page_, before);
}

// Copies the page's top pageBottom_ rows onto the paper at the print row and feeds past them all,
// including rows the page canvas never grew to. The page is neither cleared nor left, so a second
// ESC FF prints it again.
void CommandInterpreter::PrintPage(const std::uint8_t*, std::size_t) {
    if (mode_ != Mode::Page || !page_) {
        Note(commandOffset_, "print page (ESC FF) outside page mode: nothing to print");
        return;
    }
    const int rows = std::min(pageBottom_, PaperCanvas::kMaxRows);
    if (!CanDraw()) return;
    Charge(static_cast<long long>(rows) * (page_->BytesPerRow() + 1));
    PaperCanvas& paper = Paper();
    for (int y = 0; y < rows && y < page_->Rows(); ++y)
        paper.Blit(0, y_ + y, page_->Row(y), page_->BytesPerRow(), page_->Width(), 1);
    Advance(rows);
}

// FF prints the page and then returns to standard mode; in standard mode it does nothing.
void CommandInterpreter::FormFeed(const std::uint8_t* c, std::size_t n) {
    if (mode_ != Mode::Page) return;  // nothing buffered to print in standard mode
    PrintPage(c, n);
    SelectStandardMode(c, n);
}

void CommandInterpreter::Cancel(const std::uint8_t*, std::size_t) {
    // Page mode gets a blank page of the same width, while the area, direction and position stay
    // as they were; the pending standard line is dropped in either mode.
    if (mode_ == Mode::Page && page_) page_ = std::make_unique<PaperCanvas>(paperDots_);
    line_.clear();
    x_ = leftMargin_;
}

// ---------------------------------------------------------------------------------------------
// Simple handlers

void CommandInterpreter::Ignore(const std::uint8_t*, std::size_t) {}

// The newline goes into the decoded text in both modes.
void CommandInterpreter::LineFeed(const std::uint8_t*, std::size_t) {
    if (decodedText_.size() < kMaxDecodedText) decodedText_ += '\n';
    if (mode_ == Mode::Page) {
        pageX_ = 0;
        pageY_ = ClampedPosition(static_cast<long long>(pageY_) + lineSpacing_);
        return;
    }
    EndLine(1);
}

// A carriage return moves nothing; only LF ends a line.
void CommandInterpreter::CarriageReturn(const std::uint8_t*, std::size_t) {}

void CommandInterpreter::HorizontalTab(const std::uint8_t*, std::size_t) {
    // Tab stops fall every 8 cells: 96 dots, or 72 in the small font, times the width scale.
    const int tab = 8 * (smallFont_ ? 9 : 12) * widthScale_;
    if (mode_ == Mode::Page)
        pageX_ = ClampedPosition((static_cast<long long>(pageX_) / tab + 1) * tab);
    else
        x_ = std::min(leftMargin_ + ((x_ - leftMargin_) / tab + 1) * tab, paperDots_);
}

// Restores the print settings and discards the pending line and any page; the paper, its print row
// and any label page are kept.
void CommandInterpreter::Reset(const std::uint8_t*, std::size_t) {
    line_.clear();
    mode_ = Mode::Standard;
    page_.reset();
    multiByte_ = false;
    multiByteEncoding_ = TextEncoding::Gbk;
    decoder_.SelectCodePage(0);
    smallFont_ = emphasized_ = hriSmallFont_ = false;
    widthScale_ = heightScale_ = 1;
    underline_ = multiByteUnderline_ = alignment_ = 0;
    lineSpacing_ = 30;
    rightSpacing_ = multiByteLeft_ = multiByteRight_ = leftMargin_ = 0;
    x_ = 0;
    barcodeWidth_ = 3;
    barcodeHeight_ = 162;
    hriPosition_ = 0;
    qrModuleSize_ = 3;
    qrLevel_ = 0;
    qrData_.clear();
}

void CommandInterpreter::SelfTest(const std::uint8_t*, std::size_t) {
    if (!line_.empty()) EndLine(1);
    // Hangs under the print row as a block, then feeds one line's spacing below it.
    const MonoImage text = TextLine("SELF-TEST PAGE (virtual printer)", false);
    PlaceBlock(text, text.height - 1, false);
    Advance(lineSpacing_);
}

void CommandInterpreter::Beep(const std::uint8_t* c, std::size_t) {
    // ESC B n t: n beeps of t x 100 ms each; a count of 0 still draws one dot.
    Note(commandOffset_, "beep " + std::to_string(c[2]) + " x " + std::to_string(c[3] * 100) + " ms");
    DrawMark(false, std::max<int>(1, c[2]));
}

void CommandInterpreter::KickDrawer(const std::uint8_t* c, std::size_t) {
    // Bit 0 of the connector byte selects connector 2 when set and connector 1 when clear.
    Note(commandOffset_, "drawer pulse on connector " + std::to_string(c[2] & 1 ? 2 : 1));
    DrawMark(true, c[2] & 1);
}

void CommandInterpreter::FeedLines(const std::uint8_t* c, std::size_t) {
    if (mode_ == Mode::Page) {
        pageX_ = 0;
        // Page mode moves the baseline down n lines and back to the left edge; nothing is printed.
        pageY_ = ClampedPosition(static_cast<long long>(pageY_) + lineSpacing_ * c[2]);
        return;
    }
    // EndLine(0) when n is 0 feeds only as far as the pending line is high.
    EndLine(c[2]);
}

void CommandInterpreter::FeedDots(const std::uint8_t* c, std::size_t) {
    if (mode_ == Mode::Page) {
        pageX_ = 0;
        pageY_ = ClampedPosition(static_cast<long long>(pageY_) + c[2]);
        return;
    }
    // Prints the pending line and feeds its height plus n rows.
    Advance(FlushLine() + c[2]);
    // ESC J 0 with nothing pending feeds nothing, but still opens paper, which also closes a cut
    // job that was taking marks.
    if (c[2] == 0) Paper();
}

void CommandInterpreter::Cut(const std::uint8_t* c, std::size_t) {
    if (!line_.empty()) EndLine(1);
    // The second byte tells ESC i, a full cut, from ESC m, a partial one.
    const bool full = c[1] == 0x69;
    Note(commandOffset_, full ? "full cut" : "partial cut");
    EndJob(true, full ? 0 : 1);
}

void CommandInterpreter::CutWithMode(const std::uint8_t* c, std::size_t n) {
    if (!line_.empty()) EndLine(1);
    const int m = c[2];
    // Modes 0, 0x30 and 0x41 cut fully; every other mode is a partial cut.
    const bool full = m == 0 || m == 0x30 || m == 0x41;
    // Modes 65 and 66 feed the paper to the cutter, then n more rows.
    if (n == 4) Advance(kCutterAboveHead + c[3]);
    Note(commandOffset_, full ? "full cut" : "partial cut");
    EndJob(true, full ? 0 : 1);
}

void CommandInterpreter::SetAlignment(const std::uint8_t* c, std::size_t) {
    // The value is taken as a number or an ASCII digit, so 2 and 0x32 both select right alignment;
    // anything above 2 gives left.
    const int n = c[2] >= 0x30 ? c[2] - 0x30 : c[2];
    alignment_ = n <= 2 ? n : 0;
}

void CommandInterpreter::SetRightSpacing(const std::uint8_t* c, std::size_t) { rightSpacing_ = c[2]; }
// Line spacing in dots; 30 is the default, restored by ESC 2 and ESC @.
void CommandInterpreter::SetLineSpacing(const std::uint8_t* c, std::size_t) { lineSpacing_ = c[2]; }
void CommandInterpreter::SetDefaultLineSpacing(const std::uint8_t*, std::size_t) { lineSpacing_ = 30; }
// Bit 0 alone decides; ESC G sets the same flag as ESC E.
void CommandInterpreter::SetEmphasized(const std::uint8_t* c, std::size_t) { emphasized_ = c[2] & 1; }

void CommandInterpreter::SetUnderline(const std::uint8_t* c, std::size_t) {
    // 0..2 or '0'..'2' give the underline thickness in rows, and anything else turns underline
    // off.
    const int n = c[2] >= 0x30 ? c[2] - 0x30 : c[2];
    underline_ = n <= 2 ? n : 0;
}

void CommandInterpreter::SetMultiByteUnderline(const std::uint8_t* c, std::size_t) {
    const int n = c[2] >= 0x30 ? c[2] - 0x30 : c[2];
    multiByteUnderline_ = n <= 2 ? n : 0;
}

// Bits: 0 small font, 3 emphasis, 4 double height, 5 double width, 7 underline; 0x38 gives
// emphasised double-size text. Both scales are replaced, so a larger size set by GS ! falls back
// to 1 or 2.
void CommandInterpreter::SetPrintModes(const std::uint8_t* c, std::size_t) {
    smallFont_ = c[2] & 0x01;
    emphasized_ = c[2] & 0x08;
    heightScale_ = c[2] & 0x10 ? 2 : 1;
    widthScale_ = c[2] & 0x20 ? 2 : 1;
    underline_ = c[2] & 0x80 ? 1 : 0;
}

void CommandInterpreter::SelectFont(const std::uint8_t* c, std::size_t) { smallFont_ = (c[2] & 1) != 0; }

// High nibble bits 4..6 give the width scale and low bits 0..2 the height scale, each 1 to 8: 0x11
// doubles both, and 0x70 gives width 8, height 1.
void CommandInterpreter::SetCharacterSize(const std::uint8_t* c, std::size_t) {
    widthScale_ = ((c[2] >> 4) & 7) + 1;
    heightScale_ = (c[2] & 7) + 1;
}

void CommandInterpreter::SetLeftMargin(const std::uint8_t* c, std::size_t) {
    // At least 8 dots of the paper remain right of the margin.
    leftMargin_ = std::min(Word(c + 2), paperDots_ - 8);
    // A line already started keeps its position; the new margin takes effect from the next line.
    if (line_.empty()) x_ = leftMargin_;
}

void CommandInterpreter::SetHorizontalPosition(const std::uint8_t* c, std::size_t) {
    if (mode_ == Mode::Page)
        pageX_ = Word(c + 2);
    else
        x_ = std::min(leftMargin_ + Word(c + 2), paperDots_);
}

void CommandInterpreter::SetVerticalPosition(const std::uint8_t* c, std::size_t) {
    // Standard mode ignores GS $.
    if (mode_ == Mode::Page) pageY_ = Word(c + 2);
}

void CommandInterpreter::EnterMultiByteMode(const std::uint8_t*, std::size_t) { multiByte_ = true; }
void CommandInterpreter::LeaveMultiByteMode(const std::uint8_t*, std::size_t) { multiByte_ = false; }

void CommandInterpreter::SelectCodePage(const std::uint8_t* c, std::size_t) {
    // The decoder refuses code pages it does not know, and the current one stays selected.
    if (!decoder_.SelectCodePage(c[2]))
        Note(commandOffset_, "unknown code page " + std::to_string(c[2]) + ", the page stays");
}

void CommandInterpreter::SetMultiByteEncoding(const std::uint8_t* c, std::size_t) {
    if (c[2] > 1) Note(commandOffset_, "unknown multi-byte encoding " + std::to_string(c[2]) + ", GBK used");
    // 1 selects UTF-8; 0 and every unknown value select GBK.
    multiByteEncoding_ = c[2] == 1 ? TextEncoding::Utf8 : TextEncoding::Gbk;
}

void CommandInterpreter::SetMultiByteSpacing(const std::uint8_t* c, std::size_t) {
    // Left and right spacing of wide characters in unscaled dots, multiplied by the width scale
    // when drawn.
    multiByteLeft_ = c[2];
    multiByteRight_ = c[3];
}

// Module width 1..6 dots; 0 gives 1, and values above 6 give 6.
void CommandInterpreter::SetBarcodeWidth(const std::uint8_t* c, std::size_t) { barcodeWidth_ = std::clamp<int>(c[2], 1, 6); }
void CommandInterpreter::SetBarcodeHeight(const std::uint8_t* c, std::size_t) { barcodeHeight_ = std::max<int>(1, c[2]); }
// 0 prints no human-readable line, bit 0 puts it above the bars and bit 1 below; ASCII digits
// count as numbers.
void CommandInterpreter::SetHriPosition(const std::uint8_t* c, std::size_t) { hriPosition_ = (c[2] >= 0x30 ? c[2] - 0x30 : c[2]) & 3; }
void CommandInterpreter::SetHriFont(const std::uint8_t* c, std::size_t) { hriSmallFont_ = (c[2] & 1) != 0; }

// ---------------------------------------------------------------------------------------------
// Barcodes and QR codes

// The bars with the human-readable line above, below or both; *barsBottom is the row of the
// bars' lowest dots within the image.
bool CommandInterpreter::ComposeBarcode(int type, const std::string& data, MonoImage& out,
                                        int* barsBottom, std::string* error) {
    DrawnSymbol symbol;
    if (!DrawBarcode(type, data, barcodeWidth_, barcodeHeight_, symbol, error)) return false;
    Charge(static_cast<long long>(symbol.image.width) * symbol.image.height);  // drawn dot by dot
    const MonoImage text = hriPosition_ ? TextLine(symbol.text, hriSmallFont_) : MonoImage();
    const int above = hriPosition_ & 1 ? text.height : 0;
    const int below = hriPosition_ & 2 ? text.height : 0;
    // The image is as wide as the wider of bars and text, with each centred: 200-dot bars under a
    // 240-dot line of text start at dot 20.
    out = MonoImage(std::max(symbol.image.width, text.width), above + symbol.image.height + below);
    const int barsLeft = (out.width - symbol.image.width) / 2;
    const int textLeft = (out.width - text.width) / 2;
    if (above) out.Stamp(text, textLeft, 0);
    out.Stamp(symbol.image, barsLeft, above);
    if (below) out.Stamp(text, textLeft, above + symbol.image.height);
    *barsBottom = above + symbol.image.height - 1;
    return true;
}

void CommandInterpreter::PrintBarcode(const std::uint8_t* c, std::size_t n) {
    const int type = c[2];
    // This form carries the level in c[4], as a number or ASCII digit, and the data from c[7] on,
    // and uses the module size last set by GS ( k.
    if (type == 0x61) {  // QR code with version and level
        const std::vector<std::uint8_t> data(c + 7, c + n);
        const int level = c[4] >= 0x30 ? c[4] - 0x30 : c[4];
        if (!CanDraw()) return;
        DrawnSymbol symbol;
        std::string error;
        if (!DrawQrCode(data, qrModuleSize_, level & 3, symbol, &error)) {
            Note(commandOffset_, "QR code not printed: " + error);
            return;
        }
        Charge(static_cast<long long>(symbol.image.width) * symbol.image.height);  // drawn dot by dot
        // A QR code hangs from pageY_ in page mode.
        PlaceBlock(symbol.image, symbol.image.height - 1, true);
        return;
    }
    // Types 0..6 leave out the terminating zero; other types take exactly the counted bytes.
    const std::string data = type <= 6 ? std::string(c + 3, c + n - 1) : std::string(c + 4, c + n);
    if (!CanDraw()) return;
    MonoImage image;
    int barsBottom = 0;
    std::string error;
    if (!ComposeBarcode(type, data, image, &barsBottom, &error)) {
        Note(commandOffset_, "barcode type " + std::to_string(type) + " not printed: " + error);
        return;
    }
    PlaceBlock(image, barsBottom, false);
}

// GS ( k pL pH cn fn: only cn = 0x31 is handled here. Module size, level and data are kept between
// calls and used by fn 0x51; the data lasts until replaced or reset.
void CommandInterpreter::QrCodeFunction(const std::uint8_t* c, std::size_t n) {
    if (n < 7 || c[5] != 0x31) {
        NoteBytes(commandOffset_, "GS ( k for another symbol", c, std::min<std::size_t>(n, 8));
        return;
    }
    switch (c[6]) {
    case 0x41:  // model: always model 2
        break;
    case 0x43:
        // Module size in dots, 1..16.
        if (n >= 8) qrModuleSize_ = std::clamp<int>(c[7], 1, 16);
        break;
    case 0x45:
        // Level 0..3, as a number or an ASCII digit.
        if (n >= 8) qrLevel_ = (c[7] >= 0x30 ? c[7] - 0x30 : c[7]) & 3;
        break;
    case 0x50:
        // The stored data starts after the byte at c[7]; an 8-byte command stores empty data.
        if (n >= 8) qrData_.assign(c + 8, c + n);
        break;
    case 0x51: {
        if (!CanDraw()) return;
        DrawnSymbol symbol;
        std::string error;
        if (!DrawQrCode(qrData_, qrModuleSize_, qrLevel_, symbol, &error)) {
            Note(commandOffset_, "QR code not printed: " + error);
            return;
        }
        Charge(static_cast<long long>(symbol.image.width) * symbol.image.height);  // drawn dot by dot
        PlaceBlock(symbol.image, symbol.image.height - 1, true);
        break;
    }
    default:
        NoteBytes(commandOffset_, "unknown QR code function", c, std::min<std::size_t>(n, 8));
    }
}

// ---------------------------------------------------------------------------------------------
// Lines and rasters

void CommandInterpreter::PrintHorizontalLines(const std::uint8_t* c, std::size_t n) {
    if (mode_ == Mode::Page) {
        for (std::size_t i = 3; i + 4 <= n; i += 4)
            for (int x = Word(c + i); x <= Word(c + i + 2) && x < PageWidth(); ++x) PagePlot(x, pageY_);
        pageY_ = ClampedPosition(pageY_ + 1LL);
        return;
    }
    if (!line_.empty()) EndLine(1);
    PaperCanvas& paper = Paper();
    for (std::size_t i = 3; i + 4 <= n; i += 4) {
        // Dots past the paper's right edge are dropped, and an entry whose start lies beyond its
        // clipped end draws nothing.
        const int start = Word(c + i), end = std::min(Word(c + i + 2), paperDots_ - 1);
        if (start <= end) paper.Fill(start, y_, end, y_);
    }
    Advance(1);
}

// GS v 0 m: bytes per row at c[4], rows at c[6], then exactly that many bytes of dots; the m byte
// is read only to note that its scaling is not drawn.
void CommandInterpreter::PrintStandardRaster(const std::uint8_t* c, std::size_t n) {
    const int bytesPerRow = Word(c + 4), rows = Word(c + 6);
    if (bytesPerRow == 0 || rows == 0) return;
    if (c[3] != 0 && c[3] != 0x30) Note(commandOffset_, "raster scaling mode ignored");
    const int width = bytesPerRow * 8;
    if (mode_ == Mode::Page) {
        // Page mode places the raster with its bottom row on pageY_.
        MonoImage image(width, rows);
        std::memcpy(image.bits.data(), c + 8, n - 8);
        PlaceBlock(image, rows - 1, false);
        return;
    }
    if (!line_.empty()) EndLine(1);
    // Standard mode prints the raster aligned at the print row and feeds past it.
    Paper().Blit(AlignedX(width), y_, c + 8, bytesPerRow, width, rows);
    Advance(rows);
}

void CommandInterpreter::PrintRunLengthRow(const std::uint8_t* c, std::size_t n) {
    std::vector<std::uint8_t> row;
    if (n < 6) {
        Note(commandOffset_, "run-length raster row without data");
        return;
    }
    // After the five-byte header: either a 0 byte followed by the row's bytes as they are, or a
    // count of the bytes that follow, which are pairs.
    const std::uint8_t* payload = c + 5;
    const std::size_t size = n - 5;
    if (payload[0] == 0) {
        row.assign(payload + 1, payload + size);
    } else {
        // The count must be even and match the bytes present: 04 FF 03 00 02 is valid.
        if (payload[0] + 1u != size || payload[0] % 2) {
            NoteBytes(commandOffset_, "run-length raster row whose pairs do not match its length", c,
                      std::min<std::size_t>(n, 8));
            return;
        }
        // Each pair is a byte value and its repeat count, so FF 03 gives three 0xFF bytes, 24
        // black dots. New pairs stop once the row reaches 8192 bytes, though the last one may
        // carry it past that.
        for (std::size_t i = 1; i + 1 < size && row.size() < 8192; i += 2)
            row.insert(row.end(), payload[i + 1], payload[i]);
    }
    if (row.empty()) return;
    const int width = static_cast<int>(row.size()) * 8;
    if (mode_ == Mode::Page) {
        MonoImage image(width, 1);
        image.bits = row;
        PlaceBlock(image, 0, false);
        // After the row is placed, the baseline moves down one row so that the next row prints
        // below it.
        pageY_ = ClampedPosition(pageY_ + 1LL);
        return;
    }
    if (!line_.empty()) EndLine(1);
    Paper().Blit(AlignedX(width), y_, row.data(), static_cast<int>(row.size()), width, 1);
    Advance(1);
}

void CommandInterpreter::PrintJbigBand(const std::uint8_t* c, std::size_t n) {
    if (n < 8) {
        NoteBytes(commandOffset_, "JBIG raster band without its header", c, n);
        return;
    }
    // Width in dots at c[5] and rows at c[7], with the coded data from c[8] on.
    const int width = Word(c + 5), rows = c[7];
    JbigBand band;
    std::string error;
    // Arithmetic coding can announce far more dots than its bytes could carry: the decoder
    // would make them up from nothing, so a band is held to what its coded bytes can hold.
    const long long dots = static_cast<long long>(width) * rows;
    // The most dots the band's coded bytes could yield, a few slack bytes included.
    const long long carried = (static_cast<long long>(n - 8) + kJbigSlackBytes) * kJbigDotsPerCodedByte;
    if (dots > carried) error = "announces " + std::to_string(width) + " x " + std::to_string(rows) +
                                " dots, more than its " + std::to_string(n - 8) + " coded bytes hold";
    else if (!CanDraw()) return;
    else Charge(dots / 8 + rows);  // decoded and copied a byte at a time
    if (width == 0 || rows == 0 || !error.empty() ||
        !DecodeJbigBand(c + 8, n - 8, static_cast<unsigned>(width), static_cast<unsigned>(rows), band, &error)) {
        Note(commandOffset_, "JBIG raster band not decoded (" + (error.empty() ? "empty" : error) +
                                 "); its rows left blank");
        // Standard mode still feeds past the band's rows, so the bands that follow keep their
        // places.
        if (mode_ == Mode::Standard) {
            if (!line_.empty()) EndLine(1);
            Advance(rows);
        }
        return;
    }
    if (mode_ == Mode::Page) {
        MonoImage image(static_cast<int>(band.width), static_cast<int>(band.height));
        // Copied row by row because the decoded band and the image may pad their rows differently.
        for (unsigned y = 0; y < band.height; ++y)
            std::memcpy(image.bits.data() + y * static_cast<unsigned>(image.bytesPerRow),
                        band.bits.data() + y * band.bytesPerRow,
                        std::min<unsigned>(band.bytesPerRow, static_cast<unsigned>(image.bytesPerRow)));
        PlaceBlock(image, image.height - 1, false);
        return;
    }
    if (!line_.empty()) EndLine(1);
    // Printed aligned at the print row, like a standard raster, then fed past.
    Paper().Blit(AlignedX(static_cast<int>(band.width)), y_, band.bits.data(),
                 static_cast<int>(band.bytesPerRow), static_cast<int>(band.width),
                 static_cast<int>(band.height));
    Advance(rows);
}

// ---------------------------------------------------------------------------------------------
// Label mode

void CommandInterpreter::LabelModeSwitch(const std::uint8_t* c, std::size_t n) {
    // Only the six-byte form is known; it changes no state and is only logged, with c[5] = 0x31
    // meaning on.
    if (n != 6) {
        NoteBytes(commandOffset_, "label mode switch of an unknown form", c, n);
        return;
    }
    Note(commandOffset_, c[5] == 0x31 ? "label mode on" : "label mode off");
}

void CommandInterpreter::LabelCalibrate(const std::uint8_t*, std::size_t) {
    Note(commandOffset_, "label calibration (nothing printed)");
}

// SUB [ 01 with width at c[7], height at c[9] and rotation at c[11]; the new page replaces any
// label page not yet printed, and the pending standard line is printed first.
void CommandInterpreter::LabelPageBegin(const std::uint8_t* c, std::size_t) {
    if (label_) Note(commandOffset_, "label page begun again before the last one was printed");
    if (!line_.empty()) EndLine(1);
    const int width = Word(c + 7), height = Word(c + 9);
    if (width == 0 || height == 0 || width > kMaxLabelSide || height > kMaxLabelSide) {
        Note(commandOffset_, "label page of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " dots refused");
        // After a refusal no label page exists, so each drawing command until the next begin is
        // noted and skipped.
        label_.reset();
        return;
    }
    if (c[11] != 0) Note(commandOffset_, "label rotation " + std::to_string(c[11]) + " not drawn");
    if (!CanDraw()) {
        label_.reset();
        return;
    }
    Charge(static_cast<long long>(width) * height / 8);  // the blank page's bytes
    label_ = std::make_unique<MonoImage>(width, height);
    labelEnded_ = false;
}

void CommandInterpreter::LabelPageEnd(const std::uint8_t*, std::size_t) {
    if (!label_) Note(commandOffset_, "label page end without a label page");
    // Only marks the page as ended; SUB O prints it.
    labelEnded_ = true;
}

void CommandInterpreter::LabelPagePrint(const std::uint8_t* c, std::size_t) {
    if (!label_) {
        Note(commandOffset_, "label print without a label page");
        return;
    }
    if (!labelEnded_) Note(commandOffset_, "label printed before its page end");
    // The copy count is c[3]; 0 prints nothing but still discards the label page.
    int copies = c[3];
    if (copies > kMaxLabelCopies) {
        Note(commandOffset_, std::to_string(copies) + " label copies asked, " +
                                 std::to_string(kMaxLabelCopies) + " drawn");
        copies = kMaxLabelCopies;
    }
    Note(commandOffset_, "label " + std::to_string(label_->width) + " x " +
                             std::to_string(label_->height) + " dots printed, " +
                             std::to_string(copies) + (copies == 1 ? " copy" : " copies"));
    if (label_->width > paperDots_) Note(commandOffset_, "label wider than the paper, cut to it");
    // Each copy is a 16-row gap, 6-row ticks at both side edges, the label printed from dot 0
    // without alignment, and ticks again below it. Copies stop once credit runs out, so fewer may
    // print than asked.
    for (int copy = 0; copy < copies; ++copy) {
        if (!CanDraw()) break;
        Charge(static_cast<long long>(label_->bytesPerRow + 1) * label_->height);
        PaperCanvas& paper = Paper();
        // The gaps between labels, with ticks at the label's corners.
        Advance(kLabelGap);
        // The right-hand ticks sit on the label's last column, or on the paper's last dot when the
        // label is wider.
        const int right = std::min(label_->width, paperDots_) - 1;
        paper.Fill(0, y_ - 6, 0, y_ - 1);
        paper.Fill(right, y_ - 6, right, y_ - 1);
        paper.Blit(0, y_, *label_);
        Advance(label_->height);
        paper.Fill(0, y_, 0, y_ + 5);
        paper.Fill(right, y_, right, y_ + 5);
    }
    if (copies > 0) Advance(kLabelGap);
    label_.reset();
}

void CommandInterpreter::LabelDrawText(const std::uint8_t* c, std::size_t n) {
    if (!label_) {
        Note(commandOffset_, "label text outside a label page");
        return;
    }
    // Header words: x at c[3], y at c[5], text height at c[7] held to 8..256, style at c[9]; (x,
    // y) is the first cell's top left corner.
    int x = Word(c + 3);
    const int y = Word(c + 5), height = std::clamp(Word(c + 7), 8, 256);
    if (Word(c + 9) != 0) Note(commandOffset_, "label text style " + std::to_string(Word(c + 9)) + " not drawn");
    const std::uint8_t* text = c + 11;
    // n counts the 11 header bytes and the terminating zero.
    const std::size_t size = n - 12;  // without the zero byte
    std::size_t at = 0;
    while (at < size) {
        // Label text is always read as GBK, whatever the FS & and ESC 9 settings.
        const DecodedCharacter ch = decoder_.Next(text + at, size - at, TextEncoding::Gbk);
        // An invalid or control byte is skipped on its own, and the rest is decoded again from the
        // next byte.
        if (ch.status != DecodedCharacter::Status::Character || text[at] < 0x20) {
            NoteBytes(commandOffset_ + 11 + at, "label text that is not valid GBK", text + at, 1);
            ++at;
            continue;
        }
        // Wide characters take square cells and others half width: at height 24, "A" is 12 dots
        // wide and a CJK character 24.
        const int width = ch.codePoint >= 0x100 ? height : height / 2;
        // Running out of credit stops the text part way; the characters already drawn stay.
        if (!CanDraw()) return;
        Charge(static_cast<long long>(width) * height);
        const std::size_t draws = glyphs_.Draws();
        label_->Stamp(glyphs_.Cell(ch.codePoint, width, height), x, y);
        if (glyphs_.Draws() != draws) Charge(kGlyphDrawBase + kGlyphDrawFactor * width * height);
        x += width;
        at += ch.length;
    }
}

void CommandInterpreter::LabelDrawBarcode(const std::uint8_t* c, std::size_t n) {
    if (!label_) {
        Note(commandOffset_, "label barcode outside a label page");
        return;
    }
    // Header bytes: x at c[3], y at c[5], type c[7], height c[8], module width c[9], rotation
    // c[10]; the data runs to the terminating zero. No human-readable line is drawn.
    const std::string data(c + 11, c + n - 1);
    if (c[10] != 0) Note(commandOffset_, "label barcode rotation " + std::to_string(c[10]) + " not drawn");
    if (!CanDraw()) return;
    DrawnSymbol symbol;
    std::string error;
    if (!DrawBarcode(c[7], data, std::max<int>(1, c[9]), std::max<int>(1, c[8]), symbol, &error)) {
        Note(commandOffset_, "label barcode type " + std::to_string(c[7]) + " not drawn: " + error);
        return;
    }
    Charge(2LL * symbol.image.width * symbol.image.height);  // drawn and stamped dot by dot
    label_->Stamp(symbol.image, Word(c + 3), Word(c + 5));
}

void CommandInterpreter::LabelDrawRect(const std::uint8_t* c, std::size_t) {
    if (!label_) {
        Note(commandOffset_, "label rectangle outside a label page");
        return;
    }
    // Words at c[3], c[5], c[7] and c[9] give the frame's corners, c[11] the line thickness,
    // 1..64, and c[13] the colour, with 0 clearing to white.
    const int x0 = Word(c + 3), y0 = Word(c + 5), x1 = Word(c + 7), y1 = Word(c + 9);
    const int line = std::clamp(Word(c + 11), 1, 64);
    const bool black = c[13] != 0;
    // The far corner is one past the frame, so a frame of the page's size fits it.
    const int right = std::min(x1, label_->width) - 1, bottom = std::min(y1, label_->height) - 1;
    // Only the frame is drawn, as four bands; the inside is left as it was.
    label_->Fill(x0, y0, right, y0 + line - 1, black);
    label_->Fill(x0, bottom - line + 1, right, bottom, black);
    label_->Fill(x0, y0, x0 + line - 1, bottom, black);
    label_->Fill(right - line + 1, y0, right, bottom, black);
}

void CommandInterpreter::LabelDrawBitmap(const std::uint8_t* c, std::size_t n) {
    if (!label_) {
        Note(commandOffset_, "label bitmap outside a label page");
        return;
    }
    // Width in dots at c[7], height at c[9] and mode at c[11]; the dots follow from c[13] on, each
    // row padded to whole bytes, and the image is stamped with its top left at the words at c[3]
    // and c[5].
    const int width = Word(c + 7), height = Word(c + 9);
    if (Word(c + 11) != 0) Note(commandOffset_, "label bitmap mode " + std::to_string(Word(c + 11)) + " drawn as mode 0");
    if (width == 0 || height == 0) return;  // no dots, and no buffer to copy them into
    if (!CanDraw()) return;
    Charge(static_cast<long long>(width) * height);
    MonoImage image(width, height);
    // No more is copied than the image's buffer holds, nor more than the command carries.
    std::memcpy(image.bits.data(), c + 13, std::min(n - 13, image.bits.size()));
    label_->Stamp(image, Word(c + 3), Word(c + 5));
}

void CommandInterpreter::LabelFeed(const std::uint8_t*, std::size_t) {
    // Feeds the standard paper 16 rows, whether or not a label page is open.
    Note(commandOffset_, "feed to the next label");
    Advance(kLabelGap);
}
