/*
 * Implements the receipt printer commands on top of the base class: most methods pass a CommandId
 * and their numbers to SendCommand, SendCommandWithData or SendCommandInput, which lay out the
 * bytes and write them with the command time-out. Text goes out through WriteCommandBytes, and
 * pictures go through WriteBlock, both with the long bulkTimeoutMs. A picture is converted to a
 * packed bitmap by ConvertPicture, wrapped by BuildRasterImageCommand and written as one block.
 * The three queries build their requests with BuildFixedCommand and talk to io directly.
 * QueryFailureNote turns their -2 and -3 results into the thread's last error.
 */
#include "printer/VKPosPrinter.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Deadline.h"
#include "base/DiagnosticLog.h"
#include "base/ThreadLastError.h"
#include "printer/BarcodeData.h"
#include "printer/raster/PictureScaling.h"
#include "printer/raster/RasterImageCommand.h"
#include "printer/raster/RasterTypes.h"
#include "vkprinter.h"

namespace {

// A full print-result answer is seven bytes: this byte, a result byte (kTicketPrinted or
// kTicketNotPrinted), the echoed four-byte index and one spare byte.
constexpr unsigned char kTicketAnswer = 0x37;   // '7' starts a print-result answer
constexpr unsigned char kTicketPrinted = 0x22;  // '"'
constexpr unsigned char kTicketNotPrinted = 0x33;
// A byte counts as real-time status when every marker bit is set, e.g. 0x1A: 0x1A & 0x12 is 0x12,
// and 0x1A & 0x08 is set, so it means offline.
constexpr unsigned char kRealTimeStatusMarker = 0x12;  // bits that every status byte has set
constexpr unsigned char kRealTimeStatusOffline = 0x08;
constexpr unsigned kQuietSecondMs = 1000;  // silence after which a request is repeated

// Query results; -1 to -4 are the codes the header lists, and -102 and -103 come only from
// QueryPrintResult.
constexpr int kNotOpen = -1;
constexpr int kPartialWrite = -2;
constexpr int kReadFailed = -3;
constexpr int kNoAnswer = -4;
constexpr int kPrinterOffline = -102;
constexpr int kTicketFailed = -103;

// A time-out of 0 (or less) still catches an answer that is there or comes within a second:
// callers passing 0 have always received a printer's prompt answer.
constexpr unsigned kZeroTimeoutMs = 1000;
// For example, -5 and 0 both give 1000 ms, while 250 stays 250 ms.
unsigned TimeoutOf(int timeoutMs) {
    return timeoutMs <= 0 ? kZeroTimeoutMs : static_cast<unsigned>(timeoutMs);
}

// No answer before the deadline: the caller's thread learns it as well.
int NoAnswer(int timeoutMs) {
    // The message shows the effective time-out, so a caller that passed 0 reads "1000 ms".
    ThreadLastError::Set(VK_ERR_NO_REPLY, "no reply: the printer did not answer within " +
                                              std::to_string(TimeoutOf(timeoutMs)) + " ms");
    return kNoAnswer;
}

// A request written in part (-2) or an answer that could not be read (-3) fails the query like
// any other failure: the calling thread learns why, with the port's own reason when the port
// gave one during this query.
class QueryFailureNote {
public:
    // The sequence taken here lets Note tell whether anything set the thread's last error while
    // the query ran. request_ is kept as a pointer, so the text must outlive the note; every
    // caller passes a literal.
    explicit QueryFailureNote(const char* request)
        : request_(request), sequence_(ThreadLastError::Sequence()) {}

