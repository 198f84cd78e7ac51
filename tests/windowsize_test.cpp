// The start-up window size: whole multiples of 320 x 240 within 80 % of the
// usable desktop; the screen's 4:3 place in the window, the clicks on it and
// its scaling.
#include "sdl/windowsize.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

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

TEST(WindowSize, TheScreenIsTheLargestCentredFourByThreeAndClicksOnItsBarsMissIt) {
    const struct {
        int areawidth, areaheight;
        Placement screen;
    } cases[] = {
        {960, 720, {0, 0, 960, 720}},       // exactly 4:3: no bars
        {1920, 1080, {240, 0, 1440, 1080}}, // wide: bars left and right
        {800, 900, {0, 150, 800, 600}},     // tall: bars above and below
        {961, 720, {0, 0, 960, 720}},       // an odd pixel over stays on the right
        {3, 2, {0, 0, 2, 2}},               // too small to round to 4:3
    };
    for (const auto& c : cases) {
        Placement screen = screenplacement(c.areawidth, c.areaheight);
        std::string area = std::to_string(c.areawidth) + "x" + std::to_string(c.areaheight);
        EXPECT_EQ(screen.left, c.screen.left) << area;
        EXPECT_EQ(screen.top, c.screen.top) << area;
        EXPECT_EQ(screen.width, c.screen.width) << area;
        EXPECT_EQ(screen.height, c.screen.height) << area;
    }

    // 1920 x 1080: the screen from 240 to 1679 across.
    Placement screen = screenplacement(1920, 1080);
    const struct {
        int windowx, windowy;
        bool within;
        int16_t x, y;
    } clicks[] = {
        {240, 0, true, 0, 0},         // the top-left pixel
        {1679, 1079, true, 639, 199}, // the bottom-right one
        {960, 540, true, 320, 100},   // the middle
        {239, 540, false, 0, 0},      // the left bar's last column
        {1680, 540, false, 0, 0},     // the right bar's first
        {960, 1080, false, 0, 0},     // below the window
    };
    for (const auto& c : clicks) {
        int16_t x = -1;
        int16_t y = -1;
        EXPECT_EQ(mousewithin(screen, c.windowx, c.windowy, x, y), c.within)
            << c.windowx << "," << c.windowy;
        if (c.within) {
            EXPECT_EQ(x, c.x) << c.windowx << "," << c.windowy;
            EXPECT_EQ(y, c.y) << c.windowx << "," << c.windowy;
        }
    }
}

TEST(WindowSize, ScaledPixelsBlendOnlyWhereTheyStraddleTwoScreenPixels) {
    // A whole multiple blends nothing: each screen pixel is repeated.
    std::vector<Tap> whole = tapsfor(960, 320);
    ASSERT_EQ(whole.size(), 960u);
    for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(whole[i].first, static_cast<int>(i / 3)) << i;
        EXPECT_EQ(whole[i].weight, 0u) << i;
    }
    // 200 rows into 720 (3.6 times): every output row shows its own screen
    // row or blends it with the next, in order, from the first row to the
    // last; most rows are sharp.
    std::vector<Tap> rows = tapsfor(720, 200);
    ASSERT_EQ(rows.size(), 720u);
    EXPECT_EQ(rows.front().first, 0);
    EXPECT_EQ(rows.back().first, 199);
    int blended = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Tap& tap = rows[i];
        EXPECT_LT(tap.weight, 256u) << i;
        EXPECT_TRUE(tap.second == tap.first || tap.second == tap.first + 1) << i;
        if (tap.first == tap.second) {
            EXPECT_EQ(tap.weight, 0u) << i;
        } else {
            ++blended;
        }
        if (i > 0) {
            EXPECT_GE(tap.first, rows[i - 1].first) << i;
        }
    }
    EXPECT_GT(blended, 0);
    EXPECT_LT(blended, 200);
}

} // namespace
