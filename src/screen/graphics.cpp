// The portable half of the platform services: the framebuffer, the palette and
// every drawing operation. Backends only show what is drawn here.
#include "screen/graphics.h"

#include "screen/services.h"

#include "screen/font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

uint8_t framebuffer[screenheight * screenwidth];
uint8_t palette[256 * 3];
bool displayopen = false;
uint8_t fillcolour = 15;
uint8_t drawcolour = 15;
QuitHandler onquit = nullptr;
SaveHandler onsave = nullptr;
OpenHandler onopen = nullptr;
KeyHandler onkey = nullptr;

// Any drawing before the display is open ends the program, as the graphics
// library did when its driver could not be loaded.
void requiregraphics() {
    if (displayopen)
        return;
    const char* error = "BGI Error: Graphics not initialized (use 'initgraph')";
    std::printf("\n%s\n\n", error);
    std::fflush(stdout);
    // The message above is all a DOS user saw; on a desktop the cause is
    // usually a missing session, which the display system can name.
    const char* reason = backendfailure();
    char why[512];
    std::snprintf(why, sizeof why,
                  "cannot open its window (%s); it needs a graphical session, such as an X "
                  "display named by DISPLAY",
                  *reason ? reason : "no display was opened");
    // Started from the desktop, no console shows either line: both go into
    // a box, which tells them on standard error where none can be shown.
    std::string box = std::string(error) + "\n\npado " + why + ".";
    if (!desktopmessage(box.c_str()))
        std::fprintf(stderr, "pado: %s\n", why);
    std::exit(255);
}

// Clips each pixel by itself, so callers may pass coordinates off the screen.
inline void plot(int x, int y, uint8_t colour) {
    if (x >= 0 && x < screenwidth && y >= 0 && y < screenheight)
        framebuffer[y * screenwidth + x] = colour;
}

// Both ends are drawn. Ends in the wrong order draw nothing, as they are not swapped.
void hline(int left, int right, int y, uint8_t colour) {
    if (y < 0 || y >= screenheight)
        return;
    left = std::max(left, 0);
    right = std::min(right, screenwidth - 1);
    for (int x = left; x <= right; ++x)
        framebuffer[y * screenwidth + x] = colour;
}

// Bresenham's line in whole numbers, both ends drawn: (0,0) to (3,1) starts with err 2 and plots
// (0,0), (1,0), (2,1), (3,1).
void line(int x0, int y0, int x1, int y1, uint8_t colour) {
    int dx = std::abs(x1 - x0);
    int dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1;
    int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(x0, y0, colour);
        if (x0 == x1 && y0 == y1)
            return;
        // Taken once for both tests, since the first changes err; when both hold, the step is
        // diagonal.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

} // namespace

void opengraphics() {
    std::fill(std::begin(framebuffer), std::end(framebuffer), 0);
    displayopen = backendopen();
    if (displayopen)
        backenddirty();
}

void closegraph() {
    if (!displayopen)
        return;
    // The framebuffer must still hold the last picture here: the headless backend writes its PNG
    // from it.
    backendclose();
    displayopen = false;
}

bool graphicsopen() {
    return displayopen;
}
const uint8_t* screenpixels() {
    return framebuffer;
}
const uint8_t* screenpalette() {
    return palette;
}

void setrgbpalette(int colour, int red, int green, int blue) {
    requiregraphics();
    if (colour < 0 || colour > 255)
        return;
    // The mask wraps rather than clamps: 63 stays 63, but 64 becomes 0.
    palette[colour * 3 + 0] = static_cast<uint8_t>(red & 63);
    palette[colour * 3 + 1] = static_cast<uint8_t>(green & 63);
    palette[colour * 3 + 2] = static_cast<uint8_t>(blue & 63);
    backenddirty();
}

void setfillstyle(int, int colour) {
    requiregraphics();
    fillcolour = static_cast<uint8_t>(colour);
}

void setcolor(int colour) {
    requiregraphics();
    drawcolour = static_cast<uint8_t>(colour);
}