    // Any result other than -2 or -3, success included, passes through untouched. For -2 or -3 the
    // error is rewritten only when nothing was set during the query, or the port itself set it.
    int Note(int result) const {
        if (result != kPartialWrite && result != kReadFailed) return result;
        // An error set during the query by something other than the port already explains the
        // failure, so it is left as it is.
        const bool fresh = ThreadLastError::Sequence() != sequence_;
        if (fresh && !ThreadLastError::FromPort()) return result;  // said already
        // A fresh port error gives its text as the reason. A read failure also keeps the port's
        // code, e.g. "reading the answer to the status request failed: " followed by the port's
        // text. With no fresh error the code falls back to VK_ERR_IO.
        const int code = fresh ? ThreadLastError::Code() : VK_ERR_NONE;
        const std::string kept = fresh ? ThreadLastError::Text() : "";
        if (result == kPartialWrite) {
            ThreadLastError::Set(VK_ERR_WRITE_INCOMPLETE,
                                 "the " + std::string(request_) + " request went out only in part" +
                                     (fresh ? ": " + kept : std::string()));
        } else {
            ThreadLastError::Set(fresh ? code : VK_ERR_IO,
                                 "reading the answer to the " + std::string(request_) +
                                     " request failed" + (fresh ? ": " + kept : std::string()));
        }
        return result;
    }

private:
    const char* request_;
    unsigned long sequence_;
};

// Byte strings are handed to the byte-oriented write and command functions without copying.
const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

}  // namespace

VKPosPrinter::~VKPosPrinter() = default;

// Each wrapper below adds no checks of its own: the command's layout decides where each number
// goes and how many bits of it are sent.
bool VKPosPrinter::ResetPrinter() { return SendCommand(CommandId::ResetPrinter); }
bool VKPosPrinter::PrintSelfTestPage() { return SendCommand(CommandId::PrintSelfTestPage); }
bool VKPosPrinter::Beep(int count, int hundredsOfMs) {
    return SendCommand(CommandId::Beep, {count, hundredsOfMs});
}
bool VKPosPrinter::KickOutDrawer(int pin, int onTime, int offTime) {
    return SendCommand(CommandId::KickOutDrawer, {pin, onTime, offTime});
}

bool VKPosPrinter::FeedLines(int lines) { return SendCommand(CommandId::FeedLines, {lines}); }
bool VKPosPrinter::FeedDots(int dots) { return SendCommand(CommandId::FeedDots, {dots}); }
bool VKPosPrinter::FullCutPaper() { return SendCommand(CommandId::FullCutPaper); }
bool VKPosPrinter::HalfCutPaper() { return SendCommand(CommandId::HalfCutPaper); }
bool VKPosPrinter::FullCutBlackMarkPaper() { return SendCommand(CommandId::FullCutBlackMarkPaper); }
bool VKPosPrinter::HalfCutBlackMarkPaper() { return SendCommand(CommandId::HalfCutBlackMarkPaper); }
bool VKPosPrinter::FeedAndHalfCutPaper() { return SendCommand(CommandId::FeedAndHalfCutPaper); }

bool VKPosPrinter::SetAlignment(int n) { return SendCommand(CommandId::SetAlignment, {n}); }
bool VKPosPrinter::SetCharRightSpacing(int dots) {
    return SendCommand(CommandId::SetCharRightSpacing, {dots});
}
bool VKPosPrinter::SetLineSpacing(int dots) { return SendCommand(CommandId::SetLineSpacing, {dots}); }
bool VKPosPrinter::SetEmphasized(int n) { return SendCommand(CommandId::SetEmphasized, {n}); }
bool VKPosPrinter::SetUnderline(int n) { return SendCommand(CommandId::SetUnderline, {n}); }
bool VKPosPrinter::SetMultiByteUnderline(int n) {
    return SendCommand(CommandId::SetMultiByteUnderline, {n});
}
bool VKPosPrinter::SetCharacterSize(int widthScale, int heightScale) {
    return SendCommand(CommandId::SetCharacterSize, {widthScale, heightScale});
}
bool VKPosPrinter::SetLeftMargin(int dots) { return SendCommand(CommandId::SetLeftMargin, {dots}); }
bool VKPosPrinter::SetHorizontalAbsolutePosition(int dots) {
    return SendCommand(CommandId::SetHorizontalAbsolutePosition, {dots});
}
bool VKPosPrinter::SetMultiByteMode() { return SendCommand(CommandId::SetMultiByteMode); }
bool VKPosPrinter::SetMultiByteEncoding(int n) {
    return SendCommand(CommandId::SetMultiByteEncoding, {n});
}
bool VKPosPrinter::SetMultiByteCharSpacing(int left, int right) {
    return SendCommand(CommandId::SetMultiByteCharSpacing, {left, right});
}

