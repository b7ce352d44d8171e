/*
 * Composes the sample tickets as sequences of SDK printer commands on one handle. Standard-mode
 * receipts place text with absolute horizontal positions and line feeds, page-mode tickets draw at
 * coordinates inside a page that is printed only at the end, and labels are built between a page
 * begin and end. Shared helpers keep rules, text placement, the barcode style and the endings
 * alike across tickets. Every ticket ends in finishTicket, whose beep result alone goes to
 * finishAction; the waybill grid is built as data apart from its drawing.
 */
#include "SampleTickets.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "FunctionTests.h"

namespace {

// The values given to Pos_SetMultiByteEncoding: the 80 mm receipt and the 58 mm page ticket use
// UTF-8, the waybill and the labels GBK.
constexpr int kUtf8Encoding = 1;
constexpr int kGbkEncoding = 0;
constexpr int kCode128 = 73;

// Reinterprets the QString's own UTF-16 storage without copying, so the pointer is only good while
// text lives; every caller hands it straight to an SDK call in the same expression.
const char16_t* u16(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

// Three segments with one-dot gaps across 576 dots.
void rule(PrinterHandle* h, int times = 1)
{
    // Segment i runs from starts[i] to ends[i]; times repeats the whole line, and the 80 mm
    // receipt passes 2, 4 or 6 to draw rules of different weight.
    static const int starts[] = {0, 201, 401};
    static const int ends[] = {200, 400, 575};
    for (int i = 0; i < times; ++i)
        Pos_PrintHorizontalLines(h, 3, starts, ends);
}

// One segment from dot 0 to 120, repeated times over; the 80 mm receipt puts three above and three
// below the table name.
void shortRule(PrinterHandle* h, int times)
{
    static const int starts[] = {0};
    static const int ends[] = {120};
    for (int i = 0; i < times; ++i)
        Pos_PrintHorizontalLines(h, 1, starts, ends);
}

// Moves to dot x before printing, so several calls on one line build columns, as the 58 mm
// receipt's prices do.
void textAt(PrinterHandle* h, int x, const char* text)
{
    Pos_SetHorizontalAbsolutePosition(h, x);
    Pos_PrintText(h, text);
}

void utf8At(PrinterHandle* h, int x, const QString& text)
{
    Pos_SetHorizontalAbsolutePosition(h, x);
    Pos_PrintTextUTF8(h, u16(text));
}

void utf8(PrinterHandle* h, const QString& text) { Pos_PrintTextUTF8(h, u16(text)); }

// Only the last beep decides; earlier failures pass unnoticed, as on the printer's own panel.
void finishTicket(PrinterHandle* h) { finishAction(h, Pos_Beep(h, 1, 500)); }

// The counter receipts end alike: the paper is cut and both cash drawers open.
void cutAndOpenDrawers(PrinterHandle* h)
{
    // Cut first, then drawers 0 and 1 with the same two values, then the beep whose result alone
    // counts.
    Pos_FeedAndHalfCutPaper(h);
    Pos_KickOutDrawer(h, 0, 100, 100);
    Pos_KickOutDrawer(h, 1, 100, 100);
    finishTicket(h);
}

// A page only reaches the paper once printed, and the cut belongs to standard mode.
void printPageAndCut(PrinterHandle* h)
{
    Pos_PrintPage(h);
    Pos_SelectStandardMode(h);
    cutAndOpenDrawers(h);
}

// One barcode look for every ticket, so a change to it reaches them all.
void ticketBarcodeStyle(PrinterHandle* h)
{
    // Set right before each ticket's barcode: height 60, unit width 3 and HRI position 2.
    Pos_SetBarcodeHeight(h, 60);
    Pos_SetBarcodeUnitWidth(h, 3);
    Pos_SetBarcodeHriPosition(h, 2);
}

void dishRow(PrinterHandle* h, const QString& dish, const QString& count, const QString& price)
{
    // Dish at dot 80, count at 200, price at 480; only the price carries the line end, so all
    // three share one line.
    utf8At(h, 80, dish);
    utf8At(h, 200, count);
    utf8At(h, 480, price + QStringLiteral("\r\n"));
}

void pageText(PrinterHandle* h, int x, int y, const QString& text)
{
    // Page text always goes through the GBK drawing call, so the waybill ticket selects GBK
    // encoding before drawing.
    Pos_PageDrawTextGBK(h, x, y, u16(text));
}

// A bar 2 dots high spanning the whole 1400-dot sideways page at row y.
void pageRule(PrinterHandle* h, int y) { Pos_PageFillRect(h, 0, y, 1400, 2, 1); }

void printLabel(PrinterHandle* h, int width, int height, const QString& model)
{
    // The label texts go out in GBK, so multi-byte mode and encoding are set before the page
    // opens.
    Pos_SetMultiByteMode(h);
    Pos_SetMultiByteEncoding(h, kGbkEncoding);
    // The page matches the label size, 384 by 200 for 55 by 30 mm and 576 by 360 for 76 by 50 mm,
    // and is framed by a rectangle of the same size.
    Label_PageBegin(h, 0, 0, width, height, 0);
    Label_DrawRect(h, 0, 0, width, height, 1, 1);
    // The model is appended to the caption and drawn at (10, 10); the next text line sits at y 40
    // and the barcode at y 70.
    Label_DrawText(h, 10, 10, 24, 0, u16(QStringLiteral("型号：") + model));
    Label_DrawText(h, 10, 40, 24, 0, u16(QStringLiteral("MFG \uFF1A0000")));
    Label_DrawBarcode(h, 10, 70, 8, 60, 2, 0, "No.123456");
    Label_PageEnd(h);
    // The page is printed once, only after it has been ended.
    Label_PagePrint(h, 1);
    finishTicket(h);
}

}  // namespace

void printStandardMode58mmSampleTicket1(PrinterHandle* h)
{
    // Starts from a reset so no alignment, size or encoding left by an earlier job carries into
    // the receipt.
    Pos_ResetPrinter(h);
    Pos_PrintText(h, "123xxstreet,xxxcity,xxxxstate\r\n");
    Pos_SetAlignment(h, 2);
    Pos_PrintText(h, "TEL 9999-99-9999  C#2\r\n");
    Pos_SetAlignment(h, 1);
    // The time is sent as Latin-1 text; its format holds only digits and separators.
    const QByteArray now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    Pos_PrintText(h, now.constData());
    Pos_FeedLines(h, 1);
    Pos_FeedLines(h, 1);

    struct Item {
        const char* name;
        int x;
        const char* price;
    };
    // Seven-character prices start at dot 300 and six-character ones at 312, 12 dots further
    // right.
    const Item items[] = {{"apples", 312, "$10.00"}, {"grapes", 312, "$20.00"},
                          {"bananas", 312, "$30.00"}, {"lemons", 312, "$40.00"},
                          {"oranges", 300, "$100.00"}};
    for (const Item& item : items) {
        Pos_PrintText(h, item.name);
        textAt(h, item.x, item.price);
        Pos_FeedLines(h, 1);
    }
    Pos_FeedLines(h, 1);
    Pos_PrintText(h, "Before adding tax");
    textAt(h, 300, "$200.00");
    Pos_FeedLines(h, 1);
    Pos_PrintText(h, "tax 5.0%");
    textAt(h, 312, "$10.00");
    Pos_FeedLines(h, 1);
    Pos_SetUnderline(h, 2);
    Pos_PrintText(h, "                                ");  // 32 spaces, underlined
    Pos_SetUnderline(h, 0);
    Pos_FeedLines(h, 1);
    // Only the total line is printed at size (1, 0), which is why its price starts at 216 instead
    // of 300; the size goes back to (0, 0) before the feed.
    Pos_SetCharacterSize(h, 1, 0);
    Pos_PrintText(h, "total");
    textAt(h, 216, "$190.00");
    Pos_SetCharacterSize(h, 0, 0);
    Pos_FeedLines(h, 1);
    Pos_PrintText(h, "Customer's payment");
    textAt(h, 300, "$200.00");
    Pos_FeedLines(h, 1);
    Pos_PrintText(h, "Change");
    textAt(h, 312, "$10.00");
    Pos_FeedLines(h, 1);
    ticketBarcodeStyle(h);
    Pos_PrintBarcode(h, 65, "12345678901");
    finishTicket(h);
}

void printStandardMode80mmSampleTicket1(PrinterHandle* h)
{
    // Reset, then UTF-8 multi-byte mode, since every text below goes through the UTF-8 print call.
    Pos_ResetPrinter(h);
    Pos_FeedLines(h, 2);
    Pos_SetMultiByteMode(h);
    Pos_SetMultiByteEncoding(h, kUtf8Encoding);
    rule(h, 2);
    Pos_FeedLines(h, 2);
    Pos_SetAlignment(h, 2);
    utf8(h, QStringLiteral("服务台\r\n"));
    Pos_FeedLines(h, 2);
    shortRule(h, 3);
    Pos_FeedDots(h, 10);
    Pos_SetAlignment(h, 0);
    Pos_SetEmphasized(h, 1);
    Pos_SetCharacterSize(h, 1, 1);
    utf8At(h, 12, QStringLiteral("圆桌"));
    Pos_FeedDots(h, 0);
    Pos_SetCharacterSize(h, 0, 0);
    Pos_FeedDots(h, 10);
    shortRule(h, 3);
    Pos_FeedLines(h, 1);
    Pos_SetEmphasized(h, 0);
    utf8(h, QStringLiteral("味香小馆（人民路店）\r\n2018年2月7日15:51:00\r\n\r\n"));
    rule(h, 6);
    Pos_SetAlignment(h, 1);
    Pos_SetCharacterSize(h, 1, 1);
    utf8(h, QStringLiteral("\r\n15-D-一楼-大厅-散座\r\n"));
    Pos_SetAlignment(h, 0);
    Pos_SetCharacterSize(h, 0, 0);
    utf8(h, QStringLiteral("\r\n扫码点餐订单\r\n店内用餐\r\n7人\r\n"));
    rule(h, 4);
    // Category headings go to dot 0 with their own line ends; the dishes beneath them use
    // dishRow's three columns.
    utf8At(h, 0, QStringLiteral("\r\n热菜类\r\n"));
    dishRow(h, QStringLiteral("鱼香肉丝"), QStringLiteral("1"), QStringLiteral("¥23.50"));
    dishRow(h, QStringLiteral("麻辣鸡丝"), QStringLiteral("1"), QStringLiteral("¥23.50"));
    utf8At(h, 0, QStringLiteral("凉菜类\r\n"));
    dishRow(h, QStringLiteral("凉拌腐竹"), QStringLiteral("1"), QStringLiteral("¥23.50"));
    dishRow(h, QStringLiteral("糖醋花生"), QStringLiteral("1"), QStringLiteral("¥23.50"));
    rule(h, 4);
    Pos_FeedDots(h, 30);
    dishRow(h, QStringLiteral("消毒餐具"), QStringLiteral("7"), QStringLiteral("¥14.00"));
    Pos_FeedLines(h, 2);
    rule(h, 6);
    Pos_FeedLines(h, 1);
    utf8At(h, 0, QStringLiteral("在线支付"));
    utf8At(h, 480, QStringLiteral("¥114.00\r\n"));
    utf8(h, QStringLiteral("备注\r\n"));
    // The remark is indented 80 dots by the left margin, which returns to 0 right after so the
    // rules and QR code below start at the edge.
    Pos_SetLeftMargin(h, 80);
    // A remark of 34 characters.
    utf8(h, QStringLiteral("请附上七套餐具，菜品少放辣，汤类请单独打包，谢谢配合！祝您用餐愉快。"
                           "\r\n\r\n"));
    Pos_SetLeftMargin(h, 0);
    rule(h, 2);
    Pos_FeedLines(h, 1);
    Pos_SetAlignment(h, 1);
    Pos_PrintQRCodeWithVersion(h, 0, 1, u16(QStringLiteral("味香小馆")));
    utf8(h, QStringLiteral("\r\n用心服务每一天\r\n40012345678\r\n\r\n"));
    rule(h, 2);
    cutAndOpenDrawers(h);
}

void printPageMode58mmSampleTicket1(PrinterHandle* h)
{
    // A page of 384 by 800 dots; every position below lies inside it, and nothing reaches the
    // paper until printPageAndCut.
    Pos_EnterPageMode(h, 200, 200, 0, 0, 384, 800);
    Pos_SetMultiByteMode(h);
    Pos_SetMultiByteEncoding(h, kUtf8Encoding);
    Pos_SetCharacterSize(h, 1, 1);
    Pos_PageDrawTextUTF8(h, -2, 10, u16(QStringLiteral("快乐数字彩票")));  // centred
    Pos_SetCharacterSize(h, 0, 0);

    struct Cell {
        int x, y;
        const char* text;
    };
    // x -3 puts the right column against the right edge.
    const Cell cells[] = {{0, 60, "销售期2015033"}, {-3, 60, "兑奖期2015033"},
                          {0, 90, "站号230902001"}, {-3, 90, "7639-A"},
                          {0, 120, "注数5"},        {-3, 120, "金额10.00"}};
    // Each cell's literal is read as UTF-8 into a QString, then drawn from its UTF-16 form.
    for (const Cell& cell : cells)
        Pos_PageDrawTextUTF8(h, cell.x, cell.y, u16(QString::fromUtf8(cell.text)));

    // Five lines at spacing 60 run from y 160 to 460, the row where the barcode and QR code are
    // drawn; spacing returns to 30 afterwards.
    Pos_SetLineSpacing(h, 60);
    Pos_SetCharacterSize(h, 0, 1);
    Pos_SetUnderline(h, 2);
    Pos_PageDrawTextUTF8(h, 0, 160,
                         u16(QStringLiteral(" A: 02  07  10  17  20  21  25\r\n").repeated(5)));
    Pos_SetCharacterSize(h, 0, 0);
    Pos_SetUnderline(h, 0);
    Pos_SetLineSpacing(h, 30);
    ticketBarcodeStyle(h);
    Pos_PageDrawBarcode(h, 0, 460, kCode128, "{B1234567890");
    // The QR code sits at x 284 on the barcode's row, to its right.
    Pos_PageDrawQRCode(h, 284, 460, 4, 1, "1234567890");
    printPageAndCut(h);
}

QList<WaybillRow> pageMode80mmWaybillRows()
{
    // Four runs of clauses numbered 1 to 8, 32 in all, joined with spaces into the one statement
    // cell.
    QStringList clauses;
    for (int set = 0; set < 4; ++set)
        for (int n = 1; n <= 8; ++n)
            clauses << QStringLiteral("%1、不得虚假报货名").arg(n);

    const QString mobile = QStringLiteral("13912345678");
    // Each rule lies 27 dots below its row, 64 ruled at 91 and 96 at 123, with rows 32 apart; the
    // statement row's rule at 525 leaves room for its long text, and the last row has none.
    return {
        {64,
         {{0, QStringLiteral("发站：城东货运站")},
          {300, QStringLiteral("到站：城西货运站")},
          {600, QStringLiteral("托运日期：2016-05-24")},
          {900, QStringLiteral("运单号：601052400032")}},
         91},
        {96,
         {{0, QStringLiteral("收货人")},
          {300, QStringLiteral("电话：") + mobile},
          {600, QStringLiteral("运费：提付10")},
          {900, QStringLiteral("到站电话：0760-8812345")}},
         123},
        {128,
         {{0, QStringLiteral("发货人")},
          {300, QStringLiteral("电话：") + mobile},
          {600, QStringLiteral("会员号")},
          {900, QStringLiteral("代收款：1000")}},
         155},
        {160,
         {{0, QStringLiteral("货物名称")},
          {150, QStringLiteral("件数")},
          {300, QStringLiteral("重量")},
          {450, QStringLiteral("体积")},
          {600, QStringLiteral("保价额")},
          {750, QStringLiteral("保价费")},
          {900, QStringLiteral("交货方式")},
          {1050, QStringLiteral("自提")}},
         187},
        {192, {{0, QStringLiteral("配件")}, {900, QStringLiteral("送货费")}}, 219},
        {224,
         {{0, QStringLiteral("托运地址")},
          {150, QStringLiteral("长青路88号")},
          {900, QStringLiteral("预付运费")}},
         251},
        {256,
         {{0, QStringLiteral("到站地址")},
          {150, QStringLiteral("和平大道100号明远商贸公司")},
          {900, QStringLiteral("提付合计")}},
         283},
        {288, {{0, QStringLiteral("备注")}, {900, QStringLiteral("返款")}}, 315},
        {320, {{0, QStringLiteral("声明：") + clauses.join(QLatin1Char(' '))}}, 525},
        {530,
         {{0, QStringLiteral("服务查询：8765432")},
          {300, QStringLiteral("发货人签名")},
          {600, QStringLiteral("第一联")},
          {900, QStringLiteral("制单")}},
         -1},
    };
}

void printPageMode80mmSampleTicket1(PrinterHandle* h)
{
    // A header page 576 wide and 200 tall, with texts centred by x -2 as on the 58 mm ticket.
    Pos_EnterPageMode(h, 200, 200, 0, 0, 576, 200);
    Pos_SetMultiByteMode(h);
    Pos_SetMultiByteEncoding(h, kGbkEncoding);
    Pos_SetCharacterSize(h, 1, 1);
    Pos_PageDrawText(h, -2, 0, "Print Store");
    Pos_SetCharacterSize(h, 7, 1);
    Pos_PageDrawText(h, -2, 48, "______");
    Pos_PageDrawBarcode(h, -2, 100, kCode128, "{BNo.201804190001");

    // The waybill goes into a second area of 576 by 1400 from y 200, framed by a rectangle of the
    // same size before the direction turns sideways.
    Pos_SetPageArea(h, 0, 200, 576, 1400);
    Pos_PageDrawRect(h, 0, 0, 576, 1400, 1, 1);
    Pos_SetPageDirection(h, 3);  // sideways: 1400 dots across the print direction
    Pos_SetCharacterSize(h, 1, 1);
    pageText(h, -2, 0, QStringLiteral("Print物流（测试）托运单"));
    Pos_SetCharacterSize(h, 0, 0);

    // All cells of a row share its y, and the rule follows the row's cells.
    for (const WaybillRow& row : pageMode80mmWaybillRows()) {
        for (const WaybillCell& cell : row.cells)
            pageText(h, cell.x, row.y, cell.text);
        if (row.ruleY >= 0)
            pageRule(h, row.ruleY);
    }

    printPageAndCut(h);
}

void printLabelMode55mmx30mmSampleTicket1(PrinterHandle* h)
{
    printLabel(h, 384, 200, QStringLiteral("Velo-2"));
}

void printLabelMode76mmx50mmSampleTicket1(PrinterHandle* h)
{
    printLabel(h, 576, 360, QStringLiteral("Velo-3"));
}
