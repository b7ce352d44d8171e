// Reads a printer's byte stream as it arrives and prints it on virtual paper: the receipt
// commands (standard and page mode, text in single-byte, GBK and UTF-8, barcodes, QR codes,
// the plain, run-length and JBIG rasters, lines, cuts, drawer pulses, beeps) and the label
// commands. A job ends at a cut or at the end of the stream; each finished job goes to the
// job sink. Bytes it does not know are listed in the log (offset and bytes), never printed.
//
// The commands it knows are the rows of one table in CommandInterpreter.cpp. Any byte
// sequence is safe to feed: lengths are bounded, the paper is capped, nothing blocks, and the
// work is bounded too. Drawing is paid for from a credit of dots: every byte fed earns
// kCreditPerByte, at most kMaxCredit is banked, and each drawing (or paper fed) costs what it
// touches: a credit per dot drawn one by one, per byte where whole bytes are copied or filled. While the credit is spent, drawing commands are skipped (logged once per job),
// so any stream costs at most a small constant times its length. Memory stays under 64 MiB
// for 80 mm paper (paper, page and label canvases, kMaxCommand bytes held, GlyphSource's
// bounded cache).
// Not thread-safe: one stream, one thread. A fuzz entry is three lines: construct one (sinks
// may be empty), Feed(data, size), EndOfStream().
#ifndef VK_RENDER_COMMANDINTERPRETER_H
#define VK_RENDER_COMMANDINTERPRETER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GlyphSource.h"
#include "MonoImage.h"
#include "PaperCanvas.h"
#include "TextDecoder.h"

class CommandInterpreter {
public:
    static constexpr int kPaper58mm = 384;
    static constexpr int kPaper80mm = 576;
    // The cutter sits this many dot rows (10 mm) past the print line, as on common receipt
    // printers: a cut falls that far above the last row printed. Whatever was printed between
    // the cutter and the print line stays below the cut line, on the paper left in the
    // printer, so a job cut without feeding shows its last lines under the cut. GS V 65 and
    // 66 feed to the cutter first.
    static constexpr int kCutterAboveHead = 80;

    struct Job {
        int number;                // 1, 2, ... in the order the jobs ended
        const PaperCanvas& paper;  // valid during the call only
        // True when marks (drawer pulse, beep) that came after the cut were added to a job
        // already delivered: the same job again, drawn anew.
        bool amended;
    };
    using JobSink = std::function<void(const Job&)>;

    struct LogEntry {
        std::size_t offset;  // of the first byte concerned, from the start of the stream
        std::string text;
    };
    using LogSink = std::function<void(const LogEntry&)>;

    struct Fonts {
        std::string latin;
        std::string cjk;
    };
    static Fonts DefaultFonts();  // the fonts the build found

    explicit CommandInterpreter(int paperDots = kPaper80mm, JobSink jobs = {}, LogSink log = {},
                                Fonts fonts = DefaultFonts());
    ~CommandInterpreter();
    CommandInterpreter(const CommandInterpreter&) = delete;
    CommandInterpreter& operator=(const CommandInterpreter&) = delete;

    // Takes the next bytes of the stream; a command split across calls is completed by the
    // next call.
    void Feed(const std::uint8_t* bytes, std::size_t size);
    // The stream ended (the client disconnected): logs an unfinished command, prints what
    // is pending and ends the job.
    void EndOfStream();

    int PaperDots() const { return paperDots_; }
    int JobsEnded() const { return jobNumber_; }
    // What was logged so far (the first kMaxLogEntries entries; all reach the log sink).
    const std::vector<LogEntry>& Log() const { return log_; }
    // The characters of the standard-mode and page-mode text printed so far, as UTF-8, with a
    // "\n" for every line feed: the paper read back as text. Kept up to kMaxDecodedText bytes.
    const std::string& DecodedText() const { return decodedText_; }
    static constexpr std::size_t kMaxDecodedText = 1 << 20;
    static constexpr std::size_t kMaxLogEntries = 10000;

    static constexpr long long kCreditPerByte = 1024;
    // Drawing a character cell with FreeType costs this many times its dots (plus
    // kGlyphDrawBase), far more than placing it.
    static constexpr long long kGlyphDrawFactor = 16;
    static constexpr long long kGlyphDrawBase = 4096;
    static constexpr long long kMaxCredit = 64LL << 20;
    // Page-mode positions are clamped to +-kMaxPosition dots.
    static constexpr int kMaxPosition = 1 << 20;
    // A JBIG band decodes to at most this many dots per byte of its coded data (with a
    // kJbigSlackBytes allowance), whatever size it announces.
    static constexpr long long kJbigDotsPerCodedByte = 16384;
    static constexpr long long kJbigSlackBytes = 64;

private:
    struct CommandEntry;
    static const CommandEntry kCommands[];  // the table of every command known
    struct LineItem {
        int x;
        MonoImage image;
    };
    enum class Mode { Standard, Page };

