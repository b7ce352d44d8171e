// The paper simulator behind the virtual printer against streams built to cost far more than
// their size: each must cost time within a small factor of printing as many bytes of plain
// text (measured in the same run), stay under the memory ceiling, and leave the printer
// answering a status request.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CommandInterpreter.h"
#include "Eventually.h"
#include "LoopbackSockets.h"
#include "VirtualPrinter.h"

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

namespace {

constexpr std::size_t kStreamSize = 256 * 1024;

void Append(Bytes& bytes, std::initializer_list<int> more) {
    for (int b : more) bytes.push_back(static_cast<std::uint8_t>(b));
}

// Repeats `unit` after `head` until the stream is about `size` bytes long.
Bytes Repeated(const Bytes& head, const std::function<Bytes(int)>& unit, std::size_t size = kStreamSize) {
    Bytes bytes = head;
    for (int i = 0; bytes.size() < size; ++i) {
        const Bytes piece = unit(i);
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    return bytes;
}

Bytes PlainText(std::size_t size) {
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789\n";
    return Repeated({}, [&](int) { return Bytes(line.begin(), line.end()); }, size);
}

// A label page with text of ever new sizes and characters: each one a new glyph.
Bytes LabelTextOfManySizes() {
    Bytes head;
    Append(head, {0x1A, 0x5B, 0x01, 0, 0, 0, 0, 0x40, 0x02, 0x40, 0x02, 0});  // 576 x 576
    return Repeated(head, [](int i) {
        Bytes unit;
        Append(unit, {0x1A, 0x54, 0x01, 0, 0, 0, 0, 8 + i % 248, 0, 0, 0});
        for (int k = 0; k < 16; ++k) Append(unit, {0xB0 + (i / 248 + k) % 0x40, 0xA1 + (i + k) % 0x5E});
        unit.push_back(0);
        return unit;
    });
}

// Page mode on the tallest area, filled whole again and again.
Bytes FullAreaPageFills() {
    Bytes head;
    Append(head, {0x1B, 0x4C, 0x1B, 0x57, 0, 0, 0, 0, 0x40, 0x02, 0xFF, 0xFF});
    return Repeated(head, [](int i) {
        Bytes unit;
        Append(unit, {0x1F, 0x28, 0x52, 10, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, (i & 1) ^ 1, 0});
        return unit;
    });
}

// Empty JBIG bands announcing 65535 x 255 dots each.
Bytes EmptyHugeJbigBands() {
    return Repeated({}, [](int) {
        Bytes unit;
        Append(unit, {0x1F, 0x28, 0x4A, 3, 0, 0xFF, 0xFF, 0xFF});
        return unit;
    });
}

// One large QR code at the largest module size, printed again by 8-byte commands.
Bytes QrReprints() {
    Bytes head;
    Append(head, {0x1D, 0x28, 0x6B, 3, 0, 0x31, 0x43, 16});
    const std::size_t digits = 7000;
    Append(head, {0x1D, 0x28, 0x6B, static_cast<int>((digits + 3) & 0xFF), static_cast<int>((digits + 3) >> 8),
                  0x31, 0x50, 0x30});
    for (std::size_t i = 0; i < digits; ++i) head.push_back(static_cast<std::uint8_t>('0' + i % 10));
    return Repeated(head, [](int) {
        Bytes unit;
        Append(unit, {0x1D, 0x28, 0x6B, 3, 0, 0x31, 0x51, 0x30});
        return unit;
    });
}

// The longest job, cut, then beep after beep: each beep marks the job just cut.
Bytes BeepsAfterALongJob() {
    Bytes head;
    for (int i = 0; i < 260; ++i) Append(head, {0x1B, 0x4A, 0xFF});
    Append(head, {0x1B, 0x69});
    return Repeated(head, [](int) {
        Bytes unit;
        Append(unit, {0x1B, 0x42, 9, 1});
        return unit;
    });
}

// A tiny job and a cut, over and over.
Bytes ManyCuts() {
    return Repeated({}, [](int) {
        Bytes unit;
        Append(unit, {'x', 0x1B, 0x69});
        return unit;
    });
}

// Page-mode positions pushed far past any page by feeds and tabs.
Bytes RunawayPagePositions() {
    Bytes head;
    Append(head, {0x1B, 0x4C, 0x1B, 0x33, 0xFF, 0x1D, 0x21, 0x77});
    return Repeated(head, [](int i) {
        Bytes unit;
        if (i % 3 == 0) Append(unit, {0x1B, 0x64, 0xFF});
        if (i % 3 == 1) Append(unit, {0x09, 0x09, 0x09});
        if (i % 3 == 2) Append(unit, {0x1B, 0x4A, 0xFF, 'W'});
        return unit;
    });
}

// The longest feeds and a cut: a full-length sheet of paper for five bytes.
Bytes LongFeedsAndCuts() {
    Bytes head;
    Append(head, {0x1B, 0x33, 0xFF});
    return Repeated(head, [](int i) {
        Bytes unit;
        for (int k = 0; k < 4; ++k) Append(unit, {0x1B, 0x64, 0xFF});
        if (i % 2) Append(unit, {0x1B, 0x69});
        return unit;
    });
}

// The largest label page, printed in as many copies as allowed, again and again.
Bytes LargeLabelCopies() {
    return Repeated({}, [](int) {
        Bytes unit;
        Append(unit, {0x1A, 0x5B, 0x01, 0, 0, 0, 0, 0x00, 0x10, 0x00, 0x10, 0});
        Append(unit, {0x1A, 0x5D, 0x00, 0x1A, 0x4F, 0x01, 0, 0xFF});
        return unit;
    });
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The program's set-up in miniature: a printer whose every connection is printed on its own
// paper. Sends the stream; the CPU seconds until it was all printed (negative when it never
// was, or when a status request after it went unanswered), and the jobs delivered.
struct Outcome {
    double cpuSeconds = -1;
    int deliveries = 0;
    int cuts = 0;
};

Outcome PrintThroughPrinter(const Bytes& stream) {
    Outcome run;
    std::unique_ptr<CommandInterpreter> paper;
    std::mutex mutex;
    std::condition_variable fedMore;
    std::size_t fed = 0;
    VirtualPrinter printer;  // after what its observer uses: it stops first
    printer.SetRecording(false);
    printer.SetStreamObserver([&](const VirtualPrinter::StreamEvent& event) {
        if (event.kind == VirtualPrinter::StreamEvent::Kind::Connected)
            paper = std::make_unique<CommandInterpreter>(
                CommandInterpreter::kPaper80mm, [&](const CommandInterpreter::Job&) { ++run.deliveries; },
                [&](const CommandInterpreter::LogEntry& entry) {
                    if (entry.text == "full cut") ++run.cuts;
                });
        if (event.kind == VirtualPrinter::StreamEvent::Kind::Bytes && paper) {
            paper->Feed(event.bytes.data(), event.bytes.size());
            std::lock_guard<std::mutex> lock(mutex);
            fed += event.bytes.size();
            fedMore.notify_all();
        }
    });
    const unsigned short port = printer.ListenTcp();
    if (port == 0) return run;
    RawTcpClient client;
    if (!client.Connect(port)) return run;
    const double start = CpuSeconds();
    if (!client.Send(stream)) return run;
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!fedMore.wait_for(lock, milliseconds(120000), [&] { return fed >= stream.size(); })) return run;
    }
    const double cpu = CpuSeconds() - start;
    if (!client.Send({0x10, 0x04, 0x01}) || client.Receive(1, milliseconds(3000)) != Bytes{0x16}) return run;
    run.cpuSeconds = cpu;
    printer.Stop();
    return run;
}

}  // namespace