bool VKPosPrinter::PrintText(const char* text) {
    if (!text) return false;
    const std::size_t length = std::strlen(text);
    // WriteCommandBytes takes an int length, so longer text is refused rather than truncated.
    if (length > static_cast<std::size_t>(INT_MAX)) return false;
    // The text goes straight from the caller's memory; a text of length 0 is a zero-length write,
    // which succeeds when the port takes all 0 bytes.
    return WriteCommandBytes(Bytes(text), static_cast<int>(length), bulkTimeoutMs);
}

bool VKPosPrinter::SetBarcodeUnitWidth(int dots) {
    return SendCommand(CommandId::SetBarcodeUnitWidth, {dots});
}
bool VKPosPrinter::SetBarcodeHeight(int dots) {
    return SendCommand(CommandId::SetBarcodeHeight, {dots});
}
bool VKPosPrinter::SetBarcodeHriPosition(int n) {
    return SendCommand(CommandId::SetBarcodeHriPosition, {n});
}
bool VKPosPrinter::SetBarcodeHriFont(int n) { return SendCommand(CommandId::SetBarcodeHriFont, {n}); }

bool VKPosPrinter::PrintBarcode(int type, const char* data) {
    // Checking before SendCommandWithData means that refused data writes nothing.
    if (!data || !BarcodeDataFits(type, data)) return false;
    return SendCommandWithData(CommandId::PrintBarcode, {type}, Bytes(data), std::strlen(data));
}

bool VKPosPrinter::BarcodeDataFits(int type, const char* data) {
    // Types outside the nine symbologies are the printer's own (some take GS1 DataBar and
    // more): their data goes as given.
    const int symbology = BarcodeSymbology(type, BarcodeCommand::Receipt);
    std::string reason;
    // CheckBarcodeData fills reason when it refuses, and that reason becomes the thread's last
    // error.
    if (symbology < 0 || CheckBarcodeData(symbology, data, BarcodeCommand::Receipt, &reason))
        return true;
    ThreadLastError::Set(VK_ERR_INVALID_ARGUMENT, reason);
    return false;
}

bool VKPosPrinter::QrDataFits(const char* data) {
    // data is dereferenced, so it must not be null; both print methods test for null before
    // calling this.
    if (*data) return true;
    ThreadLastError::Set(VK_ERR_INVALID_ARGUMENT, "the QR code data is empty: there is nothing to encode");
    return false;
}

bool VKPosPrinter::PrintQRCode(int moduleSize, int ecLevel, const char* data) {
    if (!data || !QrDataFits(data)) return false;
    return SendCommandWithData(CommandId::PrintQRCode, {moduleSize, ecLevel}, Bytes(data),
                               std::strlen(data));
}

bool VKPosPrinter::PrintQRCodeWithVersion(int version, int ecLevel, const char* data) {
    if (!data || !QrDataFits(data)) return false;
    return SendCommandWithData(CommandId::PrintQRCodeWithVersion, {version, ecLevel}, Bytes(data),
                               std::strlen(data));
}

bool VKPosPrinter::PrintHorizontalLines(int count, const int* starts, const int* ends) {
    if (!starts || !ends) return false;
    CommandInput input;
    input.starts = starts;
    input.ends = ends;
    input.segmentCount = count;
    // count and the arrays go to the layout unchecked here; whatever it refuses makes
    // CommandLength negative and sends nothing.
    return SendCommandInput(CommandId::PrintHorizontalLines, input);
}

bool VKPosPrinter::PrintPicture(const unsigned char* pixels, int width, int height, int stride,
                                int pixelType, int binarizeMethod, int commandKind) {
    int bytesPerRow = 0;
    // ConvertPicture returns null for negative sizes or a conversion it refuses. bytesPerRow is
    // the row length of the packed bitmap it returns.
    const MallocBlock bitmap =
        ConvertPicture(pixels, width, height, stride, pixelType, binarizeMethod, &bytesPerRow);
    if (!bitmap) return false;
    // The bitmap stays owned here and is freed when this method returns; PrintRasterImage only
    // reads it.
    return PrintRasterImage(bitmap.get(), bytesPerRow, width, height, commandKind);
}

