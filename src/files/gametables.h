// The two known builds of "gp.exe", where their tables lie, and the load and
// save of those tables into and from the team table.
#pragma once

#include "core/exitcode.h"
#include "core/teamtable.h"
#include "files/journal.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// What identifygame prints for a "gp.exe" of no known size, before the banner.
constexpr const char* unknownversionline = "Version of GP.EXE unknown.";
// Whether the last identifygame found "gp.exe" but of no known size, so that
// a message box about the failure can hold that line too.
extern bool gameofunknownsize;

// Finds "gp.exe" and tells the build by its exact size: 0, or 1 when it is
// missing or of an unknown size (then it prints unknownversionline unless
// quiet).
ExitCode identifygame(bool quiet = false);
// Fills all 20 records from the game: 0, or 1 open, 2 seek, 3 read failed.
// On failure gamefile stays open for exitwithcode to close.
ExitCode readgametables();
// Where a backup is written until it is complete.
constexpr const char* backuptempname = "gp.bak.tmp";

enum class Backup {
    // The directory holds a "gp.bak" (in any case of letters), or the save
    // will not write the game.
    notneeded,
    made,
    // None could be made: the save goes on without.
    notmade,
    // The directory could not be read to look for one: nothing was done.
    unreadable,
};
// Before the first save that will write "gp.exe": when the directory holds
// no "gp.bak" (in any case of letters), copies "gp.exe" whole to "gp.bak.tmp",
// puts it on disk and only then renames it "gp.bak", never over an existing
// one, so a partial backup never carries the name. An existing backup is
// never touched. A copy that could not be completed is removed again.
Backup backupgame();

// One stretch of "gp.exe" that the save writes: its bytes as the file held
// them before the save and as the save writes them, in pieces of chunk bytes.
struct GameRange {
    int32_t offset;
    std::size_t size;
    std::size_t chunk;
    uint8_t before[16 * gameteamcount];
    uint8_t after[16 * gameteamcount];
};
// The ranges in the order they are written: the marker first, then
// performance, Q and R ratings, colours, and the driver numbers last.
using GameRanges = GameRange[6];

// Where the ranges of a build lie and how long they are, in that order.
struct GameSpan {
    int32_t offset;
    std::size_t size;
};
constexpr std::array<GameSpan, 6> gamespans(const GameTableOffsets& at) {
    return {{{at.marker, sizeof markerblock},
             {at.performance, 2 * gameteamcount},
             {at.qratings, savedratingcount},
             {at.rratings, savedratingcount},
             {at.colours, 16 * gameteamcount},
             {at.drivernumbers, 2 * gameteamcount}}};
}

// Opens "gp.exe" for a save and reads what the save will overwrite, then
// fills in what it will write: 0, or 1 when it cannot be opened, is no longer
// a regular file of the identified build's size or is marked read-only, 2
// seek, 5 read failed (then nothing is open).
ExitCode opengameforsave(std::FILE*& file, GameRanges& ranges);
// Writes the ranges in their order and pieces, then flushes the file: 0, or
// 2 seek, 5 write failed. Leaves it open.
ExitCode writegameranges(std::FILE* file, const GameRanges& ranges);
// What the journal holds to put the game back.
JournalEntry gamejournalentry(const GameRanges& ranges);
// The size of the build identified at start-up (-1 before).
int64_t identifiedsize();
// What "gp.exe" holds in the bytes a save of table writes, against what that
// save would write there.
enum class GameHolds {
    // It cannot be opened, or is too short: nothing can be told.
    unreadable,
    // Something else in the tables.
    other,
    // The save's bytes in the tables, but not the marker.
    tables,
    // Every byte the save writes, the marker too.
    everything,
};
GameHolds gameholds(const TeamTable& table);
// True unless "gp.exe" holds, in the bytes a save writes (the marker aside),
// something other than what a save of the team table would write: a save cut
// short between the two files, or a game copied back from its backup. When
// the game cannot be read, nothing can be told: true.
bool gameholdstable();

// Writes the marker and teams 0..17: 0, or 1 when "gp.exe" cannot be opened,
// is no longer a regular file of the identified build's size or is marked
// read-only, 2 seek, 5 read or write failed. All or nothing: after a failed
// step the old bytes are written back, so the file is the old one or the new
// one whole. Always closes the file.
ExitCode writegametables();
