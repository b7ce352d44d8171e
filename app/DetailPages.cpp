/*
 * Prints the Barcode, QRCode and Image test pages through the SDK's Pos_ and Label_ calls, and
 * formats the port test's report line. printPreparedPicture takes the 8-bit gray image that
 * preparePrintPicture makes from a picture loaded by loadPicture and sized by proposedPrintSize.
 * Each print passes one chosen call's result to finishAction, so the setup calls before it never
 * decide the outcome.
 */
#include "DetailPages.h"

#include <QImageReader>

#include "FunctionTests.h"

namespace {

// typeIndex counts up from here: index 0 gives 65 and index 8 gives 73.
constexpr int kFirstBarcodeType = 65;  // UPC-A
constexpr int kFeedLinesAfter = 3;
constexpr int kWidestProposal = 384;
constexpr int kPixelGray8 = 3;
constexpr int kLabelRasterCmd = 3;

}  // namespace

void printBarcodePage(PrinterHandle* h, int typeIndex, const QString& content)
{
    const QByteArray data = content.toUtf8();
    Pos_SetBarcodeUnitWidth(h, 3);
    Pos_SetBarcodeHeight(h, 60);
    Pos_SetBarcodeHriFont(h, 0);
    Pos_SetBarcodeHriPosition(h, 2);
    Pos_PrintBarcode(h, kFirstBarcodeType + typeIndex, data.constData());
    // finishAction judges the page by the feed's result alone.
    finishAction(h, Pos_FeedLines(h, kFeedLinesAfter));
}

void printQRCodePage(PrinterHandle* h, const QString& content)
{
    const QByteArray data = content.toUtf8();
    Pos_PrintQRCode(h, 8, 1, data.constData());
    finishAction(h, Pos_FeedLines(h, kFeedLinesAfter));
}

QImage loadPicture(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

QSize proposedPrintSize(const QImage& picture)
{
    if (picture.isNull())
        return QSize(0, 0);
    int w = picture.width();
    int h = picture.height();
    if (w > kWidestProposal) {
        // Computed in 64 bits so that h * 384 cannot overflow. Example: 800 x 600 becomes 384 x
        // 288.
        h = static_cast<int>(qint64(h) * kWidestProposal / w);
        w = kWidestProposal;
    }
    return QSize(w, h);
}

QImage preparePrintPicture(const QImage& picture, int width, int height)
{
    if (picture.isNull() || width <= 0 || height <= 0)
        return QImage();
    QImage image = picture;
    if (image.size() != QSize(width, height))
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (image.hasAlphaChannel()) {
        // ARGB32 holds unpremultiplied 32-bit pixels, so each scan line can be read as QRgb and
        // its channels used directly.
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const double a = qAlpha(line[x]) / 255.0;
                const auto over = [a](int channel) {
                    // Blends the pixel over white: alpha 255 keeps the channel as it is, and alpha
                    // 0 gives 255.
                    return static_cast<int>(channel * a + (1 - a) * 255);
                };
                line[x] = qRgba(over(qRed(line[x])), over(qGreen(line[x])),
                                over(qBlue(line[x])), 255);
            }
        }
    }
    return image.convertToFormat(QImage::Format_Grayscale8, Qt::AutoColor);
}

void printPreparedPicture(PrinterHandle* h, const QImage& gray, int method, int kind)
{
    const unsigned char* pixels = gray.constBits();
    // sizeInBytes includes the padding at the end of each row; the stride tells the SDK where each
    // row starts.
    const int byteCount = static_cast<int>(gray.sizeInBytes());
    const int width = gray.width();
    const int height = gray.height();
    const int stride = gray.bytesPerLine();
    int result = 0;
    // Any other kind sends nothing and passes 0 to finishAction.
    if (kind >= 0 && kind < kLabelRasterCmd) {
        Pos_PrintPicture(h, pixels, byteCount, width, height, stride, kPixelGray8, method, kind);
        Pos_FeedLines(h, kFeedLinesAfter);
        result = Pos_Beep(h, 1, 300);
    } else if (kind == kLabelRasterCmd) {
        // The label page is sized to the picture itself.
        Label_PageBegin(h, 0, 0, width, height, 0);
        Label_DrawPicture(h, 0, 0, pixels, byteCount, width, height, stride, kPixelGray8, method);
        Label_PageEnd(h);
        Label_PagePrint(h, 1);
        result = Pos_Beep(h, 1, 300);
    }
    finishAction(h, result);
}

QByteArray portTestCheckLine(int index, int status)
{
    // Status is written as eight upper-case hex digits of its bit pattern: index 2 with status -1
    // gives "CheckIndex: 2 Status: FFFFFFFF".
    return QString::asprintf("CheckIndex: %d Status: %08X\r\n", index,
                             static_cast<unsigned>(status))
        .toLatin1();
}
