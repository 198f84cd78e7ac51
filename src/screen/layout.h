// The fixed screen: the shadowed buttons, the team list, the driver panel and
// drawscreen, which builds the whole screen once at start-up.
#pragma once

#include <cstdint>

// A raised button: the face in light grey over a near-black shadow one pixel
// right and down, with label centred for the 8-pixel font. Leaves the drawing
// colour white.
void drawbutton(int16_t x, int16_t y, int16_t width, int16_t height, const char* label);

// Row team of the team list, name and performance, in dark grey (drawteamrow)
// or light grey (drawselectedteamrow). Neither touches the row's shadow, so a
// row can be redrawn any number of times.
void drawteamrow(int16_t team);
void drawselectedteamrow(int16_t team);
// All 20 rows with their shadows, none of them selected. Called once by drawscreen.
void drawteamlist();
// Both seats of team with the box of the edit mode highlighted, and the small
// "-"/"+" pair. Hides the cursor while it draws; may be called inside a
// caller's own hide/show pair.
void drawdriverpanel(int16_t team);

// Builds the whole screen: buttons, letters, palette grid, team list, car,
// driver panel and clipboard swatch. Also makes the first slot selection and
// moves the car onto the screen. Called once by start-up, after loadpalette
// and before initmouse.
void drawscreen();
