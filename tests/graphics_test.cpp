// The portable drawing: exact pixels, corners included.
#include "screen/services.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

uint8_t pixel(int x, int y) {
    return screenpixels()[y * screenwidth + x];
}

class Graphics : public testing::Test {
  protected:
    void SetUp() override {
        opengraphics();
        setfillstyle(1, 0);
        bar(0, 0, screenwidth - 1, screenheight - 1);
    }
    int count(uint8_t colour) {
        int n = 0;
        for (int i = 0; i < screenwidth * screenheight; ++i)
            n += screenpixels()[i] == colour;
        return n;
    }
};

TEST_F(Graphics, BarFillsCornersIncludedAndClips) {
    setfillstyle(1, 12);
    bar(10, 20, 13, 22);
    EXPECT_EQ(count(12), 4 * 3);
    EXPECT_EQ(pixel(10, 20), 12);
    EXPECT_EQ(pixel(13, 22), 12);
    EXPECT_EQ(pixel(14, 22), 0);
    bar(315, 195, 400, 400);
    EXPECT_EQ(count(12), 12 + 5 * 5);
}

TEST_F(Graphics, RectangleDrawsOnlyTheRing) {
    setcolor(8);
    rectangle(179, 3, 187, 9);
    EXPECT_EQ(count(8), 2 * 9 + 2 * 5);
    EXPECT_EQ(pixel(179, 3), 8);
    EXPECT_EQ(pixel(187, 9), 8);
    EXPECT_EQ(pixel(183, 6), 0);
}

TEST_F(Graphics, FillpolyFillsAndKeepsItsBoundaryVisible) {
    const int16_t square[] = {10, 10, 20, 10, 20, 20, 10, 20, 10, 10};
    setfillstyle(1, 4);
    setcolor(9);
    fillpoly(5, square);
    // Boundary in the drawing colour, interior in the fill colour.
    EXPECT_EQ(count(9), 40);
    EXPECT_EQ(count(4), 9 * 9);
    EXPECT_EQ(pixel(10, 10), 9);
    EXPECT_EQ(pixel(20, 15), 9);
    EXPECT_EQ(pixel(15, 15), 4);
    EXPECT_EQ(pixel(21, 15), 0);
}

TEST_F(Graphics, FillpolyClosesFromLastPointToFirst) {
    const int16_t open[] = {0, 30, 12, 23, 12, 27};
    setfillstyle(1, 4);
    setcolor(9);
    fillpoly(3, open);
    EXPECT_EQ(pixel(0, 30), 9);
    // The closing edge from (12, 27) back to (0, 30) is drawn.
    EXPECT_EQ(pixel(4, 29), 9);
}

TEST_F(Graphics, FillpolyReachesDownToALastCornerBelowTheOthers) {
    // The points follow a zero, so that a row read from before them is the
    // top one and never reaches the corner's row.
    const int16_t buffer[] = {0, 10, 10, 40, 10, 25, 40};
    setfillstyle(1, 4);
    setcolor(9);
    fillpoly(3, buffer + 1);
    EXPECT_EQ(pixel(25, 40), 9);
    EXPECT_EQ(pixel(25, 38), 4);
    EXPECT_EQ(pixel(25, 11), 4);
}

TEST_F(Graphics, FillpolyLeavesTheNotchOfAConcaveShape) {
    // A U: each row through its arms crosses four edges, and fills the two
    // spans between them.
    const int16_t u[] = {10, 10, 40, 10, 40, 40, 30, 40, 30, 20, 20, 20, 20, 40, 10, 40};
    setfillstyle(1, 4);
    setcolor(9);
    fillpoly(8, u);
    EXPECT_EQ(pixel(15, 30), 4);
    EXPECT_EQ(pixel(25, 30), 0);
    EXPECT_EQ(pixel(35, 30), 4);
    EXPECT_EQ(pixel(25, 15), 4);
}

TEST_F(Graphics, FillpolyClipsAtTheScreensEdges) {
    // Past the right and bottom edges: every row on the screen is filled,
    // the last one included, and nothing wraps round.
    const int16_t past[] = {300, 190, 330, 190, 330, 230, 300, 230, 300, 190};
    setfillstyle(1, 4);
    setcolor(9);
    fillpoly(5, past);
    EXPECT_EQ(count(9), 20 + 9);
    EXPECT_EQ(count(4), 19 * 9);
    EXPECT_EQ(pixel(305, 199), 4);
    EXPECT_EQ(pixel(319, 199), 4);
    EXPECT_EQ(pixel(0, 191), 0);
}

TEST_F(Graphics, TextDrawsGlyphPixelsOnlyInsideItsCell) {
    setfillstyle(1, 10);
    bar(0, 0, 40, 10);
    setcolor(8);
    outtextxy(1, 1, "W8");
    int text = count(8);
    EXPECT_GT(text, 10);
    // Transparent background: the box colour stays around the glyphs, and
    // nothing falls outside the two 8 x 8 cells.
    for (int y = 0; y <= 10; ++y) {
        for (int x = 0; x <= 40; ++x) {
            if (x < 1 || x > 16 || y < 1 || y > 8) {
                EXPECT_EQ(pixel(x, y), 10) << x << "," << y;
            }
        }
    }
    EXPECT_GT(count(10), 41 * 11 - 2 * 64);
}

TEST(GraphicsDeathTest, DrawingWithoutADisplayEndsWithTheGraphicsError) {
    EXPECT_EXIT(
        {
            dup2(2, 1);
            closegraph();
            setrgbpalette(0, 0, 0, 0);
        },
        // The graphics error comes first, before the reason on standard
        // error, also where both go to one file.
        testing::ExitedWithCode(255),
        "^\nBGI Error: Graphics not initialized \\(use 'initgraph'\\)\n\npado: cannot open its "
        "window");
}

} // namespace
