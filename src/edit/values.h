// Team and driver value editing: which team is edited, its performance value,
// and the driver number, Q and R rating of each seat. Each operation redraws
// what it changed.
#pragma once

#include "core/teamtable.h"

#include <cstdint>

constexpr int16_t lowestperformance = 100;
constexpr int16_t highestperformance = 999;
constexpr int lowestrating = 1;
constexpr int highestrating = 34;
constexpr int highestdrivernumber = 40;

// Makes team the edited one: list rows, driver panel, car and slot frame move
// to it. The slot, the edit mode, clipboard and undo state stay.
void selectteam(int16_t team);
// Steps the selected team's performance by step (-1 or +1), only while it is
// above 100 (down) or below 999 (up).
void adjustperformance(int16_t step);
// Chooses which seat value the small "-"/"+" pair steps, and shows it.
void seteditmode(EditMode mode);
// Steps the seat value of the edit mode by step, within its range.
void adjustfield(int16_t step);
// Steps the Q or R rating of the edit mode and clamps it to 1..34.
void adjustrating(int16_t step);
// Steps a seat's driver number (seat 0 or 1) and clamps it to 0..40.
void adjustdrivernumber(int16_t step, int seat);
