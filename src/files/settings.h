// The settings file "pado.dta", which keeps the whole team table between
// runs, and the start-up decision of where the table comes from.
#pragma once

#include "core/exitcode.h"

#include <cstdint>

using SettingsFormat = int16_t;
constexpr SettingsFormat settingsunused = 0;
// 18 records of 83 bytes, without driver numbers.
constexpr SettingsFormat settingsformat100 = 100;
// The 20 team records as they lie in memory.
constexpr SettingsFormat settingsformat130 = 130;

constexpr int32_t format100size = 18 * 83;
constexpr int32_t format130size = 20 * 118;

// Identifies the game, then fills the table from the settings file when one of
// a known size is there, else from the game. 0, or the code to end with.
ExitCode loadgamedata();
// Reads the open settings file (gamefile) of that format: 0; 8 when it is
// short; for format 100 also 1, 2 or 3 from the game's driver numbers.
ExitCode readsettings(SettingsFormat format);
// Writes the whole table as a format-130 file: 0, or 9 with the old file
// (or none) left as it was. Where the directory allows and nothing about the
// file would change, a complete new file replaces the old one in one step;
// else the file is rewritten in place and put back on failure. A file that is
// not regular, or is marked read-only, is refused before anything is written.
ExitCode writesettings();
// False when writesettings would refuse at once: a name that leads nowhere, a
// file that is not regular, or one marked read-only.
bool settingswritable();
