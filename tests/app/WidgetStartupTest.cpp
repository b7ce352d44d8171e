// The window as it stands right after construction: which rows and pages the build-time lists
// leave, the initial values, style sheets and translated texts, and the no-port panel state.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <memory>

#include "AppTestEnvironment.h"
#include "Widget.h"

namespace {

// Each test gets a fresh window from SetUp, and the unique_ptr destroys it afterwards, so clicks,
// closes or index changes made by one test never reach the next.
class WidgetStartup : public ::testing::Test {
protected:
    // The window is built with no argument and is not shown; tests that read isVisible call show()
    // first, because a child of an unshown window always reports false.
    void SetUp() override { widget = std::make_unique<Widget>(); }

    // Null (and a failure naming the object) when the window has no such child.
    template <class T>
    T* child(const char* name) {
        // findChild searches all descendants by objectName, and the template type also filters: a
        // widget of another class under the same name comes back as null.
        T* found = widget->findChild<T*>(QString::fromLatin1(name));
        // ADD_FAILURE does not stop the test, so callers that dereference the result guard it with
        // ASSERT_NE first; className puts the Qt class into the message, e.g. "no QComboBox named
        // cbxComPort".
        if (!found) ADD_FAILURE() << "no " << T::staticMetaObject.className() << " named " << name;
        return found;
    }

    std::unique_ptr<Widget> widget;
};

// gtest can compare and print std::string against char literals, so every QString goes through
// here; toStdString yields UTF-8, which is how the Chinese expectations below are compared, byte
// for byte.
std::string str(const QString& text) { return text.toStdString(); }

}  // namespace

TEST_F(WidgetStartup, WindowIdentity) {
    EXPECT_EQ(str(widget->objectName()), "Widget");
    EXPECT_EQ(str(widget->windowTitle()), "PrinterTest");
    // The exact pixel size the window has after construction, before any layout change by showing
    // or resizing.
    EXPECT_EQ(widget->size(), QSize(576, 600));
}

TEST_F(WidgetStartup, VisibilityFollowsBuildTimeListsAndNoOpenPort) {
    struct Row {
        const char* name;
        bool visible;
    };
    // Rows marked false are hidden either because the build leaves that port kind out or because
    // no port is open yet (close, test and the function-test group appear only with an open port).
    const Row rows[] = {
        /*  0 */ {"rbDriver", true},
        /*  1 */ {"cbxDriverPort", true},
        /*  2 */ {"rbTcp", true},
        /*  3 */ {"cbxNetPrinterIP", true},
        /*  4 */ {"lineEditTcpPort", true},
        /*  5 */ {"btnSearchNetPrinter", false},
        /*  6 */ {"rbCom", true},
        /*  7 */ {"cbxComPort", true},
        /*  8 */ {"cbxComBaudrate", true},
        /*  9 */ {"cbxComDatabits", true},
        /* 10 */ {"cbxComParity", true},
        /* 11 */ {"cbxComStopbits", true},
        /* 12 */ {"rbUsb", true},
        /* 13 */ {"cbxUsbPort", true},
        /* 14 */ {"rbUsbVidPid", false},
        /* 15 */ {"cbxUsbVidPid", false},
        /* 16 */ {"rbLpt", true},
        /* 17 */ {"cbxLptPort", true},
        /* 18 */ {"rbBt2", false},
        /* 19 */ {"cbxBt2Address", false},
        /* 20 */ {"btnSearchBT2Printer", false},
        /* 21 */ {"rbListenBt2", false},
        /* 22 */ {"lineEditListenedBT2Address", false},
        /* 23 */ {"rbBt4", false},
        /* 24 */ {"chkBt4HighSpeed", false},
        /* 25 */ {"cbxBt4Address", false},
        /* 26 */ {"btnSearchBT4Printer", false},
        /* 27 */ {"rbFile", true},
        /* 28 */ {"lineEditFileName", true},
        /* 29 */ {"btnSelectFile", true},
        /* 30 */ {"groupBoxEnumSelectPort", true},
        /* 31 */ {"btnEnumPort", true},
        /* 32 */ {"btnOpenPort", true},
        /* 33 */ {"btnClosePort", false},
        /* 34 */ {"btnTestPort", false},
        /* 35 */ {"groupBoxFunctionTest", false},
    };
    // isVisible is true only when the widget and every ancestor are shown, so without show() every
    // row would read false.
    widget->show();
    // sizeof rows / sizeof rows[0] counts the table (36 rows), so adding a row needs no other
    // change.
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        QWidget* w = child<QWidget>(rows[i].name);
        // ASSERT ends the test at the first missing name, before w is dereferenced; the row index
        // in the message locates the entry.
        ASSERT_NE(w, nullptr) << "row " << i;
        // isVisible, not isHidden, so a widget inside a hidden group box also counts as not
        // visible.
        EXPECT_EQ(w->isVisible(), rows[i].visible) << "row " << i << " " << rows[i].name;
    }
}

