// The event loop: polls the mouse and runs the operation under each press,
// repeating it faster and faster while the button stays down.
#pragma once

#include <cstdint>

// An inclusive rectangle in mouse units.
struct HitRegion {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

// Mouse x and y of the last press of the left button; pollmouse writes them.
extern int16_t pressx;
extern int16_t pressy;

// 1 while the left button is down (or a click arrived since the last poll).
int16_t pollmouse();
int16_t inregion(int16_t x, int16_t y, int16_t left, int16_t top, int16_t right, int16_t bottom);
// Runs until the user presses "X"; never returns.
[[noreturn]] void eventloop();
