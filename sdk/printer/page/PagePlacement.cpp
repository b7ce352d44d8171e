#include "printer/page/PagePlacement.h"

#include <algorithm>
#include <cstdint>

namespace {

int WrapToInt(std::int64_t value) {
    return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

bool IsSideways(int direction) { return direction == 1 || direction == 3; }
bool IsUpright(int direction) { return direction == 0 || direction == 2; }

// One axis: along is the page extent this axis normally runs against, across the other one,
// used instead in the sideways directions; limit is the extent the object is clipped to.
int PlaceOnAxis(int code, int direction, std::int64_t limit, std::int64_t along,
                std::int64_t across, std::int64_t extent) {
    if (code == PlaceAtStart) return 0;
    if (code != PlaceCentred && code != PlaceAtEnd) return code;
    extent = std::min(extent, limit);
    std::int64_t room;
    if (IsUpright(direction)) {
        room = along - extent;
    } else if (IsSideways(direction)) {
        room = across - extent;
    } else {
        return code;
    }
    return WrapToInt(code == PlaceCentred ? room / 2 : room);
}

}  // namespace

PagePosition PlaceInPage(int pageWidth, int pageHeight, int direction, int x, int y,
                         int objectWidth, int objectHeight) {
    return {PlaceOnAxis(x, direction, pageWidth, pageWidth, pageHeight, objectWidth),
            PlaceOnAxis(y, direction, pageHeight, pageHeight, pageWidth, objectHeight)};
}