TEST(PaperBounds, CostlyStreamsCostLittleMoreThanPlainTextAndThePrinterStillAnswers) {
    const Outcome plain = PrintThroughPrinter(PlainText(kStreamSize));
    ASSERT_GE(plain.cpuSeconds, 0) << "plain text: no answer";
    struct Row {
        const char* name;
        Bytes stream;
    };
    const Row rows[] = {
        /* 0 */ {"label text of many sizes", LabelTextOfManySizes()},
        /* 1 */ {"full-area page fills", FullAreaPageFills()},
        /* 2 */ {"empty huge JBIG bands", EmptyHugeJbigBands()},
        /* 3 */ {"QR reprints", QrReprints()},
        /* 4 */ {"beeps after a long job", BeepsAfterALongJob()},
        /* 5 */ {"many cuts", ManyCuts()},
        /* 6 */ {"runaway page positions", RunawayPagePositions()},
        /* 7 */ {"long feeds and cuts", LongFeedsAndCuts()},
        /* 8 */ {"large label copies", LargeLabelCopies()},
    };
    // A generous bound: the work allowance every stream starts with (a fraction of a
    // second), plus a small factor over plain text of the same size.
    const double bound = 1.5 + 8 * plain.cpuSeconds;
    for (const Row& row : rows) {
        const Outcome run = PrintThroughPrinter(row.stream);
        ASSERT_GE(run.cpuSeconds, 0) << row.name << ": the status request went unanswered";
        EXPECT_LT(run.cpuSeconds, bound) << row.name << " (plain text: " << plain.cpuSeconds << " s)";
        if (kMemoryCeilingsHold) EXPECT_LT(PeakResidentMiB(), 256) << row.name;
        // Marks after a cut cost one more picture of the cut job, not one per mark.
        EXPECT_LE(run.deliveries, 2 * run.cuts + 2) << row.name;
        std::printf("%-26s %7zu bytes  %.3f s CPU (plain text %.3f s)\n", row.name, row.stream.size(),
                    run.cpuSeconds, plain.cpuSeconds);
    }
}