// All ten port-kind radio buttons, including the kinds the build hides, since a hidden button
// could still be checked.
TEST_F(WidgetStartup, OnlyTheDefaultPortKindIsChecked) {
    const char* const radios[] = {"rbDriver", "rbTcp",       "rbCom", "rbUsb", "rbUsbVidPid",
                                  "rbLpt",    "rbBt2", "rbListenBt2", "rbBt4", "rbFile"};
    for (const char* name : radios) {
        QRadioButton* radio = child<QRadioButton>(name);
        ASSERT_NE(radio, nullptr);
        // Comparing as std::string tests the text; comparing two char pointers would test
        // addresses and be false for every name.
        EXPECT_EQ(radio->isChecked(), std::string(name) == "rbUsb") << name;
        // One parent for all: checking another kind must release USB.
        EXPECT_EQ(radio->parentWidget(), child<QWidget>("groupBoxEnumSelectPort")) << name;
    }
    // Clicking File must uncheck USB; auto-exclusive radio buttons only release each other when
    // they share a parent, which the check above ensures.
    child<QRadioButton>("rbFile")->click();
    EXPECT_FALSE(child<QRadioButton>("rbUsb")->isChecked());
}

TEST_F(WidgetStartup, DetailPagesFollowBuildTimeLists) {
    struct Row {
        const char* page;
        const char* tabText;  // translated
    };
    // Expected order of the remaining tabs with their translated captions; the build removes the
    // label page, leaving six.
    const Row rows[] = {
        /* 0 */ {"tabContentNormal", "常用"},
        /* 1 */ {"tabContentText", "文本"},
        /* 2 */ {"tabContentBarcode", "条码"},
        /* 3 */ {"tabContentQRCode", "二维码"},
        /* 4 */ {"tabContentImage", "图片"},
        /* 5 */ {"tabContentCmd", "命令"},
    };
    QTabWidget* tabs = child<QTabWidget>("tabWidgetContent");
    ASSERT_NE(tabs, nullptr);
    // ASSERT on the count so the loop below, which indexes 0 to 5, never reads a tab that is not
    // there.
    ASSERT_EQ(tabs->count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(str(tabs->widget(i)->objectName()), rows[i].page) << "row " << i;
        EXPECT_EQ(str(tabs->tabText(i)), rows[i].tabText) << "row " << i;
    }
    // findChild still finds the label page, so it remains a child of the window even though
    // indexOf reports it absent (-1) from the tab widget.
    QWidget* labelPage = child<QWidget>("tabContentBarcodeLabel");
    ASSERT_NE(labelPage, nullptr);  // removed from the tabs, not destroyed
    EXPECT_EQ(tabs->indexOf(labelPage), -1);
    // The Text page, index 1, is selected at start, not the first tab.
    EXPECT_EQ(str(tabs->currentWidget()->objectName()), "tabContentText");
}

