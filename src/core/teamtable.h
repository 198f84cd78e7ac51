// The one team table and the one editor state of the editor, both in static
// storage for the whole run. Every other unit reads and writes them directly.
#pragma once

#include <cstddef>
#include <cstdint>

// One team and its two seats. The layout is fixed: it is also, byte for byte,
// the record of the settings file, so it must never change.
struct TeamRecord {
    char teamname[13];
    // Never written by the editor itself; carried through the settings file.
    uint8_t padding;
    int16_t performance;
    uint8_t livery[16];
    char drivername[2][24];
    int8_t drivernumber[2];
    int8_t qrating[2];
    int8_t rrating[2];
    // Carried unchanged through the settings file; never read on its own.
    uint8_t reserved[32];
};

static_assert(sizeof(TeamRecord) == 118);
static_assert(offsetof(TeamRecord, teamname) == 0);
static_assert(offsetof(TeamRecord, padding) == 13);
static_assert(offsetof(TeamRecord, performance) == 14);
static_assert(offsetof(TeamRecord, livery) == 16);
static_assert(offsetof(TeamRecord, drivername) == 32);
static_assert(offsetof(TeamRecord, drivername) + 24 == 56);
static_assert(offsetof(TeamRecord, drivernumber) == 80);
static_assert(offsetof(TeamRecord, qrating) == 82);
static_assert(offsetof(TeamRecord, rrating) == 84);
static_assert(offsetof(TeamRecord, reserved) == 86);

constexpr int teamcount = 20;
// Teams 0..17 live in the game executable too; 18 and 19 only in the settings file.
constexpr int gameteamcount = 18;

using TeamTable = TeamRecord[teamcount];
static_assert(sizeof(TeamTable) == 2360);

// Which seat value the small "-"/"+" pair of the driver panel steps.
using EditMode = int16_t;
constexpr EditMode editqseat1 = 1;
constexpr EditMode editqseat2 = 2;
constexpr EditMode editrseat1 = 3;
constexpr EditMode editrseat2 = 4;
constexpr EditMode editnumberseat1 = 5;
constexpr EditMode editnumberseat2 = 6;

struct EditorState {
    int16_t selectedteam = 0;
    int16_t selectedpolygon = 0;
    // Polygon whose slot colour carries the frame in the palette grid; only
    // stepslot lets it differ from selectedpolygon, and only while it runs.
    int16_t framedpolygon = 0;
    EditMode editmode = editqseat1;
    int16_t undoavailable = 0;
    uint8_t clipboard[16] = {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32};
    uint8_t undobuffer[16] = {};
};

// Written into the game executable at every save.
constexpr uint8_t markerblock[5] = {0x3F, 0x3F, 0x3F, 0x3F, 0x3F};

extern TeamTable teamtable;
extern EditorState editorstate;

// Puts the table and the state back to their program-start values. The
// program itself never needs it; in-process tests call it between cases.
void resetteamtable();