bool VKPosPrinter::PrintPictureWithin(int paperDots, const unsigned char* pixels, int width,
                                      int height, int stride, int pixelType, int binarizeMethod,
                                      int commandKind) {
    // These cases print unscaled: no paper width, a picture that already fits (a width of 384
    // within 384 dots), or negative sizes. A negative width also satisfies width <= paperDots, so
    // PrintPicture refuses it along with the other negatives.
    if (paperDots <= 0 || width <= paperDots || height < 0 || stride < 0)
        return PrintPicture(pixels, width, height, stride, pixelType, binarizeMethod, commandKind);
    std::uint32_t rows = 0;
    // The scaled result is 8-bit gray, paperDots bytes per row, with rows set to the scaled
    // height. For example, an 800-column picture with paperDots 576 comes back 576 columns wide.
    const MallocBlock gray(
        ScaleDownToGray(pixels, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                        static_cast<std::uint32_t>(stride), pixelType,
                        static_cast<std::uint32_t>(paperDots), &rows),
        std::free);
    if (!gray) return false;
    // One-bit pictures come back pure black and white, which dithering prints unchanged.
    const bool mono = pixelType == PixelMono1Msb || pixelType == PixelMono1Lsb;
    // The gray rows are packed, so both the width and the stride are paperDots.
    return PrintPicture(gray.get(), paperDots, static_cast<int>(rows), paperDots, PixelGray8,
                        mono ? Dithering : binarizeMethod, commandKind);
}

bool VKPosPrinter::PrintRasterImage(const unsigned char* bits, int bytesPerRow, int width,
                                    int height, int commandKind) {
    // Negative values are refused here because the casts below would turn them into huge unsigned
    // sizes.
    if (bytesPerRow < 0 || width < 0 || height < 0) return false;
    std::size_t length = 0;
    unsigned char* block = BuildRasterImageCommand(
        bits, static_cast<std::uint32_t>(bytesPerRow), static_cast<std::uint32_t>(width),
        static_cast<std::uint32_t>(height), commandKind, &length);
    // WriteBlock owns the built block from here and frees it with std::free; a null block, when
    // the build refuses, returns false.
    return WriteBlock(block, length, bulkTimeoutMs);
}

bool VKPosPrinter::SetMotionUnits(int x, int y) { return SendCommand(CommandId::SetMotionUnits, {x, y}); }
bool VKPosPrinter::SelectPageMode() { return SendCommand(CommandId::SelectPageMode); }
bool VKPosPrinter::SelectStandardMode() { return SendCommand(CommandId::SelectStandardMode); }
bool VKPosPrinter::SetPageArea(int x, int y, int width, int height) {
    return SendCommand(CommandId::SetPageArea, {x, y, width, height});
}
bool VKPosPrinter::SetPageDirection(int direction) {
    return SendCommand(CommandId::SetPageDirection, {direction});
}
bool VKPosPrinter::SetVerticalAbsolutePosition(int dots) {
    return SendCommand(CommandId::SetVerticalAbsolutePosition, {dots});
}
bool VKPosPrinter::FillPageRect(int x0, int y0, int x1, int y1, int color) {
    return SendCommand(CommandId::FillPageRect, {x0, y0, x1, y1, color});
}
bool VKPosPrinter::PrintPage() { return SendCommand(CommandId::PrintPage); }

bool VKPosPrinter::EnableBlackMarkMode() { return SendCommand(CommandId::EnableBlackMarkMode); }
bool VKPosPrinter::DisableBlackMarkMode() { return SendCommand(CommandId::DisableBlackMarkMode); }
bool VKPosPrinter::SetBlackMarkMaxFindLength(int length) {
    return SendCommand(CommandId::SetBlackMarkMaxFindLength, {length});
}
bool VKPosPrinter::FindBlackMark() { return SendCommand(CommandId::FindBlackMark); }
bool VKPosPrinter::SetBlackMarkPaperPrintPosition(int negative, int magnitude) {
    return SendCommand(CommandId::SetBlackMarkPaperPrintPosition, {negative, magnitude});
}
bool VKPosPrinter::SetBlackMarkPaperCutPosition(int negative, int magnitude) {
    return SendCommand(CommandId::SetBlackMarkPaperCutPosition, {negative, magnitude});
}

