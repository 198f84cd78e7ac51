// The size the editor's window opens at, worked out from the desktop alone so
// that every platform opens the same window on the same desktop.
#pragma once

struct WindowSize {
    int width;
    int height;
};

// The largest whole multiple of 320 x 240 (the screen at a monitor's 4:3
// shape) that fits in 80 % of the usable desktop, at least 320 x 240 (and at
// most 64 times that, beyond any real desktop). A desktop of unknown size
// (either side not positive) gets 960 x 720.
WindowSize startwindowsize(int usablewidth, int usableheight);
