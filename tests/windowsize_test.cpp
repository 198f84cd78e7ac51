// The start-up window size: whole multiples of 320 x 240 within 80 % of the
// usable desktop.
#include "sdl/windowsize.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(WindowSize, LargestWholeMultipleWithinFourFifthsOfTheDesktop) {
    const struct {
        int usablewidth, usableheight;
        int width, height;
    } cases[] = {
        {1280, 1024, 960, 720},   // the test display: three times
        {1920, 1040, 960, 720},   // a full-HD desktop under a panel: the height decides
        {1920, 1200, 1280, 960},  //
        {3840, 2120, 2240, 1680}, // 4K: seven times
        {1200, 900, 960, 720},    // exactly four fifths of the desktop fits
        {1199, 900, 640, 480},    // a pixel less across does not
        {1200, 899, 640, 480},    // nor one less down
        {1366, 728, 640, 480},    // a small laptop
        {400, 300, 320, 240},     // four fifths is exactly one
        {300, 200, 320, 240},     // smaller than one: still one
        {1, 1, 320, 240},         {INT_MAX, INT_MAX, 20480, 15360}, // no overflow, capped
        {0, 0, 960, 720},                                           // unknown desktop
        {-1, 1080, 960, 720},     {0, 1080, 960, 720},
        {1920, 0, 960, 720},
    };
    for (const auto& c : cases) {
        WindowSize size = startwindowsize(c.usablewidth, c.usableheight);
        EXPECT_EQ(size.width, c.width) << c.usablewidth << "x" << c.usableheight;
        EXPECT_EQ(size.height, c.height) << c.usablewidth << "x" << c.usableheight;
    }
}

} // namespace
