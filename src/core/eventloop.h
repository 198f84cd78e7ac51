// The event loop: polls the mouse and runs the operation under each press,
// repeating it faster and faster while the button or the key stays down.
#pragma once

#include <cstdint>

// An inclusive rectangle in mouse units.
struct HitRegion {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

// The screen's controls, in mouse units, bounds included. A press in one
// runs its operation; the keys press them too (keys.cpp).
constexpr HitRegion exitbutton{624, 192, 639, 199};
constexpr HitRegion savebutton{624, 0, 639, 7};
constexpr HitRegion copybutton{254, 100, 354, 116};
constexpr HitRegion pastebutton{254, 118, 354, 134};
constexpr HitRegion undobutton{254, 148, 354, 164};
constexpr HitRegion performancedown{254, 1, 302, 98};
constexpr HitRegion performanceup{306, 1, 354, 98};
constexpr HitRegion slotback{360, 149, 496, 164};
constexpr HitRegion slotforward{500, 149, 636, 164};
constexpr HitRegion colourgrid{360, 4, 613, 99};
constexpr HitRegion fielddown{520, 180, 550, 196};
constexpr HitRegion fieldup{560, 180, 590, 196};
constexpr HitRegion qseat1box{440, 180, 470, 187};
constexpr HitRegion qseat2box{440, 189, 470, 196};
constexpr HitRegion rseat1box{480, 180, 510, 187};
constexpr HitRegion rseat2box{480, 189, 510, 196};
constexpr HitRegion numberseat1box{4, 181, 34, 188};
constexpr HitRegion numberseat2box{4, 190, 34, 197};
// Row team of the team list: screen columns 1..123 of its eight lines.
constexpr HitRegion teamrow(int16_t team) {
    return {2, static_cast<int16_t>(9 * team + 1), 247, static_cast<int16_t>(9 * team + 8)};
}

// Mouse x and y of the last press of the left button; pollmouse writes them.
extern int16_t pressx;
extern int16_t pressy;

// 1 while the left button is down (or a click arrived since the last poll),
// or a key presses it (keys.cpp).
int16_t pollmouse();
int16_t inregion(int16_t x, int16_t y, int16_t left, int16_t top, int16_t right, int16_t bottom);
// Runs until the user presses "X"; never returns.
[[noreturn]] void eventloop();