bool VKPosPrinter::SetPrintSpeed(int speed) { return SendCommand(CommandId::SetPrintSpeed, {speed}); }
bool VKPosPrinter::SetPrintDensity(int density) {
    return SendCommand(CommandId::SetPrintDensity, {density});
}
bool VKPosPrinter::SetPrintHeatPara(int dots, int onTime, int offTime) {
    return SendCommand(CommandId::SetPrintHeatPara, {dots, onTime, offTime});
}

int VKPosPrinter::QueryPrinterStatus(int timeoutMs) {
    // No port object: -1 before anything is built or written.
    if (!io) return kNotOpen;
    unsigned char request[16];
    const int length = BuildFixedCommand(CommandId::StatusRequests, {}, request, sizeof request);
    unsigned char reply[4] = {};
    const QueryFailureNote note("status");
    // Query refuses a port that cannot both write and read, and drops stale input first.
    const int got = note.Note(io->Query(request, length, reply, 4, TimeoutOf(timeoutMs)));
    // A short answer is not caught by Note, so its byte count is recorded here before it becomes
    // -1.
    if (got >= 0 && got < 4) {
        ThreadLastError::Set(VK_ERR_NO_REPLY,
                             "no reply: the printer answered the status request with " +
                                 std::to_string(got) + " of 4 bytes within " +
                                 std::to_string(TimeoutOf(timeoutMs)) + " ms");
    }
    if (got != 4) return kNotOpen;
    // reply[3] is widened to unsigned first, because shifting a promoted byte of 0x80 or more left
    // by 24 would overflow int.
    const unsigned value = reply[0] | (reply[1] << 8) | (reply[2] << 16) |
                           (static_cast<unsigned>(reply[3]) << 24);
    return static_cast<int>(value);
}

int VKPosPrinter::QueryPrinterBufferEmpty(int timeoutMs) {
    if (!io) return kNotOpen;
    unsigned char request[8];
    const int length =
        BuildFixedCommand(CommandId::BufferStatusRequest, {}, request, sizeof request);
    const QueryFailureNote note("buffer");
    // Any answer at all means the printer has worked through its buffer.
    const int reply = io->QueryByte(request, length, TimeoutOf(timeoutMs));
    // -4 gets its own message; other negative codes go through Note.
    if (reply == kNoAnswer) return NoAnswer(timeoutMs);
    return reply >= 0 ? 0 : note.Note(reply);
}

int VKPosPrinter::QueryPrintResult(int index, int timeoutMs) {
    const QueryFailureNote note("print-result");
    // Wrapping AskPrintResult lets its many early -2 and -3 returns be noted in one place.
    return note.Note(AskPrintResult(index, timeoutMs));
}