    // Dispatch.
    static const CommandEntry* FindCommand(const std::uint8_t* bytes, std::size_t available,
                                           bool* needMore);
    std::size_t Step(const std::uint8_t* bytes, std::size_t available);  // 0: need more bytes
    std::size_t PrintText(const std::uint8_t* bytes, std::size_t available);
    void Note(std::size_t offset, std::string text);
    void NoteBytes(std::size_t offset, const char* what, const std::uint8_t* bytes, std::size_t count);

    // Measures of variable-length commands: the whole command's length, 0 when more bytes
    // are needed to tell, or SIZE_MAX when the bytes show the command is damaged.
    static std::size_t LengthWithWord16At3(const std::uint8_t* b, std::size_t n);
    static std::size_t LengthOfBarcode(const std::uint8_t* b, std::size_t n);
    static std::size_t LengthOfRaster(const std::uint8_t* b, std::size_t n);
    static std::size_t LengthOfLines(const std::uint8_t* b, std::size_t n);
    static std::size_t LengthOfLabelTextOrBarcode(const std::uint8_t* b, std::size_t n);
    static std::size_t LengthOfLabelRaster(const std::uint8_t* b, std::size_t n);
    static std::size_t LengthOfCut(const std::uint8_t* b, std::size_t n);
    static std::size_t LengthOfBlackMarkSetting(const std::uint8_t* b, std::size_t n);

    // Command handlers: `c` is the whole command.
    void Ignore(const std::uint8_t* c, std::size_t n);
    void LineFeed(const std::uint8_t* c, std::size_t n);
    void CarriageReturn(const std::uint8_t* c, std::size_t n);
    void HorizontalTab(const std::uint8_t* c, std::size_t n);
    void FormFeed(const std::uint8_t* c, std::size_t n);
    void Cancel(const std::uint8_t* c, std::size_t n);
    void Reset(const std::uint8_t* c, std::size_t n);
    void SelfTest(const std::uint8_t* c, std::size_t n);
    void Beep(const std::uint8_t* c, std::size_t n);
    void KickDrawer(const std::uint8_t* c, std::size_t n);
    void FeedLines(const std::uint8_t* c, std::size_t n);
    void FeedDots(const std::uint8_t* c, std::size_t n);
    void Cut(const std::uint8_t* c, std::size_t n);
    void CutWithMode(const std::uint8_t* c, std::size_t n);
    void SetAlignment(const std::uint8_t* c, std::size_t n);
    void SetRightSpacing(const std::uint8_t* c, std::size_t n);
    void SetLineSpacing(const std::uint8_t* c, std::size_t n);
    void SetDefaultLineSpacing(const std::uint8_t* c, std::size_t n);
    void SetEmphasized(const std::uint8_t* c, std::size_t n);
    void SetUnderline(const std::uint8_t* c, std::size_t n);
    void SetMultiByteUnderline(const std::uint8_t* c, std::size_t n);
    void SetPrintModes(const std::uint8_t* c, std::size_t n);
    void SelectFont(const std::uint8_t* c, std::size_t n);
    void SetCharacterSize(const std::uint8_t* c, std::size_t n);
    void SetLeftMargin(const std::uint8_t* c, std::size_t n);
    void SetHorizontalPosition(const std::uint8_t* c, std::size_t n);
    void SetVerticalPosition(const std::uint8_t* c, std::size_t n);
    void EnterMultiByteMode(const std::uint8_t* c, std::size_t n);
    void LeaveMultiByteMode(const std::uint8_t* c, std::size_t n);
    void SetMultiByteEncoding(const std::uint8_t* c, std::size_t n);
    void SelectCodePage(const std::uint8_t* c, std::size_t n);
    void SetMultiByteSpacing(const std::uint8_t* c, std::size_t n);
    void SetBarcodeWidth(const std::uint8_t* c, std::size_t n);
    void SetBarcodeHeight(const std::uint8_t* c, std::size_t n);
    void SetHriPosition(const std::uint8_t* c, std::size_t n);
    void SetHriFont(const std::uint8_t* c, std::size_t n);
    void PrintBarcode(const std::uint8_t* c, std::size_t n);
    void QrCodeFunction(const std::uint8_t* c, std::size_t n);
    void PrintHorizontalLines(const std::uint8_t* c, std::size_t n);
    void PrintStandardRaster(const std::uint8_t* c, std::size_t n);
    void PrintRunLengthRow(const std::uint8_t* c, std::size_t n);
    void PrintJbigBand(const std::uint8_t* c, std::size_t n);
    void SelectPageMode(const std::uint8_t* c, std::size_t n);
    void SelectStandardMode(const std::uint8_t* c, std::size_t n);
    void SetPageArea(const std::uint8_t* c, std::size_t n);
    void SetPageDirection(const std::uint8_t* c, std::size_t n);
    void FillPageRect(const std::uint8_t* c, std::size_t n);
    void PrintPage(const std::uint8_t* c, std::size_t n);
    void LabelModeSwitch(const std::uint8_t* c, std::size_t n);
    void LabelCalibrate(const std::uint8_t* c, std::size_t n);
    void LabelPageBegin(const std::uint8_t* c, std::size_t n);
    void LabelPageEnd(const std::uint8_t* c, std::size_t n);
    void LabelPagePrint(const std::uint8_t* c, std::size_t n);
    void LabelDrawText(const std::uint8_t* c, std::size_t n);
    void LabelDrawBarcode(const std::uint8_t* c, std::size_t n);
    void LabelDrawRect(const std::uint8_t* c, std::size_t n);
    void LabelDrawBitmap(const std::uint8_t* c, std::size_t n);
    void LabelFeed(const std::uint8_t* c, std::size_t n);

