// The six sample tickets, as the window sends them, printed by the paper simulator: every
// command is understood, the symbols scan back to the data the tickets send, and the page
// and label layouts land where the tickets put them.
#include <gtest/gtest.h>

#include <algorithm>

#include "FilePortBytes.h"
#include "SampleTickets.h"
#include "tools/RenderedPaper.h"

namespace {

Rendered renderTicket(void (*ticket)(PrinterHandle*), int paperDots)
{
    BoxRecorder boxes;
    const QByteArray bytes = bytesOf(ticket);
    return RenderBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), paperDots);
}

bool scanned(const MonoImage& paper, const std::string& symbol)
{
    const std::vector<std::string> found = ScanSymbols(paper);
    return std::find(found.begin(), found.end(), symbol) != found.end();
}

std::string joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += (all.empty() ? "" : ", ") + text;
    return all;
}

}  // namespace

TEST(SampleTicketRender, EveryTicketIsUnderstoodAndItsSymbolsScan) {
    struct Row {
        void (*ticket)(PrinterHandle*);
        int paper;
        std::vector<std::string> symbols;
        std::vector<std::string> logged;  // in this order
    } rows[] = {
        /* 0 */ {printStandardMode58mmSampleTicket1, 384, {"UPC-A:123456789012"}, {"beep 1 x 500 ms"}},
        /* 1 */ {printStandardMode80mmSampleTicket1, 576, {"QR-Code:味香小馆"},
                 {"partial cut", "drawer pulse on connector 1", "drawer pulse on connector 2", "beep"}},
        /* 2 */ {printPageMode58mmSampleTicket1, 384, {"CODE-128:1234567890", "QR-Code:1234567890"},
                 {"partial cut", "drawer pulse", "drawer pulse", "beep"}},
        /* 3 */ {printPageMode80mmSampleTicket1, 576, {"CODE-128:No.201804190001"},
                 {"partial cut", "drawer pulse", "drawer pulse", "beep"}},
        /* 4 */ {printLabelMode55mmx30mmSampleTicket1, 384, {"CODE-128:No.123456"},
                 {"label 384 x 200 dots printed, 1 copy", "beep"}},
        /* 5 */ {printLabelMode76mmx50mmSampleTicket1, 576, {"CODE-128:No.123456"},
                 {"label 576 x 360 dots printed, 1 copy", "beep"}},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        const Rendered rendered = renderTicket(row.ticket, row.paper);
        ASSERT_EQ(rendered.jobs.size(), 1u) << "row " << r << ": " << rendered.LogText();
        EXPECT_EQ(rendered.jobs[0].width, row.paper) << "row " << r;
        EXPECT_FALSE(rendered.Logged("unknown")) << "row " << r << ": " << rendered.LogText();
        EXPECT_FALSE(rendered.Logged("not valid")) << "row " << r << ": " << rendered.LogText();
        std::size_t from = 0;
        const std::string log = rendered.LogText();
        for (const std::string& part : row.logged) {
            const std::size_t at = log.find(part, from);
            EXPECT_NE(at, std::string::npos) << "row " << r << " lacks " << part << " in " << log;
            from = at == std::string::npos ? from : at + part.size();
        }
        for (const std::string& symbol : row.symbols)
            EXPECT_TRUE(scanned(rendered.jobs[0], symbol))
                << "row " << r << ": " << symbol << " not among " << joined(ScanSymbols(rendered.jobs[0]));
    }
}

TEST(SampleTicketRender, PageTicketsLandWhereTheirPlacementsPutThem) {
    // 58 mm lottery ticket: the double-size title centred, 288 dots wide from x 48, its cell
    // from y 10; the right column ends on the page's right edge.
    const Rendered lottery = renderTicket(printPageMode58mmSampleTicket1, 384);
    ASSERT_EQ(lottery.jobs.size(), 1u);
    const MonoImage& ticket = lottery.jobs[0];
    EXPECT_EQ(BlackDots(ticket, 0, 0, 383, 9), 0);
    EXPECT_EQ(BlackDots(ticket, 0, 10, 47, 57) + BlackDots(ticket, 336, 10, 383, 57), 0);
    EXPECT_GT(BlackDots(ticket, 48, 10, 95, 57), 100);
    EXPECT_GT(BlackDots(ticket, 288, 10, 335, 57), 100);
    EXPECT_GT(BlackDots(ticket, 372, 60, 383, 83), 0);

    // 80 mm consignment note: the second area starts at row 200 with its one-dot frame.
    const Rendered note = renderTicket(printPageMode80mmSampleTicket1, 576);
    ASSERT_EQ(note.jobs.size(), 1u);
    const MonoImage& page = note.jobs[0];
    ASSERT_GE(page.height, 1600);
    EXPECT_EQ(BlackDots(page, 0, 200, 575, 200), 576);
    EXPECT_EQ(BlackDots(page, 0, 1599, 575, 1599), 576);
    EXPECT_EQ(BlackDots(page, 0, 200, 0, 1599), 1400);
    EXPECT_EQ(BlackDots(page, 575, 200, 575, 1599), 1400);
    EXPECT_EQ(BlackDots(page, 0, 199, 575, 199), 0);
}

TEST(SampleTicketRender, LabelTicketsPrintLabelsOfTheirSize) {
    struct Row {
        void (*ticket)(PrinterHandle*);
        int width, height;
    } rows[] = {
        /* 0 */ {printLabelMode55mmx30mmSampleTicket1, 384, 200},
        /* 1 */ {printLabelMode76mmx50mmSampleTicket1, 576, 360},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        const Rendered rendered = renderTicket(row.ticket, row.width);
        ASSERT_EQ(rendered.jobs.size(), 1u) << "row " << r;
        const MonoImage& paper = rendered.jobs[0];
        const int top = 16;  // the gap before the label
        // The label's frame, drawn over the whole label, shows its size.
        EXPECT_EQ(BlackDots(paper, 0, top, row.width - 1, top), row.width) << "row " << r;
        EXPECT_EQ(BlackDots(paper, 0, top + row.height - 1, row.width - 1, top + row.height - 1), row.width)
            << "row " << r;
        EXPECT_EQ(BlackDots(paper, row.width - 1, top, row.width - 1, top + row.height - 1), row.height)
            << "row " << r;
        // Below it only the gap, its corner ticks and the beep's dot at the left edge.
        EXPECT_EQ(BlackDots(paper, 10, top + row.height, row.width - 2, paper.height - 1), 0) << "row " << r;
    }
}
