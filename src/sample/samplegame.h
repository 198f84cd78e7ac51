// Synthetic game directories for the demo and the tests: a "gp.exe" of either
// known build with plausible tables and pseudo-random bytes everywhere else
// (so a stray write shows), and a name file with invented names.
#pragma once

#include "files/gametables.h"

#include <cstdint>
#include <string>
#include <vector>

// The six tables as the game keeps them.
struct GameTablesData {
    int8_t drivernumbers[40];
    int16_t performance[20];
    uint8_t qratings[40];
    uint8_t rratings[40];
    uint8_t colours[320];
};

// The tables of the sample game; the same every time.
GameTablesData sampletables();
// A whole "gp.exe" of the build's exact size holding these tables.
std::vector<uint8_t> buildgameimage(GameVersion build, const GameTablesData& tables);
// 1220 bytes: forty driver names by number, then twenty team names.
std::vector<uint8_t> samplenamefile();

// Writes gp.exe and names.nam into dir (which must exist).
bool writesamplegame(const std::string& dir, GameVersion build, std::string& error);

constexpr const char* samplenamefilename = "names.nam";