int VKPosPrinter::AskPrintResult(int index, int timeoutMs) {
    if (!io || !io->IsOpen()) return kNotOpen;
    // A port whose answers cannot be read gives -3 with no port error. Note then sets VK_ERR_IO:
    // "reading the answer to the print-result request failed".
    if (!io->AnswersCanBeRead()) return kReadFailed;
    const unsigned timeout = TimeoutOf(timeoutMs);
    unsigned char request[16];
    const int requestLength =
        BuildFixedCommand(CommandId::PrintResultRequest, {index}, request, sizeof request);
    unsigned char statusRequest[8];
    const int statusLength =
        BuildFixedCommand(CommandId::RealTimeStatusRequest, {}, statusRequest, sizeof statusRequest);

    // Clearing first keeps bytes buffered from earlier exchanges from being taken as this ticket's
    // answer.
    io->ClearInput();
    // One operation for Port_Cancel: every step below ends once a cancel comes.
    const VKIO::CancelScope cancelScope(*io);
    // Write refuses a closed or read-only port with -1 and reports what it wrote.
    const int written = io->Write(request, requestLength, timeout);
    // A short write after a cancel is reported as -1, the same as a closed port, and not as a
    // partial write.
    if (written != requestLength && cancelScope.Cancelled()) return kNotOpen;
    // The port's own negative write code is passed up unchanged.
    if (written < 0) return written;
    if (written != requestLength) return kPartialWrite;

    // The deadline starts only after the request is written, so the time spent writing does not
    // count against the wait.
    const Deadline deadline(timeout);
    // The real-time status is asked for after each quiet second, counted from the last request.
    Deadline::Clock::time_point nextRequest =
        Deadline::Clock::now() + std::chrono::milliseconds(kQuietSecondMs);
    // If the port closes while waiting, the loop ends and the result is -1.
    while (io->IsOpen()) {
        if (deadline.Passed()) return NoAnswer(timeoutMs);
        unsigned char byte = 0;
        // The read waits at most until the next status request is due, so a quiet printer is
        // prompted once per second.
        const int got = io->Read(&byte, 1, deadline.WaitMsUntil(nextRequest));
        if (got < 0) return kReadFailed;
        if (cancelScope.Cancelled()) return kNotOpen;
        if (got == 0) {
            if (deadline.Passed()) continue;  // the wait ended at the deadline, not the second
            // A quiet second: ask for the real-time status, which also tells an offline printer.
            if (!io->IsOpen() || !io->IsWritable()) break;
            // The next second is counted from this status request, before it is written.
            nextRequest = Deadline::Clock::now() + std::chrono::milliseconds(kQuietSecondMs);
            // The status write may use only the time left before the deadline.
            const int asked = io->Write(statusRequest, statusLength, deadline.WaitMs());
            if (asked != statusLength && cancelScope.Cancelled()) return kNotOpen;
            if (asked < 0) return asked;
            if (asked != statusLength) return kPartialWrite;
            continue;
        }
        // This check must come before the status test below: 0x37 & 0x12 is 0x12, so the answer
        // byte would otherwise be taken for an online status byte.
        if (byte == kTicketAnswer) {
            unsigned char result = 0;
            // A missing or unexpected result byte drops the partial answer and keeps listening
            // until the deadline.
            if (io->Read(&result, 1, deadline.WaitMs()) != 1) continue;
            if (result != kTicketPrinted && result != kTicketNotPrinted) continue;
            unsigned char rest[5] = {};  // the echoed index, low byte first, and one spare byte
            if (io->Read(rest, 5, deadline.WaitMs()) != 5) continue;
            // For example, index 5 arrives as 05 00 00 00. The index is compared as unsigned, so a
            // negative index matches by its bit pattern.
            const unsigned received = rest[0] | (rest[1] << 8) | (rest[2] << 16) |
                                      (static_cast<unsigned>(rest[3]) << 24);
            // An answer for another ticket is logged and skipped; its index is not checked again.
            if (received != static_cast<unsigned>(index)) {
                DiagnosticLog::Write(DiagnosticLog::Stream::Output,
                                     "dwSendIndex:%d dwRecvIndex:%d\r\n", index,
                                     static_cast<int>(received));
                continue;
            }
            DiagnosticLog::Write(DiagnosticLog::Stream::Output,
                                 "Ticket Result: %02X %02X %02X %02X %02X %02X %02X\r\n", byte,
                                 result, rest[0], rest[1], rest[2], rest[3], rest[4]);
            return result == kTicketPrinted ? 0 : kTicketFailed;
        }
        // A status byte without the offline bit is only logged, and the wait goes on.
        if ((byte & kRealTimeStatusMarker) == kRealTimeStatusMarker) {
            DiagnosticLog::Write(DiagnosticLog::Stream::Output, "Printer RT Status: %02X\r\n",
                                 byte);
            if (byte & kRealTimeStatusOffline) return kPrinterOffline;
        }
        // Anything else is noise from an earlier exchange.
    }
    return kNotOpen;
}
