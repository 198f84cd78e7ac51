// The car livery view: the palette, the palette grid with its slot frame, the
// car in a team's livery and the clipboard swatch.
#pragma once

#include "screen/cartables.h"

#include <cstdint>

// Where the car view lies on the screen.
constexpr int16_t carleft = 180;
constexpr int16_t cartop = 104;
constexpr int16_t gridleft = 180;
constexpr int16_t gridtop = 4;
// A cell is 7 x 5 pixels with a one-pixel gap of background to its right and below.
constexpr int16_t cellwidth = 8;
constexpr int16_t cellheight = 6;
constexpr int16_t swatchleft = 128;
constexpr int16_t swatchtop = 136;
constexpr int16_t swatchbottom = 146;
constexpr int16_t stripewidth = 3;

// Programs all 256 colours of the game's palette. Called once at start-up,
// after the display opens and before anything is drawn.
void loadpalette();

// The 16 x 16 grid of all palette colours, colour 16 * row + column in each
// cell. Drawn once by drawscreen; afterwards only its gap pixels change.
void drawpalettegrid();
// The one-pixel ring of gap pixels around the cell of colour, in white.
// eraseslotframe paints the same ring in the background colour, which is
// exactly what lay there before, so no cell is touched.
void drawslotframe(uint8_t colour);
void eraseslotframe(uint8_t colour);

// Draws all 22 polygons in the livery of team, outlines the selected polygon
// and frames the selected slot's colour in the grid. It neither hides the
// cursor nor erases the frame of the colour framed so far: callers do both.
void drawcar(int16_t team);
// The clipboard livery as 16 stripes beside the buttons.
void drawclipboard();

// Moves the car polygons from their table coordinates to their place on the
// screen. drawscreen calls it; only the first call of a run moves them.
void placecar();
// The polygons as drawcar draws them: in table coordinates until placecar
// has run, in screen coordinates afterwards.
const CarPolygon* carpolygons();
// Puts the polygons back to table coordinates, as at program start. The
// program never needs it; in-process tests call it between cases.
void resetcarview();