TEST_F(WidgetStartup, ComboBoxItemsAndCurrentEntries) {
    struct Row {
        const char* name;
        bool editable;
        bool checkItems;  // port lists hold what this machine has; only their editability counts
        QStringList items;
        const char* current;
    };
    // Non-editable boxes are checked item by item and for their current entry; port boxes only for
    // being editable, since their items depend on the machine's devices.
    const Row rows[] = {
        /*  0 */ {"cbxComBaudrate", false, true,
                  {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400",
                   "256000", "500000", "750000", "1125000", "1500000"},
                  "115200"},
        /*  1 */ {"cbxComDatabits", false, true, {"4", "5", "6", "7", "8"}, "8"},
        /*  2 */ {"cbxComParity", false, true,
                  {"无校验", "奇校验", "偶校验", "标记校验", "空格校验"}, "无校验"},
        /*  3 */ {"cbxComStopbits", false, true, {"1 位停止位", "1.5 位停止位", "2 位停止位"},
                  "1 位停止位"},
        /*  4 */ {"cbxBarcodeType", false, true,
                  {"UPC-A", "UPC-E", "EAN13", "EAN8", "CODE39", "ITF", "CODEBAR", "CODE93",
                   "CODE128"},
                  "UPC-A"},
        /*  5 */ {"cbxImageBinarizationMethod", false, true, {"抖动算法", "阀值算法"}, "阀值算法"},
        /*  6 */ {"cbxImageCmdConversionMethod", false, true,
                  {"标准光栅位图指令", "压缩光栅位图1", "压缩光栅位图2", "标签光栅位图"},
                  "标准光栅位图指令"},
        /*  7 */ {"cbxUsbVidPid", true, true, {}, ""},  // the form's three items are gone
        /*  8 */ {"cbxNetPrinterIP", true, true, {}, ""},
        /*  9 */ {"cbxBt2Address", true, true, {}, ""},
        /* 10 */ {"cbxBt4Address", true, true, {}, ""},
        /* 11 */ {"cbxComPort", true, false, {}, ""},
        /* 12 */ {"cbxUsbPort", true, false, {}, ""},
        /* 13 */ {"cbxLptPort", true, false, {}, ""},
        /* 14 */ {"cbxDriverPort", true, false, {}, ""},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        QComboBox* box = child<QComboBox>(row.name);
        ASSERT_NE(box, nullptr) << "row " << i;
        EXPECT_EQ(box->isEditable(), row.editable) << "row " << i << " " << row.name;
        // Port lists are skipped here: their contents vary from one machine to the next.
        if (!row.checkItems) continue;
        QStringList items;
        // Items are collected into a list so the whole order is compared at once, and joined with
        // commas for a readable failure message.
        for (int k = 0; k < box->count(); ++k) items << box->itemText(k);
        EXPECT_EQ(items, row.items) << "row " << i << " " << row.name << ": "
                                    << str(items.join(','));
        // For a non-editable box currentText is the selected item, e.g. "115200" for the baud rate
        // rather than the first entry "1200".
        EXPECT_EQ(str(box->currentText()), row.current) << "row " << i << " " << row.name;
    }
}

