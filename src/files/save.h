// The save command behind "W": the duplicate test, both files, and the tones
// that tell the user how it went.
#pragma once

#include <cstdint>

// 1 when two seats of the 20 teams carry the same nonzero driver number.
int16_t duplicatenumbers();
// Refuses duplicates with the double tone; otherwise writes the settings file
// and then the game's tables, answering with the high or the low tone.
void savegamedata();
