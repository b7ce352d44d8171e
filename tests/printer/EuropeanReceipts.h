// Receipts in many languages (and one that mixes them with Chinese), for code-page text: the
// paper simulator reads them back on Linux, and the Windows build must send the same bytes.
#ifndef VK_TESTS_PRINTER_EUROPEANRECEIPTS_H
#define VK_TESTS_PRINTER_EUROPEANRECEIPTS_H

#include <string>
#include <vector>

namespace {

struct Receipt {
    const char* language;
    std::string text;
    int pageSwitches;  // ESC t commands AUTO needs on a fresh handle
};

// Each one-language receipt needs exactly one page; the last mixes them.
const std::vector<Receipt>& Receipts() {
    static const std::vector<Receipt> receipts = {
        {"French", "Caf\u00e9 cr\u00e8me   3,50 \u20ac\nG\u00e2teau \u00e0 l'\u00e9rable 4,20 \u20ac\n", 1},
        {"German", "Gr\u00fc\u00dfe aus K\u00f6ln\nStra\u00dfenbahn  2,90 \u20ac\n", 1},
        {"Spanish", "\u00a1Gracias! Ni\u00f1o \u00bfm\u00e1s? Caf\u00e9 1,20 \u20ac\n", 1},
        {"Portuguese", "P\u00e3o de a\u00e7\u00facar, lim\u00e3o  1,10 \u20ac\nObrigado, volte sempre\n", 1},
        {"Polish", "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144\nRazem 12,00 z\u0142\n", 1},
        {"Czech", "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148\nCelkem 99 K\u010d\n", 1},
        {"Hungarian", "\u00c1rv\u00edzt\u0171r\u0151 t\u00fck\u00f6rf\u00far\u00f3g\u00e9p\n\u00d6sszesen 990 Ft\n", 1},
        {"Turkish", "\u0130stanbul \u015fi\u015f kebap \u00e7orba\nToplam 120 TL \u011f\u0131\n", 1},
        {"Russian", "\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 \u044d\u0442\u0438\u0445 \u0431\u0443\u043b\u043e\u043a\n\u0418\u0442\u043e\u0433\u043e 250 \u20ac\n", 1},
        {"Ukrainian", "\u0490\u0430\u043d\u043e\u043a, \u0457\u0436\u0430, \u0454\u043d\u043e\u0442, \u0456\u043c\u2019\u044f\n\u0420\u0430\u0437\u043e\u043c 80 \u0433\u0440\u043d\n", 1},
        {"Greek", "\u039e\u03b5\u03c3\u03ba\u03b5\u03c0\u03ac\u03b6\u03c9 \u03c4\u03b7\u03bd \u03c8\u03c5\u03c7\u03bf\u03c6\u03b8\u03cc\u03c1\u03b1\n\u03a3\u03cd\u03bd\u03bf\u03bb\u03bf 9,50 \u20ac\n", 1},
        {"Danish/Norwegian", "Bl\u00e5b\u00e6rsyltet\u00f8y p\u00e5 \u00d8resund\nI alt 45,00 \u20ac\n", 1},
        {"Currencies", "Tea \u00a3 2.50, sushi \u00a5 800, caf\u00e9 \u20ac 3\n", 1},
        {"Mixed with Chinese",
         "Caf\u00e9 3,50 \u20ac\n\u4e2d\u6587\u5c0f\u7968 \u5408\u8ba1 12\n\u0416\u0430\u0440 \u00a3 1\n"
         "\u039b\u03ac\u03b8\u03bf\u03c2 \u00a5 5\n",
         3},
    };
    return receipts;
}

}  // namespace

#endif