void setlinestyle(int, int, int) {
    // Styles are ignored and lines stay solid and one pixel wide, but the call still needs an open
    // display.
    requiregraphics();
}

void bar(int left, int top, int right, int bottom) {
    requiregraphics();
    // Rows are clipped before the loop, so a bar reaching far off the screen costs no extra
    // rounds.
    for (int y = std::max(top, 0); y <= std::min(bottom, screenheight - 1); ++y)
        hline(left, right, y, fillcolour);
    backenddirty();
}

void rectangle(int left, int top, int right, int bottom) {
    requiregraphics();
    hline(left, right, top, drawcolour);
    hline(left, right, bottom, drawcolour);
    for (int y = top; y <= bottom; ++y) {
        plot(left, y, drawcolour);
        plot(right, y, drawcolour);
    }
    backenddirty();
}

// Takes count points as x, y pairs, so points holds 2 * count values; the last point is joined to
// the first.
void fillpoly(int count, const int16_t* points) {
    requiregraphics();
    if (count <= 0)
        return;
    // Scanline fill on the same pixel grid as the boundary: a pixel is inside
    // when it lies between two edges on its row. Sharing the grid matters:
    // half a pixel off, neighbouring polygons leave specks between them.
    int top = screenheight, bottom = -1;
    for (int i = 0; i < count; ++i) {
        top = std::min<int>(top, points[2 * i + 1]);
        bottom = std::max<int>(bottom, points[2 * i + 1]);
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, screenheight - 1);
    double crossings[16];
    for (int y = top; y <= bottom; ++y) {
        double cy = y;
        int found = 0;
        for (int i = 0; i < count && found < 16; ++i) {
            int j = (i + 1) % count;
            double x0 = points[2 * i], y0 = points[2 * i + 1];
            double x1 = points[2 * j], y1 = points[2 * j + 1];
            // Counting only the upper end of an edge makes a corner between two descending edges
            // cross once, not twice, which keeps the crossings paired. Level edges never match, so
            // the division is never by zero.
            if ((y0 <= cy && cy < y1) || (y1 <= cy && cy < y0))
                crossings[found++] = x0 + (cy - y0) * (x1 - x0) / (y1 - y0);
        }
        std::sort(crossings, crossings + found);
        for (int k = 0; k + 1 < found; k += 2) {
            // Rounding inwards keeps the fill between the edges: crossings 2.5 and 6.25 fill 3 to
            // 6, while 2.5 and 2.75 fill nothing.
            int left = static_cast<int>(std::ceil(crossings[k]));
            int right = static_cast<int>(std::floor(crossings[k + 1]));
            if (left <= right)
                hline(left, right, y, fillcolour);
        }
    }
    // Drawn after the fill so the outline stays on top; it also covers the lowest row, where the
    // half-open test finds no crossings.
    for (int i = 0; i < count; ++i) {
        int j = (i + 1) % count;
        line(points[2 * i], points[2 * i + 1], points[2 * j], points[2 * j + 1], drawcolour);
    }
    backenddirty();
}

void outtextxy(int x, int y, const char* text) {
    requiregraphics();
    for (; *text; ++text, x += 8) {
        // The cast keeps characters above 127 from becoming negative indexes where char is signed.
        const uint8_t* glyph = fontglyphs[static_cast<uint8_t>(*text)];
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                if (glyph[row] & (0x80 >> column))
                    plot(x + column, y + row, drawcolour);
    }
    backenddirty();
}

void setquithandler(QuitHandler handler) {
    // Only stored here, replacing the one before; null until first set, so whoever fetches it must
    // allow for that.
    onquit = handler;
}
QuitHandler quithandler() {
    return onquit;
}

void setsavehandler(SaveHandler handler) {
    onsave = handler;
}
SaveHandler savehandler() {
    return onsave;
}

void setopenhandler(OpenHandler handler) {
    onopen = handler;
}
OpenHandler openhandler() {
    return onopen;
}

void setkeyhandler(KeyHandler handler) {
    onkey = handler;
}
KeyHandler keyhandler() {
    return onkey;
}
