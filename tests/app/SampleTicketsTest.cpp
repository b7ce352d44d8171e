// The six sample tickets on file ports: the label tickets whole, the others by their key
// sequences (page entry, placements computed here by hand, cut, drawer pulses, final beep).
#include <gtest/gtest.h>

#include <cstring>

#include <QDateTime>

#include "FilePortBytes.h"
#include "FunctionTestCatalogue.h"
#include "SampleTickets.h"

namespace {

using Calls = std::function<void(PrinterHandle*)>;

// Bytes of a placed page-mode text: ESC $ x, GS $ y, then the text as the call sends it.
Calls placedUtf8(int x, int y, const QString& text)
{
    return [=](PrinterHandle* h) {
        Pos_SetHorizontalAbsolutePosition(h, x);
        Pos_SetVerticalAbsolutePosition(h, y);
        Pos_PrintTextUTF8(h, u16(text));
    };
}

QByteArray ending(bool cutsAndKicks)
{
    return bytesOf([=](PrinterHandle* h) {
        if (cutsAndKicks) {
            Pos_FeedAndHalfCutPaper(h);
            Pos_KickOutDrawer(h, 0, 100, 100);
            Pos_KickOutDrawer(h, 1, 100, 100);
        }
        Pos_Beep(h, 1, 500);
    });
}

// Where each part starts in the ticket, -1 when missing; later parts are searched after the
// earlier ones, so the order is checked too.
std::string positions(const QByteArray& ticket, const std::vector<QByteArray>& parts)
{
    std::string out;
    int from = 0;
    for (const QByteArray& part : parts) {
        const int at = ticket.indexOf(part, from);
        out += (out.empty() ? "" : " ") + std::string(at < 0 ? "missing" : "found");
        if (at >= 0)
            from = at + part.size();
    }
    return out;
}

}  // namespace

TEST(SampleTickets, LabelTicketsAreExactlyTheirCalls) {
    struct Row {
        FunctionTest ticket;
        int width, height;
        const char16_t* model;
    };
    const Row rows[] = {
        /* 0 */ {printLabelMode55mmx30mmSampleTicket1, 384, 200, u"型号：Velo-2"},
        /* 1 */ {printLabelMode76mmx50mmSampleTicket1, 576, 360, u"型号：Velo-3"},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        const QByteArray expected = bytesOf([&](PrinterHandle* h) {
            Pos_SetMultiByteMode(h);
            Pos_SetMultiByteEncoding(h, 0);
            Label_PageBegin(h, 0, 0, row.width, row.height, 0);
            Label_DrawRect(h, 0, 0, row.width, row.height, 1, 1);
            Label_DrawText(h, 10, 10, 24, 0, row.model);
            Label_DrawText(h, 10, 40, 24, 0, u"MFG \uFF1A0000");
            Label_DrawBarcode(h, 10, 70, 8, 60, 2, 0, "No.123456");
            Label_PageEnd(h);
            Label_PagePrint(h, 1);
            Pos_Beep(h, 1, 500);
        });
        BoxRecorder boxes;
        EXPECT_EQ(hexOf(bytesOf(row.ticket)), hexOf(expected)) << "row " << r;
        EXPECT_EQ(BoxRecorder::texts(), "") << "row " << r;
    }
}

