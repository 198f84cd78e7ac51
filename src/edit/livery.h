// Livery editing: which colour slot of the selected team is edited, the
// colour it gets from the palette grid, and whole liveries moved with Copy,
// Paste and a one-level Undo. Each operation redraws what it changed.
#pragma once

#include <cstdint>

// Moves the selection by step (-1 or +1) to the next polygon that has a slot
// of its own, wrapping round the car, and moves the slot frame with it. Run
// by "<" and ">", which redraw the car afterwards, and once by drawscreen.
void stepslot(int16_t step);
// Gives the edited slot the colour of the grid cell under the press at mouse
// units (x, y), the grid region being x 360..613, y 4..99. A press on the gap
// to the right of a cell or below it counts for that cell.
void pickcolour(int16_t x, int16_t y);
// The colour of the selected team's edited slot: the grid cell that carries
// the frame.
uint8_t editedslotcolour();
// The selected team's livery to the clipboard; the undo state stays.
void copylivery();
// The clipboard to the selected team's livery, keeping the livery it replaces
// for undolivery.
void pastelivery();
// Puts back the livery that the last paste replaced, into the team selected
// now. Does nothing unless a paste came since the last undo.
void undolivery();
