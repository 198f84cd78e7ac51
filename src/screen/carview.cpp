// Drawing of the car livery view.
#include "screen/carview.h"

#include "core/teamtable.h"
#include "screen/services.h"

#include <algorithm>
#include <array>

namespace {

constexpr int backgroundcolour = 7;
constexpr int framecolour = 8;
constexpr int darkoutline = 33;
constexpr int lightoutline = 8;

using CarPolygons = std::array<CarPolygon, carpolygoncount>;

constexpr CarPolygons tablepolygons() {
    CarPolygons copy{};
    std::copy(std::begin(CarShape), std::end(CarShape), copy.begin());
    return copy;
}

// The car as drawn. CarShape holds it relative to the car's corner; this copy
// is moved onto the screen once per run, before the first drawcar.
CarPolygons polygons = tablepolygons();
bool placed = false;

// The selected polygon is outlined dark on a light colour and white on a dark one.
int outlinefor(uint8_t colour) {
    const PaletteEntry& entry = GamePalette[colour];
    bool light = entry.red > 32 || entry.green > 32 || entry.blue > 32;
    return light ? darkoutline : lightoutline;
}

void slotframe(uint8_t colour, int drawcolour) {
    int column = colour % 16;
    int row = colour / 16;
    int left = gridleft - 1 + cellwidth * column;
    int top = gridtop - 1 + cellheight * row;
    setcolor(drawcolour);
    rectangle(left, top, left + cellwidth, top + cellheight);
}

} // namespace

void loadpalette() {
    for (int colour = 0; colour < 256; ++colour) {
        const PaletteEntry& entry = GamePalette[colour];
        setrgbpalette(colour, entry.red, entry.green, entry.blue);
    }
}

void drawpalettegrid() {
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            int left = gridleft + cellwidth * column;
            int top = gridtop + cellheight * row;
            setfillstyle(1, 16 * row + column);
            bar(left, top, left + cellwidth - 2, top + cellheight - 2);
        }
    }
}

void drawslotframe(uint8_t colour) {
    slotframe(colour, framecolour);
}

void eraseslotframe(uint8_t colour) {
    slotframe(colour, backgroundcolour);
}

void drawcar(int16_t team) {
    const uint8_t* livery = teamtable[team].livery;
    for (int p = 0; p < carpolygoncount; ++p) {
        uint8_t colour = livery[SlotMap[p]];
        // Every other polygon is outlined in its own colour, so only the
        // selected one shows an edge.
        int outline = p == editorstate.selectedpolygon ? outlinefor(colour) : colour;
        setlinestyle(0, 0, 1);
        setcolor(outline);
        setfillstyle(1, colour);
        fillpoly(polygons[p].count, &polygons[p].points[0][0]);
    }
    drawslotframe(livery[SlotMap[editorstate.selectedpolygon]]);
}

void drawclipboard() {
    for (int k = 0; k < 16; ++k) {
        int left = swatchleft + stripewidth * k;
        setfillstyle(1, editorstate.clipboard[k]);
        bar(left, swatchtop, left + stripewidth - 1, swatchbottom);
    }
}

void placecar() {
    if (placed)
        return;
    for (CarPolygon& polygon : polygons) {
        for (int i = 0; i < polygon.count; ++i) {
            polygon.points[i][0] = static_cast<int16_t>(polygon.points[i][0] + carleft);
            polygon.points[i][1] = static_cast<int16_t>(polygon.points[i][1] + cartop);
        }
    }
    placed = true;
}

const CarPolygon* carpolygons() {
    return polygons.data();
}

void resetcarview() {
    polygons = tablepolygons();
    placed = false;
}