// A JBIG band is held to what its coded bytes can carry, and the log says why it was left blank.
TEST(PaperBounds, JbigBandAnnouncingMoreThanItsBytesCarryIsRefusedAndLogged) {
    std::vector<std::string> log;
    CommandInterpreter paper(CommandInterpreter::kPaper80mm, {},
                             [&](const CommandInterpreter::LogEntry& entry) { log.push_back(entry.text); });
    const std::uint8_t band[] = {0x1F, 0x28, 0x4A, 3, 0, 0xFF, 0xFF, 0xFF};
    paper.Feed(band, sizeof band);
    paper.EndOfStream();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log[0].find("announces 65535 x 255 dots, more than its 0 coded bytes hold"), std::string::npos)
        << log[0];
}

// Once the work allowance is spent, drawing stops with one log line per job, and the next
// job prints again once bytes have earned it.
TEST(PaperBounds, SpentWorkAllowanceIsLoggedOnceAndEarnedBackByBytes) {
    std::vector<std::string> log;
    int jobs = 0;
    CommandInterpreter paper(CommandInterpreter::kPaper80mm, [&](const CommandInterpreter::Job&) { ++jobs; },
                             [&](const CommandInterpreter::LogEntry& entry) { log.push_back(entry.text); });
    const Bytes fills = FullAreaPageFills();
    paper.Feed(fills.data(), 12 + 15 * 400);
    int noted = 0;
    for (const std::string& text : log) noted += text.find("work bound reached") != std::string::npos;
    EXPECT_EQ(noted, 1);
    const Bytes exit = {0x1B, 0x53};  // leave page mode: standard mode text follows
    paper.Feed(exit.data(), exit.size());
    const Bytes text = PlainText(64 * 1024);
    paper.Feed(text.data(), text.size());
    paper.EndOfStream();
    EXPECT_EQ(jobs, 1) << "the text after the fills printed";
}

// A job that reaches the paper's length bound says so once, and the job still ends cleanly.
TEST(PaperBounds, PaperLengthBoundIsLoggedOncePerJob) {
    std::vector<std::string> log;
    std::vector<int> rows;
    CommandInterpreter paper(CommandInterpreter::kPaper80mm,
                             [&](const CommandInterpreter::Job& job) { rows.push_back(job.paper.Rows()); },
                             [&](const CommandInterpreter::LogEntry& entry) { log.push_back(entry.text); });
    Bytes bytes = {0x1B, 0x33, 0xFF};
    for (int job = 0; job < 2; ++job) {
        // Text enough to earn the work of a full-length sheet again.
        const Bytes text = job ? PlainText(16 * 1024) : Bytes{'x'};
        bytes.insert(bytes.end(), text.begin(), text.end());
        for (int i = 0; i < 4; ++i) Append(bytes, {0x1B, 0x64, 0xFF});
        Append(bytes, {0x1B, 0x69});
    }
    paper.Feed(bytes.data(), bytes.size());
    paper.EndOfStream();
    int noted = 0;
    for (const std::string& text : log) noted += text.find("paper length bound reached (65536 rows)") != std::string::npos;
    EXPECT_EQ(noted, 2) << "once for each of the two jobs";
    ASSERT_EQ(rows.size(), 2u);
    for (int r : rows) EXPECT_EQ(r, PaperCanvas::kMaxRows);
}
