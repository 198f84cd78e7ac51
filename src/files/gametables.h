// The two known builds of "gp.exe", where their tables lie, and the load and
// save of those tables into and from the team table.
#pragma once

#include "core/exitcode.h"

#include <cstdint>
#include <string>

enum class GameVersion : int16_t { unknown, first, second };

struct GameTableOffsets {
    int32_t marker;
    int32_t drivernumbers;
    int32_t performance;
    int32_t qratings;
    int32_t rratings;
    int32_t colours;
};

constexpr int32_t firstbuildsize = 321716;
constexpr int32_t secondbuildsize = 321878;
constexpr GameTableOffsets firstbuildoffsets{0x1E4D3, 0x25D0C, 0x26A80, 0x26AA8, 0x26AD0, 0x26AF8};
// Every table of the second build lies 44 bytes further on.
constexpr GameTableOffsets secondbuildoffsets{0x1E4FF, 0x25D38, 0x26AAC, 0x26AD4, 0x26AFC, 0x26B24};

constexpr int gamedrivercount = 40;
// The save writes rating entries for driver numbers 1..36 only.
constexpr int savedratingcount = 36;

// Set once by identifygame; the load and the save use them for the whole run.
extern GameVersion gameversion;
extern GameTableOffsets gameoffsets;
// The name under which the directory search found "gp.exe".
extern std::string gamepath;

// Finds "gp.exe" and tells the build by its exact size: 0, or 1 when it is
// missing or of an unknown size (then it prints "Version of GP.EXE unknown.").
ExitCode identifygame();
// Fills all 20 records from the game: 0, or 1 open, 2 seek, 3 read failed.
// On failure gamefile stays open for exitwithcode to close.
ExitCode readgametables();
// Before the first save that will write "gp.exe": when the directory holds no
// "gp.bak" (in any case of letters), copies "gp.exe" whole to "gp.bak" and
// puts it on disk. An existing backup is never touched, and a directory that
// takes no new file gets none. 0, or 5 when a copy was begun but could not be
// completed (it is removed again).
ExitCode backupgame();
// Writes the marker and teams 0..17: 0, or 1 when "gp.exe" cannot be opened,
// is no longer a regular file of the identified build's size or is marked
// read-only, 2 seek, 5 read or write failed. All or nothing: after a failed
// step the old bytes are written back, so the file is the old one or the new
// one whole. Always closes the file.
ExitCode writegametables();
