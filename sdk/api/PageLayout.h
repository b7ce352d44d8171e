// The settings a handle remembers for page-mode placement: what the printer was last told
// about spacing, character size, barcodes and the page area. A setting call stores its values
// only after its command was written, so the record never claims what the printer did not
// receive. Fields are atomic because calls on one handle may come from several threads;
// each field then holds one thread's value, never a torn one.
#ifndef VK_API_PAGELAYOUT_H
#define VK_API_PAGELAYOUT_H

#include <atomic>

// Values of a new handle. Entering page mode sends the settings among them again, so the
// printer and the record agree at the start of every page.
namespace PageLayoutDefault {
constexpr int kTextBaselineOffset = 3;
constexpr int kLineSpacing = 32;
constexpr int kCharScale = 0;
constexpr int kCharSpacing = 0;
constexpr int kSingleByteCharWidth = 12;
constexpr int kSingleByteCharHeight = 24;
constexpr int kMultiByteCharWidth = 24;
constexpr int kMultiByteCharHeight = 24;
constexpr int kBarcodeUnitWidth = 2;
constexpr int kBarcodeHeight = 60;
constexpr int kBarcodeHriPosition = 2;  // below the bars
constexpr int kBarcodeHriFont = 0;      // the larger font
constexpr int kPageDirection = 0;
}  // namespace PageLayoutDefault

struct PageLayout {
    std::atomic<unsigned> printResultCounter{0};  // wraps; the last print-result query's count
    std::atomic<int> textBaselineOffset{PageLayoutDefault::kTextBaselineOffset};
    std::atomic<int> lineSpacing{PageLayoutDefault::kLineSpacing};
    std::atomic<int> charWidthScale{PageLayoutDefault::kCharScale};   // as given, not the 3 bits sent
    std::atomic<int> charHeightScale{PageLayoutDefault::kCharScale};  // likewise
    std::atomic<int> charRightSpacing{PageLayoutDefault::kCharSpacing};
    std::atomic<int> multiByteLeftSpacing{PageLayoutDefault::kCharSpacing};
    std::atomic<int> multiByteRightSpacing{PageLayoutDefault::kCharSpacing};
    std::atomic<int> singleByteCharWidth{PageLayoutDefault::kSingleByteCharWidth};
    std::atomic<int> singleByteCharHeight{PageLayoutDefault::kSingleByteCharHeight};
    std::atomic<int> multiByteCharWidth{PageLayoutDefault::kMultiByteCharWidth};
    std::atomic<int> multiByteCharHeight{PageLayoutDefault::kMultiByteCharHeight};
    std::atomic<int> barcodeUnitWidth{PageLayoutDefault::kBarcodeUnitWidth};
    std::atomic<int> barcodeHeight{PageLayoutDefault::kBarcodeHeight};
    std::atomic<int> barcodeHriPosition{PageLayoutDefault::kBarcodeHriPosition};
    std::atomic<int> barcodeHriFont{PageLayoutDefault::kBarcodeHriFont};
    std::atomic<int> pageAreaX{0};
    std::atomic<int> pageAreaY{0};
    std::atomic<int> pageAreaWidth{0};
    std::atomic<int> pageAreaHeight{0};
    std::atomic<int> pageDirection{PageLayoutDefault::kPageDirection};
};

#endif