TEST_F(WidgetStartup, LineEditsStartWithTheirValuesAndAcceptAnyText) {
    struct Row {
        const char* name;
        const char* text;
    };
    // Initial texts; the barcode content comes from the type handler for the default type, UPC-A,
    // not from the form.
    const Row rows[] = {
        /*  0 */ {"lineEditBarcode", "12345678901"},  // put there by the barcode type handler
        /*  1 */ {"lineEditTcpPort", "9100"},
        /*  2 */ {"lineEditImageFile", ":/RasterImage/blackwhite.png"},
        /*  3 */ {"lineEditImagePrintWidth", "384"},
        /*  4 */ {"lineEditImagePrintHeight", "558"},
        /*  5 */ {"lineEditListenedBT2Address", ""},
        /*  6 */ {"lineEditBarcodeLabelTabPaperWidth", "108"},
        /*  7 */ {"lineEditBarcodeLabelTabPaperHeight", "15"},
        /*  8 */ {"lineEditBarcodeLabelTabBarcodeCountPerRow", "4"},
        /*  9 */ {"lineEditBarcodeLabelTabBarcodeInterval", "2"},
        /* 10 */ {"lineEditBarcodeLabelTabBarcodeContent", "111111000001"},
        /* 11 */ {"lineEditBarcodeLabelTabBarcodeCount", "2"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        QLineEdit* edit = child<QLineEdit>(rows[i].name);
        ASSERT_NE(edit, nullptr) << "row " << i;
        EXPECT_EQ(str(edit->text()), rows[i].text) << "row " << i << " " << rows[i].name;
    }
    // The handlers convert the texts themselves; no edit may refuse or shorten input.
    for (QLineEdit* edit : widget->findChildren<QLineEdit*>()) {
        // findChildren is recursive, so this loop also reaches the line edit inside each editable
        // combo box, whose objectName may be empty.
        const std::string name = str(edit->objectName());
        EXPECT_EQ(edit->validator(), nullptr) << name;
        EXPECT_TRUE(edit->inputMask().isEmpty()) << name;
        EXPECT_EQ(edit->maxLength(), 32767) << name;  // Qt's default, i.e. no limit set
    }
}

TEST_F(WidgetStartup, FilePortDefaultsToDataBinInAnExistingFolder) {
    QLineEdit* edit = child<QLineEdit>("lineEditFileName");
    ASSERT_NE(edit, nullptr);
    // QFileInfo resolves a relative text against the current directory, so the folder check holds
    // for both relative and absolute defaults.
    const QFileInfo file(edit->text());
    EXPECT_EQ(str(file.fileName()), "data.bin");
    // Only the folder must exist; data.bin itself is not required to be there yet.
    EXPECT_TRUE(file.absoluteDir().exists()) << str(edit->text());
}

TEST_F(WidgetStartup, TextPagesHoldTheSampleTexts) {
    const QStringList textLines = {
        "0123456789",
        "abcdefghijklmnopqrstuvwxyz",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
        // Logical and, n-ary product and n-ary sum stand where lambda, pi and sigma would be.
        QString::fromUtf8(u8"ΑΒΓΔΕΖΗΘΙΚ\u2227ΜΝΞΟ\u220FΡ\u2211ΤΥΦΧΨΩ"),
        QString::fromUtf8(u8"αβγδεζηθικλμνξοπρστυφχψω"),
        QString::fromUtf8(u8"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"),
        QString::fromUtf8(u8"абвгдеёжзийклмнопрстуфхцчшщъыьэюя"),
        QString::fromUtf8(u8"ぁぃぅぇぉかきくけこんさしすせそたちつってとゐなにぬねのはひふへほゑまみむめもゃゅょゎを"),
        QString::fromUtf8(u8"ァィゥヴェォカヵキクケヶコサシスセソタチツッテトヰンナニヌネノハヒフヘホヱマミムメモャュョヮヲ"),
        QString::fromUtf8(u8"一二三四五六七八九十"),
    };
    QPlainTextEdit* text = child<QPlainTextEdit>("plainTextEditText");
    QPlainTextEdit* qr = child<QPlainTextEdit>("plainTextEditQRCode");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(qr, nullptr);
    // QPlainTextEdit joins its blocks with '\n', so splitting gives one entry per sample line; a
    // trailing newline would make an eleventh, empty entry and fail the count.
    const QStringList actual = text->toPlainText().split('\n');
    // ASSERT on ten lines so the loop and the indexing below stay in range.
    ASSERT_EQ(actual.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(actual[i], textLines[i]) << "line " << i << ": " << str(actual[i]);
    // The three symbols are checked by code point, counted from zero along the Greek capitals: Κ
    // sits at 9, so 10 is U+2227, 15 is U+220F and 17 is U+2211; a look-alike letter would pass a
    // glance but fail here.
    EXPECT_EQ(actual[3].at(10).unicode(), 0x2227);
    EXPECT_EQ(actual[3].at(15).unicode(), 0x220F);
    EXPECT_EQ(actual[3].at(17).unicode(), 0x2211);
    // The QR page holds only the first three sample lines, joined with '\n'.
    EXPECT_EQ(qr->toPlainText(), textLines.mid(0, 3).join('\n'));
}

TEST_F(WidgetStartup, StyleSheetsAreExact) {
    // The sheets are compared as exact strings, spaces and the stray "; " after the closing braces
    // included, so any reformatting of them fails the test.
    const char* const item = " QAbstractItemView::item { min-height: 3em; } ";
    const char* const group = " QGroupBox { margin: 0px; border: none; }; ";
    struct Row {
        const char* name;
        const char* sheet;
    };
    const Row rows[] = {
        /*  0 */ {"cbxDriverPort", item},
        /*  1 */ {"cbxNetPrinterIP", item},
        /*  2 */ {"cbxComPort", item},
        /*  3 */ {"cbxComBaudrate", item},
        /*  4 */ {"cbxComDatabits", item},
        /*  5 */ {"cbxComParity", item},
        /*  6 */ {"cbxComStopbits", item},
        /*  7 */ {"cbxUsbPort", item},
        /*  8 */ {"cbxUsbVidPid", item},
        /*  9 */ {"cbxBt2Address", item},
        /* 10 */ {"cbxBt4Address", item},
        /* 11 */ {"cbxLptPort", item},
        /* 12 */ {"cbxBarcodeType", item},
        /* 13 */ {"cbxImageBinarizationMethod", item},
        /* 14 */ {"cbxImageCmdConversionMethod", item},
        /* 15 */ {"listWidgetFunctionTest", item},
        /* 16 */ {"listWidgetDetailTest", item},
        /* 17 */ {"groupBoxEnumSelectPort", group},
        /* 18 */ {"groupBoxOpenClosePort", group},
        /* 19 */ {"groupBoxFunctionTest", group},
        /* 20 */ {"tabWidgetContent", " QTabBar::tab { min-height: 3em; }; "},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        QWidget* w = child<QWidget>(rows[i].name);
        ASSERT_NE(w, nullptr) << "row " << i;
        EXPECT_EQ(str(w->styleSheet()), rows[i].sheet) << "row " << i << " " << rows[i].name;
    }
    // The three group boxes draw no border and must show no title either.
    for (const char* name :
         {"groupBoxEnumSelectPort", "groupBoxOpenClosePort", "groupBoxFunctionTest"})
        EXPECT_TRUE(child<QGroupBox>(name)->title().isEmpty()) << name;
}

TEST_F(WidgetStartup, MinimumHeightsAndCentredImageSizes) {
    struct Row {
        const char* name;
        int minimumHeight;
    };
    // Buttons, inputs and combo boxes have a minimum of 30; the two command panes 22.
    const Row rows[] = {
        /*  0 */ {"btnEnumPort", 30},
        /*  1 */ {"btnOpenPort", 30},
        /*  2 */ {"btnClosePort", 30},
        /*  3 */ {"btnTestPort", 30},
        /*  4 */ {"btnPrintText", 30},
        /*  5 */ {"cbxBarcodeType", 30},
        /*  6 */ {"lineEditBarcode", 30},
        /*  7 */ {"btnPrintBarcode", 30},
        /*  8 */ {"btnPrintQRCode", 30},
        /*  9 */ {"btnSelectImageFile", 30},
        /* 10 */ {"lineEditImageFile", 30},
        /* 11 */ {"lineEditImagePrintWidth", 30},
        /* 12 */ {"lineEditImagePrintHeight", 30},
        /* 13 */ {"cbxImageBinarizationMethod", 30},
        /* 14 */ {"cbxImageCmdConversionMethod", 30},
        /* 15 */ {"btnPrintImage", 30},
        /* 16 */ {"btnBarcodeLabelTabPrintBarcode", 30},
        /* 17 */ {"plainTextEditRecvCmd", 22},
        /* 18 */ {"plainTextEditSendCmd", 22},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        QWidget* w = child<QWidget>(rows[i].name);
        ASSERT_NE(w, nullptr) << "row " << i;
        EXPECT_EQ(w->minimumHeight(), rows[i].minimumHeight) << "row " << i << " " << rows[i].name;
    }
    // These widgets are a mix of labels and line edits; each must be centred both ways.
    for (const char* name :
         {"labelImagePrintSize", "labelImagePrintWidth", "lineEditImagePrintWidth",
          "labelImagePrintHeight", "lineEditImagePrintHeight", "labelImageBinarizationMethod",
          "labelImageCmdConversionMethod"}) {
        QWidget* w = child<QWidget>(name);
        ASSERT_NE(w, nullptr) << name;
        // qobject_cast returns null when the widget is not of that class, so exactly one of label
        // and edit is set for a matching widget.
        const QLabel* label = qobject_cast<QLabel*>(w);
        const QLineEdit* edit = qobject_cast<QLineEdit*>(w);
        ASSERT_TRUE(label || edit) << name;
        // Qt::AlignCenter is horizontal and vertical centring together; equality fails if either
        // is missing or another flag is set.
        EXPECT_EQ(label ? label->alignment() : edit->alignment(), Qt::AlignCenter) << name;
    }
}

TEST_F(WidgetStartup, TextsComeFromTheBuiltInTranslation) {
    struct Row {
        const char* name;
        const char* text;
    };
    // Expected texts under the built-in catalogue; identical button texts (the three "搜索" rows)
    // come from one source text.
    const Row rows[] = {
        // Names of things (USB, BT2) read the same in both languages.
        /*  0 */ {"rbDriver", "驱动"},
        /*  1 */ {"rbTcp", "网口"},
        /*  2 */ {"btnSearchNetPrinter", "搜索"},
        /*  3 */ {"rbCom", "串口"},
        /*  4 */ {"rbUsb", "USB"},
        /*  5 */ {"rbUsbVidPid", "USB"},
        /*  6 */ {"rbLpt", "并口"},
        /*  7 */ {"rbBt2", "BT2"},
        /*  8 */ {"btnSearchBT2Printer", "搜索"},
        /*  9 */ {"rbListenBt2", "监听BT2"},
        /* 10 */ {"rbBt4", "BT4"},
        /* 11 */ {"chkBt4HighSpeed", "高速"},
        /* 12 */ {"btnSearchBT4Printer", "搜索"},
        /* 13 */ {"rbFile", "文件"},
        /* 14 */ {"btnSelectFile", "选择"},
        /* 15 */ {"btnEnumPort", "枚举端口"},
        /* 16 */ {"btnOpenPort", "打开端口"},
        /* 17 */ {"btnClosePort", "关闭端口"},
        /* 18 */ {"btnTestPort", "测试端口"},
        /* 19 */ {"btnPrintText", "打印文本"},
        /* 20 */ {"btnPrintBarcode", "打印条码"},
        /* 21 */ {"btnPrintQRCode", "打印二维码"},
        /* 22 */ {"btnSelectImageFile", "选择图片"},
        /* 23 */ {"labelImagePrintSize", "图片尺寸"},
        /* 24 */ {"labelImagePrintWidth", "宽"},
        /* 25 */ {"labelImagePrintHeight", "高"},
        /* 26 */ {"labelImageBinarizationMethod", "二值化算法"},
        /* 27 */ {"labelImageCmdConversionMethod", "转指令算法"},
        /* 28 */ {"btnPrintImage", "打印图片"},
        /* 29 */ {"labelHexRecv", "接收"},
        /* 30 */ {"radioButtonHexRecv", "十六进制"},
        /* 31 */ {"radioButtonAsciiRecv", "文本"},
        /* 32 */ {"labelHexSend", "发送"},
        /* 33 */ {"radioButtonHexSend", "十六进制"},
        /* 34 */ {"radioButtonAsciiSend", "文本"},
        /* 35 */ {"btnSendCmd", "发送"},
        /* 36 */ {"label", "纸张宽度（毫米）"},
        /* 37 */ {"label_2", "纸张高度（毫米）"},
        /* 38 */ {"label_3", "每行标签数"},
        /* 39 */ {"label_4", "标签间隔（毫米）"},
        /* 40 */ {"label_5", "条码号段起始值"},
        /* 41 */ {"label_6", "条码号段区间长度"},
        /* 42 */ {"btnBarcodeLabelTabPrintBarcode", "打印条码"},
        /* 43 */ {"btnCancelJob", "取消"},
        /* 44 */ {"btnClearRecv", "清除"},
    };
    // Without the catalogue every row would fail with its English text, so the test stops here
    // with one clear failure instead.
    ASSERT_TRUE(installedResources().catalogueLoaded);
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        QWidget* w = child<QWidget>(rows[i].name);
        ASSERT_NE(w, nullptr) << "row " << i;
        // Reading the "text" property works alike for labels, buttons and radio buttons; a widget
        // without such a property gives an empty string.
        EXPECT_EQ(str(w->property("text").toString()), rows[i].text)
            << "row " << i << " " << rows[i].name;
    }
    // Texts the window shows nowhere in this build, and the function-test names and the input
    // dialog's buttons, are in the catalogue too.
    EXPECT_EQ(str(QCoreApplication::translate("Widget", "Barcode labels")), "条码标签");
    // translate looks texts up by context and source text, so each context used by the program
    // (Widget, QObject, RQInputDialog) is probed separately.
    EXPECT_EQ(str(QCoreApplication::translate("Widget", "Function Test")), "功能测试");
    EXPECT_EQ(str(QCoreApplication::translate("QObject", "Basic")), "基本");
    EXPECT_EQ(str(QCoreApplication::translate("RQInputDialog", "OK")), "确定");
}

// Send and receive each offer hex or text; each pair is exclusive only within itself.
TEST_F(WidgetStartup, SendAndReceiveModesAreSeparateExclusiveGroups) {
    QRadioButton* hexSend = child<QRadioButton>("radioButtonHexSend");
    QRadioButton* asciiSend = child<QRadioButton>("radioButtonAsciiSend");
    QRadioButton* hexRecv = child<QRadioButton>("radioButtonHexRecv");
    QRadioButton* asciiRecv = child<QRadioButton>("radioButtonAsciiRecv");
    ASSERT_TRUE(hexSend && asciiSend && hexRecv && asciiRecv);
    // Both groups start on hex.
    EXPECT_TRUE(hexSend->isChecked());
    EXPECT_TRUE(hexRecv->isChecked());
    asciiSend->click();
    EXPECT_FALSE(hexSend->isChecked());
    // If the four buttons were one exclusive set, clicking text-send would have unchecked
    // hex-receive.
    EXPECT_TRUE(hexRecv->isChecked()) << "the send choice must not change the receive choice";
    asciiRecv->click();
    EXPECT_FALSE(hexRecv->isChecked());
    EXPECT_TRUE(asciiSend->isChecked()) << "the receive choice must not change the send choice";
}

TEST_F(WidgetStartup, BarcodeTypeSelectsItsDefaultContent) {
    // Default content for each barcode type, in the order of the type box's items (UPC-A to
    // CODE128).
    const char* const contents[] = {"12345678901", "123456",   "123456789012",
                                    "1234567",     "39",       "25",
                                    "A123456A",    "93",       "{BNO.123456"};
    QComboBox* types = child<QComboBox>("cbxBarcodeType");
    QLineEdit* content = child<QLineEdit>("lineEditBarcode");
    ASSERT_TRUE(types && content);
    for (int i = 8; i >= 0; --i) {  // backwards, so every row is a change of index
        // The content changes only on a change of index; starting from the default 0, going 8, 7,
        // ... 0 makes each step one, and the last step, 1 to 0, restores UPC-A's content.
        types->setCurrentIndex(i);
        EXPECT_EQ(str(content->text()), contents[i]) << "row " << i;
    }
    // Index -1 leaves the box with no selection; the handler then empties the content.
    types->setCurrentIndex(-1);
    EXPECT_TRUE(content->text().isEmpty());
}

TEST_F(WidgetStartup, MousePressOnAPortListRelistsItsKind) {
    struct Row {
        const char* name;
        bool relisted;
    };
    // Boxes that a press re-enumerates, and the network address box, which a press leaves alone.
    const Row rows[] = {
        /* 0 */ {"cbxComPort", true},
        /* 1 */ {"cbxUsbPort", true},
        /* 2 */ {"cbxLptPort", true},
        /* 3 */ {"cbxDriverPort", true},
        /* 4 */ {"cbxUsbVidPid", true},
        /* 5 */ {"cbxNetPrinterIP", false},  // filled by the search, not by enumeration
    };
    // A text no enumeration could produce, so a kept value is told apart from a relisted one.
    const QString typed = QStringLiteral("typed-by-hand");
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        QComboBox* box = child<QComboBox>(rows[i].name);
        ASSERT_NE(box, nullptr) << "row " << i;
        // In an editable box this sets only the line edit's text, not an item.
        box->setEditText(typed);
        // A press on the box's frame, left of the arrow and outside the text field.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers the press synchronously, so its handler has run on return; a press
        // can open the list, which hidePopup closes again before the next row.
        QCoreApplication::sendEvent(box, &press);
        box->hidePopup();
        if (rows[i].relisted) {
            // After relisting, the current text is the first enumerated item, or empty when the
            // machine has none of that kind.
            const QString expected = box->count() > 0 ? box->itemText(0) : QString();
            EXPECT_EQ(box->currentText(), expected) << "row " << i << " " << rows[i].name;
            EXPECT_NE(box->currentText(), typed) << "row " << i << " " << rows[i].name;
        } else {
            // The address box keeps the hand-typed text.
            EXPECT_EQ(box->currentText(), typed) << "row " << i << " " << rows[i].name;
        }
    }
}

