#include "JbigBandDecoder.h"

extern "C" {
#include <jbig85.h>
}

#include <cstring>

namespace {

struct LineSink {
    JbigBand* band;
    std::size_t bytesPerRow;
    unsigned maxHeight;
};

int TakeLine(const jbg85_dec_state*, unsigned char* start, std::size_t length, unsigned long y,
             void* file) {
    LineSink* sink = static_cast<LineSink*>(file);
    if (y >= sink->maxHeight) return 1;  // taller than announced: stop here
    const std::size_t offset = static_cast<std::size_t>(y) * sink->bytesPerRow;
    if (sink->band->bits.size() < offset + sink->bytesPerRow)
        sink->band->bits.resize(offset + sink->bytesPerRow, 0);
    std::memcpy(sink->band->bits.data() + offset, start,
                length < sink->bytesPerRow ? length : sink->bytesPerRow);
    sink->band->height = static_cast<unsigned>(y + 1);
    return 0;
}

}  // namespace

bool DecodeJbigBand(const std::uint8_t* data, std::size_t size, unsigned maxWidth,
                    unsigned maxHeight, JbigBand& out, std::string* error) {
    out = JbigBand();
    if (maxWidth == 0 || maxHeight == 0) {
        if (error) *error = "empty band";
        return false;
    }
    const std::size_t bytesPerRow = (maxWidth + 7) / 8;
    std::vector<unsigned char> lines(3 * bytesPerRow);
    LineSink sink{&out, bytesPerRow, maxHeight};
    jbg85_dec_state state;
    jbg85_dec_init(&state, lines.data(), lines.size(), TakeLine, &sink);
    std::size_t used = 0;
    int result = jbg85_dec_in(&state, const_cast<unsigned char*>(data), size, &used);
    if (result == JBG_EAGAIN) result = jbg85_dec_end(&state);
    if (result != JBG_EOK || !jbg85_dec_validwidth(&state)) {
        if (error) *error = result == JBG_EOK ? "incomplete image" : jbg85_strerror(result);
        return false;
    }
    out.width = static_cast<unsigned>(jbg85_dec_getwidth(&state));
    if (out.width > maxWidth) {
        if (error) *error = "wider than announced";
        return false;
    }
    out.bytesPerRow = static_cast<unsigned>(bytesPerRow);
    out.bits.resize(static_cast<std::size_t>(out.height) * bytesPerRow, 0);
    return out.height > 0;
}
