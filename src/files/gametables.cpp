// Load and save of the team tables inside the game executable.
#include "files/gametables.h"

#include "core/teamtable.h"
#include "files/byteorder.h"
#include "files/fileio.h"

#include <cstdio>
#include <cstring>

GameVersion gameversion = GameVersion::unknown;
GameTableOffsets gameoffsets{};
std::string gamepath = "gp.exe";

namespace {

constexpr int8_t emptyseatrating = 34;

// A seat's rating from a table indexed by driver number. An empty seat, and a
// number the table has no entry for (only a damaged file gives one), get 34.
int8_t ratingfor(const uint8_t (&table)[gamedrivercount], int8_t number) {
    if (number < 1 || number > gamedrivercount)
        return emptyseatrating;
    return static_cast<int8_t>(table[number - 1]);
}

ExitCode failwrite(ExitCode code) {
    fileclose(gamefile);
    return code;
}

bool stillidentified() {
    std::string found;
    int32_t size_bytes = 0;
    if (!findfile("gp.exe", found, size_bytes))
        return false;
    int32_t expected = gameversion == GameVersion::first ? firstbuildsize : secondbuildsize;
    return gameversion != GameVersion::unknown && size_bytes == expected && found == gamepath;
}

// Reads a rating table's first 36 entries, puts in the seats' ratings and
// writes it back, so entries of numbers nobody sits with keep their bytes.
ExitCode writeratings(int32_t offset, int8_t (TeamRecord::*ratings)[2]) {
    uint8_t table[savedratingcount];
    if (!fileseek(gamefile, offset))
        return failwrite(exitgameseek);
    if (!fileread(gamefile, table, sizeof table))
        return failwrite(exitgamewrite);
    for (int team = 0; team < gameteamcount; ++team) {
        for (int seat = 0; seat < 2; ++seat) {
            int8_t number = teamtable[team].drivernumber[seat];
            if (number >= 1 && number <= savedratingcount)
                table[number - 1] = static_cast<uint8_t>((teamtable[team].*ratings)[seat]);
        }
    }
    if (!fileseek(gamefile, offset))
        return failwrite(exitgameseek);
    if (!filewrite(gamefile, table, sizeof table))
        return failwrite(exitgamewrite);
    return exitok;
}

} // namespace

ExitCode identifygame() {
    int32_t size_bytes = 0;
    if (!findfile("gp.exe", gamepath, size_bytes))
        return exitgameopen;
    if (size_bytes == firstbuildsize) {
        gameversion = GameVersion::first;
        gameoffsets = firstbuildoffsets;
        return exitok;
    }
    if (size_bytes == secondbuildsize) {
        gameversion = GameVersion::second;
        gameoffsets = secondbuildoffsets;
        return exitok;
    }
    std::printf("Version of GP.EXE unknown.\n");
    return exitgameopen;
}

ExitCode readgametables() {
    gamefile = fileopen(gamepath.c_str(), "rb");
    if (!gamefile)
        return exitgameopen;

    if (!fileseek(gamefile, gameoffsets.drivernumbers))
        return exitgameseek;
    for (TeamRecord& team : teamtable)
        if (!fileread(gamefile, team.drivernumber, 2))
            return exitgameread;

    if (!fileseek(gamefile, gameoffsets.performance))
        return exitgameseek;
    for (TeamRecord& team : teamtable) {
        uint8_t bytes[2];
        if (!fileread(gamefile, bytes, 2))
            return exitgameread;
        team.performance = readle16(bytes);
    }

    uint8_t ratings[gamedrivercount];
    if (!fileseek(gamefile, gameoffsets.qratings))
        return exitgameseek;
    if (!fileread(gamefile, ratings, sizeof ratings))
        return exitgameread;
    for (TeamRecord& team : teamtable)
        for (int seat = 0; seat < 2; ++seat)
            team.qrating[seat] = ratingfor(ratings, team.drivernumber[seat]);

    if (!fileseek(gamefile, gameoffsets.rratings))
        return exitgameseek;
    if (!fileread(gamefile, ratings, sizeof ratings))
        return exitgameread;
    for (TeamRecord& team : teamtable)
        for (int seat = 0; seat < 2; ++seat)
            team.rrating[seat] = ratingfor(ratings, team.drivernumber[seat]);

    if (!fileseek(gamefile, gameoffsets.colours))
        return exitgameseek;
    for (TeamRecord& team : teamtable)
        if (!fileread(gamefile, team.livery, sizeof team.livery))
            return exitgameread;

    fileclose(gamefile);
    return exitok;
}

ExitCode writegametables() {
    // Never write into a file that is no longer the build identified at
    // start-up: the offsets would land in the wrong place.
    if (!stillidentified())
        return exitgameopen;
    gamefile = fileopen(gamepath.c_str(), "r+b");
    if (!gamefile)
        return exitgameopen;

    if (!fileseek(gamefile, gameoffsets.marker))
        return failwrite(exitgameseek);
    if (!filewrite(gamefile, markerblock, sizeof markerblock))
        return failwrite(exitgamewrite);

    if (!fileseek(gamefile, gameoffsets.performance))
        return failwrite(exitgameseek);
    for (int team = 0; team < gameteamcount; ++team) {
        uint8_t bytes[2];
        writele16(bytes, teamtable[team].performance);
        if (!filewrite(gamefile, bytes, 2))
            return failwrite(exitgamewrite);
    }

    if (ExitCode result = writeratings(gameoffsets.qratings, &TeamRecord::qrating))
        return result;
    if (ExitCode result = writeratings(gameoffsets.rratings, &TeamRecord::rrating))
        return result;

    if (!fileseek(gamefile, gameoffsets.colours))
        return failwrite(exitgameseek);
    for (int team = 0; team < gameteamcount; ++team)
        if (!filewrite(gamefile, teamtable[team].livery, sizeof teamtable[team].livery))
            return failwrite(exitgamewrite);

    uint8_t numbers[2 * gameteamcount];
    for (int team = 0; team < gameteamcount; ++team) {
        numbers[2 * team] = static_cast<uint8_t>(teamtable[team].drivernumber[0]);
        numbers[2 * team + 1] = static_cast<uint8_t>(teamtable[team].drivernumber[1]);
    }
    if (!fileseek(gamefile, gameoffsets.drivernumbers))
        return failwrite(exitgameseek);
    if (!filewrite(gamefile, numbers, sizeof numbers))
        return failwrite(exitgamewrite);

    if (!filesync(gamefile))
        return failwrite(exitgamewrite);
    if (!fileclose(gamefile))
        return exitgamewrite;
    return exitok;
}
