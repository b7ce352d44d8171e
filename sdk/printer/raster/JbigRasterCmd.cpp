/*
 * Turns a packed bitmap into the JBIG raster command block in two passes. BandCoder first codes
 * every band of at most bandHeight rows into one growing scratch buffer and records each band's
 * coded length. BuildCompressRasterCmd2 then sizes the block from those lengths and copies each
 * band in behind its own header. Both passes walk the bands with RowsAt from the top, so header k
 * describes the rows that produced length k.
 */
#include "printer/raster/JbigRasterCmd.h"

#include <cstring>
#include <new>
#include <vector>

#include "printer/raster/JbigBandEncoder.h"
#include "printer/raster/RasterLayouts.h"
#include "printer/raster/RasterSizes.h"

using namespace raster_layout;

namespace {

constexpr std::uint32_t kMaxBandRows = 0xFF;  // the rows field is one byte
// The length field holds kJbigLengthCountsAfterField plus the coded length. This is the largest
// coded band whose field still fits in a word.
constexpr std::size_t kMaxJbigLength = kMaxWord - kJbigLengthCountsAfterField;

// Slack for the image header and marker segments beyond the arithmetic-coded data.
constexpr std::size_t kJbigOverhead = 256;

// Codes every band once into one scratch buffer, noting each band's length. Arithmetic coding
// is the expensive step, so the block is sized from these lengths and filled by copying rather
// than by coding every band a second time. A band that outgrows the scratch buffer is coded
// again into a larger one; that needs data that compresses worse than raw.
class BandCoder {
public:
    BandCoder(const unsigned char* bitmap, std::uint32_t bytesPerRow, std::uint32_t height,
              std::uint32_t bandHeight)
        : bitmap_(bitmap), bytesPerRow_(bytesPerRow), height_(height), bandHeight_(bandHeight) {}

    bool CodeAll() {
        const std::size_t bandBytes = static_cast<std::size_t>(bandHeight_) * bytesPerRow_;
        // Ceiling division: height 300 with bandHeight 128 gives 3 bands.
        const std::size_t bands = (static_cast<std::size_t>(height_) + bandHeight_ - 1) / bandHeight_;
        lengths_.reserve(bands);
        // Room for the raw bitmap plus kJbigOverhead per band, so only data that codes larger than
        // this needs the retry below.
        scratch_.resize(static_cast<std::size_t>(height_) * bytesPerRow_ + bands * kJbigOverhead);
        for (std::uint32_t top = 0; top < height_;) {
            const std::uint32_t rows = RowsAt(top);
            const unsigned char* band = bitmap_ + static_cast<std::size_t>(top) * bytesPerRow_;
            // Each band gets a fresh sink over the unused tail, so total counts only this band's
            // bytes.
            JbigSink sink{scratch_.data() + used_, scratch_.size() - used_, 0, 0};
            EncodeJbigBand(band, bytesPerRow_, rows, &sink);
            if (!sink.Complete()) {
                // Grows to this band's counted length plus raw size for this band and each later
                // one. resize may move the buffer, so the sink is rebuilt from scratch_.data()
                // before coding again.
                scratch_.resize(used_ + sink.total + (bands - lengths_.size()) * bandBytes);
                sink = JbigSink{scratch_.data() + used_, scratch_.size() - used_, 0, 0};
                EncodeJbigBand(band, bytesPerRow_, rows, &sink);
                if (!sink.Complete()) return false;
            }
            if (sink.total > kMaxJbigLength) return false;
            lengths_.push_back(sink.total);
            used_ += sink.total;
            top += rows;
        }
        return true;
    }

    std::uint32_t RowsAt(std::uint32_t top) const {
        // The last band takes what is left: height 300, band 128 and top 256 give 44 rows.
        return height_ - top < bandHeight_ ? height_ - top : bandHeight_;
    }
    const std::vector<std::size_t>& Lengths() const { return lengths_; }
    const unsigned char* Data() const { return scratch_.data(); }
    std::size_t DataLength() const { return used_; }

private:
    const unsigned char* bitmap_;
    std::uint32_t bytesPerRow_, height_, bandHeight_;
    std::vector<unsigned char> scratch_;
    std::vector<std::size_t> lengths_;
    std::size_t used_ = 0;
};

}  // namespace

unsigned char* BuildCompressRasterCmd2(std::uint32_t bytesPerRow, std::uint32_t height,
                                       const unsigned char* bitmap, std::uint32_t bandHeight,
                                       std::size_t* length) {
    if (!bitmap || height == 0 || bytesPerRow == 0 || bytesPerRow > kMaxWord / 8 ||
        bandHeight == 0 || bandHeight > kMaxBandRows) {
        return nullptr;
    }
    std::size_t raw = 0;
    // Makes sure bytesPerRow × height fits before CodeAll sizes scratch from that product.
    if (!CheckedBlockSize(bytesPerRow, height, 0, &raw)) return nullptr;

    // Vector growth inside BandCoder can throw std::bad_alloc. It is caught below and returned as
    // null.
    try {
        BandCoder coder(bitmap, bytesPerRow, height, bandHeight);
        if (!coder.CodeAll()) return nullptr;
        std::size_t total = 0;
        // One kJbigBandHeaderSize header per band plus all coded bytes.
        if (!CheckedBlockSize(coder.Lengths().size(), kJbigBandHeaderSize, coder.DataLength(),
                              &total)) {
            return nullptr;
        }
        unsigned char* block = AllocateBlock(total);
        if (!block) return nullptr;

        unsigned char* out = block;
        const unsigned char* data = coder.Data();
        std::uint32_t top = 0;
        for (std::size_t bandLength : coder.Lengths()) {
            const std::uint32_t rows = coder.RowsAt(top);
            out = PutBytes(out, kJbigBandPrefix);
            out = PutWordLowFirst(out, static_cast<std::uint32_t>(kJbigLengthCountsAfterField + bandLength));
            out = PutWordLowFirst(out, 8 * bytesPerRow);
            *out++ = static_cast<unsigned char>(rows);
            std::memcpy(out, data, bandLength);
            out += bandLength;
            data += bandLength;
            top += rows;
        }
        *length = total;
        return block;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
