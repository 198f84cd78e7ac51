// The start-up window size and the screen's place and scale in the window.
#include "sdl/windowsize.h"

#include "screen/services.h"

#include <algorithm>
#include <cmath>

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

Placement screenplacement(int areawidth, int areaheight) {
    if (areawidth * 3 >= areaheight * 4) {
        int width = areaheight * 4 / 3;
        return {(areawidth - width) / 2, 0, width, areaheight};
    }
    int height = areawidth * 3 / 4;
    return {0, (areaheight - height) / 2, areawidth, height};
}

bool mousewithin(const Placement& screen, int windowx, int windowy, int16_t& x, int16_t& y) {
    int dx = windowx - screen.left;
    int dy = windowy - screen.top;
    if (dx < 0 || dy < 0 || dx >= screen.width || dy >= screen.height)
        return false;
    x = static_cast<int16_t>(dx * mousewidth / screen.width);
    y = static_cast<int16_t>(dy * mouseheight / screen.height);
    return true;
}

std::vector<Tap> tapsfor(int outputsize, int screensize) {
    int factor = std::max((outputsize + screensize - 1) / screensize, 1);
    int enlargedsize = screensize * factor;
    std::vector<Tap> taps(static_cast<size_t>(outputsize));
    for (int i = 0; i < outputsize; ++i) {
        // The linear filter blends the two enlarged pixels whose centres lie
        // on either side of the output pixel's centre.
        double centre = (i + 0.5) * enlargedsize / outputsize - 0.5;
        int left = static_cast<int>(std::floor(centre));
        auto weight = static_cast<uint32_t>(std::lround((centre - left) * 256));
        int first = std::clamp(left, 0, enlargedsize - 1) / factor;
        int second = std::clamp(left + 1, 0, enlargedsize - 1) / factor;
        if (weight >= 256) {
            first = second;
            weight = 0;
        }
        taps[static_cast<size_t>(i)] = {first, second, first == second ? 0 : weight};
    }
    return taps;
}
