// The size the editor's window opens at, worked out from the desktop alone so
// that every platform opens the same window on the same desktop, and where
// and how the 320 x 200 screen is scaled into the window at a monitor's 4:3
// shape. Apart from SDL, so that all of it is tested without a window.
#pragma once

#include <cstdint>
#include <vector>

struct WindowSize {
    int width;
    int height;
};

// The largest whole multiple of 320 x 240 (the screen at a monitor's 4:3
// shape) that fits in 80 % of the usable desktop, at least 320 x 240 (and at
// most 64 times that, beyond any real desktop). A desktop of unknown size
// (either side not positive) gets 960 x 720.
WindowSize startwindowsize(int usablewidth, int usableheight);

// The screen's place inside an area of the window: the largest 4:3
// rectangle, centred, with black bars on the two other sides.
struct Placement {
    int left;
    int top;
    int width;
    int height;
};
Placement screenplacement(int areawidth, int areaheight);

// Window coordinates to mouse units of the screen placed at screen; false
// outside it (on the black bars), where a press must not land on the
// nearest edge.
bool mousewithin(const Placement& screen, int windowx, int windowy, int16_t& x, int16_t& y);

// Where one output column (or row) takes its colour: two neighbouring screen
// columns (rows) and the weight of the second, in 256ths (0 when both are
// the same).
struct Tap {
    int first;
    int second;
    uint32_t weight;
};

// The taps of outputsize output pixels showing screensize screen pixels.
// Each screen pixel is enlarged by the smallest whole factor that covers the
// output, and that image is resampled linearly: only the output pixels that
// straddle two screen pixels blend them.
std::vector<Tap> tapsfor(int outputsize, int screensize);
