// The start-up window size.
#include "sdl/windowsize.h"

#include <algorithm>

namespace {

constexpr int unitwidth = 320;
constexpr int unitheight = 240;
// Room left for the desktop's panels and the window's frame, and a margin
// around, so the window does not open crammed against the edges.
constexpr int usablepercent = 80;
constexpr int unknownscale = 3;

} // namespace

WindowSize startwindowsize(int usablewidth, int usableheight) {
    int scale = unknownscale;
    if (usablewidth > 0 && usableheight > 0) {
        // 64-bit products: a usable area comes from the display system.
        long long across = static_cast<long long>(usablewidth) * usablepercent / 100 / unitwidth;
        long long down = static_cast<long long>(usableheight) * usablepercent / 100 / unitheight;
        scale = static_cast<int>(std::clamp<long long>(std::min(across, down), 1, 64));
    }
    return {unitwidth * scale, unitheight * scale};
}