    // Drawing.
    PaperCanvas& Paper();  // the current job's paper, started when needed
    void Advance(int rows);
    int FlushLine();  // prints the pending standard-mode line; returns its height
    void EndLine(int extraLines);
    MonoImage CharacterImage(char32_t codePoint, int cellWidth, int cellHeight, int rightSpacing,
                             int leftSpacing, int underline);
    void PlaceCharacter(char32_t codePoint);
    // A symbol standing at the current position: stacked in standard mode, its lowest row on
    // the vertical position in page mode (`hangs`: its top there instead).
    void PlaceBlock(const MonoImage& image, int baselineRow, bool hangs);
    int AlignedX(int width) const;
    MonoImage TextLine(const std::string& text, bool smallFont);
    bool ComposeBarcode(int type, const std::string& data, MonoImage& out, int* barsBottom,
                        std::string* error);
    void PagePlot(int x, int y, bool black = true);
    void PageStamp(const MonoImage& image, int x, int y);
    int PageWidth() const;
    int PageHeight() const;
    void DrawMark(bool drawer, int value);
    void EndJob(bool cut, int cutStyle);
    void DeliverMarkedJob();  // the cut job again, once, if marks were added to it
    // Work bound: CanDraw() is false (and says so once per job) while the credit is spent;
    // Charge() takes the dots a drawing touched.
    bool CanDraw();
    void Charge(long long dots) { credit_ -= dots; }
    void ChargeGrowth(const PaperCanvas& canvas, int rowsBefore);

    const int paperDots_;
    JobSink jobSink_;
    LogSink logSink_;
    GlyphSource glyphs_;
    TextDecoder decoder_;
    std::string decodedText_;
    std::vector<std::uint8_t> pending_;
    std::size_t pendingOffset_ = 0;  // stream offset of pending_[0]
    std::size_t commandOffset_ = 0;  // stream offset of the command being handled
    std::vector<LogEntry> log_;

    // The paper.
    std::unique_ptr<PaperCanvas> paper_;
    std::unique_ptr<PaperCanvas> lastJob_;  // delivered at a cut; marks may still follow
    int lastCutRow_ = 0;
    bool lastJobMarked_ = false;  // marks were added to lastJob_ since it was delivered
    int jobNumber_ = 0;
    long long credit_ = kMaxCredit;
    bool creditNoted_ = false;  // this job already logged that the work bound was hit
    bool lengthNoted_ = false;  // this job already logged that its paper reached kMaxRows
    int y_ = 0;  // the next row to print on

    // Character settings.
    Mode mode_ = Mode::Standard;
    bool multiByte_ = false;
    TextEncoding multiByteEncoding_ = TextEncoding::Gbk;
    bool smallFont_ = false;
    int widthScale_ = 1;
    int heightScale_ = 1;
    bool emphasized_ = false;
    int underline_ = 0;
    int multiByteUnderline_ = 0;
    int alignment_ = 0;
    int lineSpacing_ = 30;
    int rightSpacing_ = 0;
    int multiByteLeft_ = 0;
    int multiByteRight_ = 0;
    int leftMargin_ = 0;

    // The standard-mode line being composed.
    std::vector<LineItem> line_;
    int x_ = 0;

    // Barcodes and QR codes.
    int barcodeWidth_ = 3;
    int barcodeHeight_ = 162;
    int hriPosition_ = 0;
    bool hriSmallFont_ = false;
    int qrModuleSize_ = 3;
    int qrLevel_ = 0;
    std::vector<std::uint8_t> qrData_;

    // Page mode.
    std::unique_ptr<PaperCanvas> page_;
    int areaX_ = 0, areaY_ = 0, areaWidth_ = 0, areaHeight_ = 0;
    int pageBottom_ = 0;
    bool pageAreaSet_ = false;
    int direction_ = 0;
    int pageX_ = 0, pageY_ = 0;

    // Label mode.
    std::unique_ptr<MonoImage> label_;
    bool labelEnded_ = false;
};

#endif
