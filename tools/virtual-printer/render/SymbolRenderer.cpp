#include "SymbolRenderer.h"

#include <qrencode.h>
#include <zint.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kSymbologies[] = {BARCODE_UPCA,  BARCODE_UPCE,     BARCODE_EANX,
                                BARCODE_EANX,  BARCODE_CODE39,   BARCODE_C25INTER,
                                BARCODE_CODABAR, BARCODE_CODE93, BARCODE_CODE128};

// CODE128 data may start with code set selections such as "{B"; zint picks code sets itself.
std::string WithoutCodeSetSelections(const std::string& data) {
    std::string plain;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '{' && i + 1 < data.size()) {
            ++i;
            if (data[i] == '{') plain += '{';
            continue;
        }
        plain += data[i];
    }
    return plain;
}

}  // namespace

bool DrawBarcode(int symbology, const std::string& data, int moduleWidth, int height,
                 DrawnSymbol& out, std::string* error) {
    const int index = symbology >= 65 ? symbology - 65 : symbology;
    if (index < 0 || index >= static_cast<int>(sizeof kSymbologies / sizeof kSymbologies[0])) {
        if (error) *error = "unknown barcode type " + std::to_string(symbology);
        return false;
    }
    const std::string payload = kSymbologies[index] == BARCODE_CODE128 ? WithoutCodeSetSelections(data) : data;
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol || payload.empty()) {
        if (error) *error = payload.empty() ? "no data" : "out of memory";
        return false;
    }
    symbol->symbology = kSymbologies[index];
    const int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(payload.data()),
                                       static_cast<int>(payload.size()));
    if (result >= ZINT_ERROR || symbol->width <= 0) {
        if (error) *error = symbol->errtxt;
        return false;
    }
    moduleWidth = std::clamp(moduleWidth, 1, 16);
    height = std::clamp(height, 1, 1024);
    out.image = MonoImage(symbol->width * moduleWidth, height);
    for (int column = 0; column < symbol->width; ++column) {
        if (!((symbol->encoded_data[0][column >> 3] >> (column & 7)) & 1)) continue;
        out.image.Fill(column * moduleWidth, 0, (column + 1) * moduleWidth - 1, height - 1);
    }
    out.text = reinterpret_cast<const char*>(symbol->text);
    if (out.text.empty()) out.text = payload;
    return true;
}

bool DrawQrCode(const std::vector<std::uint8_t>& data, int moduleSize, int level, DrawnSymbol& out,
                std::string* error) {
    if (data.empty() || level < 0 || level > 3) {
        if (error) *error = data.empty() ? "no data" : "unknown error correction level";
        return false;
    }
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(static_cast<int>(data.size()), data.data(), 0, static_cast<QRecLevel>(level)),
        QRcode_free);
    if (!code) {
        if (error) *error = "data too long for a QR code";
        return false;
    }
    moduleSize = std::clamp(moduleSize, 1, 16);
    out.image = MonoImage(code->width * moduleSize, code->width * moduleSize);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                out.image.Fill(x * moduleSize, y * moduleSize, (x + 1) * moduleSize - 1,
                               (y + 1) * moduleSize - 1);
    out.text.clear();
    return true;
}
