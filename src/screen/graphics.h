// The portable drawing (graphics.cpp): palette indices written into one
// 320 x 200 framebuffer, which a backend shows.
#pragma once

#include <cstdint>

constexpr int screenwidth = 320;
constexpr int screenheight = 200;

// Opens the 320 x 200, 256-colour display. Called once by start-up. The
// outcome is not reported: when no display could be opened, the first drawing
// call prints the graphics error and ends the process with status 255.
void opengraphics();
// Leaves graphics mode. Does nothing when the display was never opened.
void closegraph();
// Sets one palette entry; red, green and blue are 0..63.
void setrgbpalette(int colour, int red, int green, int blue);
// Pattern 1 (solid) is the only one used; colour fills bar and fillpoly.
void setfillstyle(int pattern, int colour);
// Fills left..right, top..bottom, corners included, in the fill colour.
void bar(int left, int top, int right, int bottom);
// Drawing colour of outlines and text.
void setcolor(int colour);
// One-pixel outline of left..right, top..bottom, corners included.
void rectangle(int left, int top, int right, int bottom);
// Only solid one-pixel lines exist; kept for the callers' sake.
void setlinestyle(int style, int pattern, int thickness);
// Fills the polygon of count points (x, y pairs), closed from the last point
// to the first, in the fill colour, then draws its boundary in the drawing colour.
void fillpoly(int count, const int16_t* points);
// Text in the 8 x 8 font, top-left at (x, y); only set glyph pixels are drawn.
void outtextxy(int x, int y, const char* text);

// The framebuffer, row by row, and the programmed palette (6-bit components).
const uint8_t* screenpixels();
const uint8_t* screenpalette();
// True while the display is open.
bool graphicsopen();