TEST(SampleTickets, ReceiptAndPageTicketsCarryTheirKeySequences) {
    const QString lotteryTitle = QStringLiteral("快乐数字彩票");
    struct Row {
        FunctionTest ticket;
        std::vector<QByteArray> parts;  // in ticket order, the first one starting it
        QByteArray end;
    };
    const Row rows[] = {
        /* 0 */ {printStandardMode58mmSampleTicket1,
                 {bytesOf([](PrinterHandle* h) { Pos_ResetPrinter(h); }),
                  "123xxstreet,xxxcity,xxxxstate\r\n",
                  bytesOf([](PrinterHandle* h) { Pos_SetAlignment(h, 1); }) +
                      QDateTime::currentDateTime().toString("yyyy-MM-dd").toLatin1(),
                  "oranges" + bytesOf([](PrinterHandle* h) {
                      Pos_SetHorizontalAbsolutePosition(h, 300);
                      Pos_PrintText(h, "$100.00");
                  }),
                  bytesOf([](PrinterHandle* h) { Pos_PrintBarcode(h, 65, "12345678901"); })},
                 ending(false)},
        /* 1 */ {printStandardMode80mmSampleTicket1,
                 {bytesOf([](PrinterHandle* h) { Pos_ResetPrinter(h); }),
                  bytesOf([](PrinterHandle* h) {
                      Pos_SetHorizontalAbsolutePosition(h, 480);
                      Pos_PrintTextUTF8(h, u"¥114.00\r\n");
                  }),
                  bytesOf([](PrinterHandle* h) {
                      Pos_PrintQRCodeWithVersion(h, 0, 1, u"味香小馆");
                  })},
                 ending(true)},
        // Title: 6 characters x 24 dots x 2 = 288 wide, at (384 - 288) / 2 = 48, baseline
        // 10 + 48 - 3. Right column ends at 384: 3 x 24 + 7 x 12 = 156 wide at 228; 6 x 12 at
        // 312; 2 x 24 + 5 x 12 = 108 at 276; baselines y + 24 - 3.
        /* 2 */ {printPageMode58mmSampleTicket1,
                 {bytesOf([](PrinterHandle* h) { Pos_EnterPageMode(h, 200, 200, 0, 0, 384, 800); }),
                  bytesOf(placedUtf8(48, 55, lotteryTitle)),
                  bytesOf(placedUtf8(228, 81, QStringLiteral("兑奖期2015033"))),
                  bytesOf(placedUtf8(312, 111, QStringLiteral("7639-A"))),
                  bytesOf(placedUtf8(276, 141, QStringLiteral("金额10.00"))),
                  bytesOf([](PrinterHandle* h) { Pos_PrintPage(h); })},
                 ending(true)},
        // "______" at size (7, 1): 6 x 12 x 8 = 576 dots, so x 0; baseline 48 + 48 - 3.
        /* 3 */ {printPageMode80mmSampleTicket1,
                 {bytesOf([](PrinterHandle* h) { Pos_EnterPageMode(h, 200, 200, 0, 0, 576, 200); }),
                  bytesOf([](PrinterHandle* h) {
                      Pos_SetHorizontalAbsolutePosition(h, 0);
                      Pos_SetVerticalAbsolutePosition(h, 93);
                      Pos_PrintText(h, "______");
                  }),
                  bytesOf([](PrinterHandle* h) { Pos_SetPageDirection(h, 3); }),
                  bytesOf([](PrinterHandle* h) { Pos_PrintPage(h); })},
                 ending(true)},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        BoxRecorder boxes;
        const QByteArray ticket = bytesOf(rows[r].ticket);
        std::string allFound;
        for (size_t p = 0; p < rows[r].parts.size(); ++p)
            allFound += (p ? " " : "") + std::string("found");
        EXPECT_EQ(positions(ticket, rows[r].parts), allFound) << "row " << r;
        EXPECT_TRUE(ticket.startsWith(rows[r].parts.front())) << "row " << r;
        EXPECT_TRUE(ticket.endsWith(rows[r].end))
            << "row " << r << ": ends " << hexOf(ticket.right(rows[r].end.size()));
        EXPECT_EQ(BoxRecorder::texts(), "") << "row " << r;
    }
    // The 58 mm receipt does not cut.
    const QByteArray cut = bytesOf([](PrinterHandle* h) { Pos_FeedAndHalfCutPaper(h); });
    EXPECT_FALSE(bytesOf(printStandardMode58mmSampleTicket1).contains(cut));
}

TEST(SampleTickets, EveryTicketOnAClosedPortEndsWithWriteFailed) {
    const QList<FunctionTestGroup> groups = buildFunctionTestGroups();
    const FunctionTestGroup& tickets = groups.at(5);
    ASSERT_EQ(tickets.itemNames.size(), 6);
    for (int r = 0; r < 6; ++r) {
        BoxRecorder boxes;
        tickets.tests.value(tickets.itemNames[r])(nullptr);
        EXPECT_EQ(BoxRecorder::texts(), "Write failed") << "row " << r;
    }
}

namespace {

// Font A as the ticket prints it: 12 dots for a single-byte character, 24 for a double-byte one.
int fontADots(const QString& text)
{
    int dots = 0;
    for (const QChar c : text)
        dots += c.unicode() < 0x80 ? 12 : 24;
    return dots;
}

}  // namespace

TEST(SampleTickets, WaybillCellsFitTheirColumns) {
    constexpr int kAcross = 1400;  // the sideways page
    const QList<WaybillRow> rows = pageMode80mmWaybillRows();
    ASSERT_FALSE(rows.isEmpty());
    for (int r = 0; r < rows.size(); ++r) {
        const QList<WaybillCell>& cells = rows[r].cells;
        if (cells.size() == 1)
            continue;  // a row of one text (the terms) wraps by design
        for (int c = 0; c < cells.size(); ++c) {
            const int end = c + 1 < cells.size() ? cells[c + 1].x : kAcross;
            EXPECT_LE(cells[c].x + fontADots(cells[c].text), end)
                << "row " << r << " cell " << c << " " << cells[c].text.toStdString();
        }
    }
}

TEST(SampleTickets, PageModeCode128CarriesItsCodeSet) {
    struct Row {
        void (*ticket)(PrinterHandle*);
        const char* data;
    };
    const Row rows[] = {
        /* 0 */ {printPageMode58mmSampleTicket1, "{B1234567890"},
        /* 1 */ {printPageMode80mmSampleTicket1, "{BNo.201804190001"},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        QByteArray command("\x1d\x6b\x49", 3);  // GS k 73, then the length and the data
        command.append(static_cast<char>(std::strlen(rows[r].data))).append(rows[r].data);
        EXPECT_TRUE(bytesOf(rows[r].ticket).contains(command)) << "row " << r;
    }
}