TEST_F(WidgetStartup, ClosingWithNoPortIsAcceptedAndKeepsTheNoPortState) {
    widget->show();
    // close returns true when the close event is accepted.
    EXPECT_TRUE(widget->close());  // closes the null handle, which does nothing
    EXPECT_FALSE(widget->isVisible());
    // isVisible is false for every child of a closed window, so isHidden, the widget's own flag,
    // tells which panel the no-port state leaves showing.
    EXPECT_FALSE(child<QWidget>("groupBoxEnumSelectPort")->isHidden());
    EXPECT_TRUE(child<QWidget>("groupBoxFunctionTest")->isHidden());
    widget->show();
    // Showing and closing again checks that a repeated close is accepted as well.
    EXPECT_TRUE(widget->close()) << "a second close must be harmless too";
}

// A plain test without a window: it reads what the test environment installed and the compiled-in
// resource.
TEST(BuiltInResources, FontAndSamplePictureAreCompiledIn) {
    const int fontId = installedResources().fontId;
    // addApplicationFont gives -1 on failure, so a non-negative id means the font loaded; its
    // family list must also be non-empty.
    ASSERT_GE(fontId, 0);
    EXPECT_FALSE(QFontDatabase::applicationFontFamilies(fontId).isEmpty());

    // The ":/" prefix reads from the compiled-in resources, the same path the image page starts
    // with.
    const QImage picture(QStringLiteral(":/RasterImage/blackwhite.png"));
    ASSERT_FALSE(picture.isNull());
    // 384 by 558, matching the image page's default width and height.
    EXPECT_EQ(picture.size(), QSize(384, 558));
    int black = 0, white = 0, other = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // qRgb gives opaque colours, and pixel() returns the alpha too, so a grey or partly
            // transparent pixel is counted as other.
            if (pixel == qRgb(0, 0, 0)) ++black;
            else if (pixel == qRgb(255, 255, 255)) ++white;
            else ++other;
        }
    }
    EXPECT_EQ(other, 0);
    // Each colour must cover more than a tenth of the 384 × 558 = 214272 pixels, i.e. more than
    // 21427.
    EXPECT_GT(black, picture.width() * picture.height() / 10);
    EXPECT_GT(white, picture.width() * picture.height() / 10);
}
