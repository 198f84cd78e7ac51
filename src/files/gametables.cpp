// Load and save of the team tables inside the game executable.
#include "files/gametables.h"

#include "core/teamtable.h"
#include "files/byteorder.h"
#include "files/fileio.h"

#include <cstdio>
#include <cstring>
#include <vector>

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

// One stretch of "gp.exe" that the save writes: its bytes as the file held
// them before the save and as the save writes them, in pieces of chunk bytes.
struct GameRange {
    int32_t offset;
    std::size_t size;
    std::size_t chunk;
    uint8_t before[16 * gameteamcount];
    uint8_t after[16 * gameteamcount];
};

int64_t identifiedsize() {
    switch (gameversion) {
    case GameVersion::first:
        return firstbuildsize;
    case GameVersion::second:
        return secondbuildsize;
    default:
        return -1;
    }
}

// The ranges in the order they are written: the marker first and the driver
// numbers last. The rating tables keep their bytes for numbers nobody of
// teams 0..17 sits with, so "after" starts as a copy of "before".
void fillranges(GameRange (&ranges)[6]) {
    ranges[0] = {gameoffsets.marker, sizeof markerblock, sizeof markerblock, {}, {}};
    ranges[1] = {gameoffsets.performance, 2 * gameteamcount, 2, {}, {}};
    ranges[2] = {gameoffsets.qratings, savedratingcount, savedratingcount, {}, {}};
    ranges[3] = {gameoffsets.rratings, savedratingcount, savedratingcount, {}, {}};
    ranges[4] = {gameoffsets.colours, 16 * gameteamcount, 16, {}, {}};
    ranges[5] = {gameoffsets.drivernumbers, 2 * gameteamcount, 2 * gameteamcount, {}, {}};
}

void fillnewbytes(GameRange (&ranges)[6]) {
    std::memcpy(ranges[0].after, markerblock, sizeof markerblock);
    std::memcpy(ranges[2].after, ranges[2].before, savedratingcount);
    std::memcpy(ranges[3].after, ranges[3].before, savedratingcount);
    for (int team = 0; team < gameteamcount; ++team) {
        const TeamRecord& record = teamtable[team];
        writele16(ranges[1].after + 2 * team, record.performance);
        std::memcpy(ranges[4].after + 16 * team, record.livery, 16);
        for (int seat = 0; seat < 2; ++seat) {
            int8_t number = record.drivernumber[seat];
            ranges[5].after[2 * team + seat] = static_cast<uint8_t>(number);
            if (number >= 1 && number <= savedratingcount) {
                ranges[2].after[number - 1] = static_cast<uint8_t>(record.qrating[seat]);
                ranges[3].after[number - 1] = static_cast<uint8_t>(record.rrating[seat]);
            }
        }
    }
}

// After a failed step every range gets its old bytes back, so the file is
// the one from before the save; then it is closed.
ExitCode rollback(const GameRange (&ranges)[6], ExitCode code) {
    bool restored = true;
    for (const GameRange& range : ranges)
        restored = restored && fileseek(gamefile, range.offset) &&
                   filewrite(gamefile, range.before, range.size);
    if (restored)
        filesync(gamefile);
    fileclose(gamefile);
    return code;
}

} // namespace

ExitCode identifygame() {
    int64_t size_bytes = 0;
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

ExitCode backupgame() {
    if (anyentry("gp.bak"))
        return exitok;
    // A game that the save will not write needs no backup.
    FileFacts facts;
    std::FILE* game = fileopen(gamepath.c_str(), "rb", facts);
    if (!game)
        return exitok;
    if (facts.size_bytes != identifiedsize() || !facts.ownerwritable) {
        fileclose(game);
        return exitok;
    }
    bool denied = false;
    std::FILE* backup = filecreate("gp.bak", denied);
    if (!backup) {
        fileclose(game);
        return denied ? exitok : exitgamewrite;
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(facts.size_bytes));
    bool copied = fileread(game, bytes.data(), bytes.size()) &&
                  filewrite(backup, bytes.data(), bytes.size()) && filesync(backup) &&
                  fileclose(backup);
    fileclose(backup);
    fileclose(game);
    if (copied)
        return exitok;
    fileremove("gp.bak");
    return exitgamewrite;
}

ExitCode writegametables() {
    // The file is checked on the handle that is written, never by name
    // first: a file swapped in meanwhile, or no longer the build identified
    // at start-up, would have the tables written in the wrong place.
    FileFacts facts;
    gamefile = fileopen(gamepath.c_str(), "r+b", facts);
    if (!gamefile)
        return exitgameopen;
    if (facts.size_bytes != identifiedsize() || !facts.ownerwritable) {
        fileclose(gamefile);
        return exitgameopen;
    }

    static GameRange ranges[6];
    fillranges(ranges);
    for (GameRange& range : ranges) {
        if (!fileseek(gamefile, range.offset)) {
            fileclose(gamefile);
            return exitgameseek;
        }
        if (!fileread(gamefile, range.before, range.size)) {
            fileclose(gamefile);
            return exitgamewrite;
        }
    }
    fillnewbytes(ranges);

    for (const GameRange& range : ranges) {
        if (!fileseek(gamefile, range.offset))
            return rollback(ranges, exitgameseek);
        for (std::size_t at = 0; at < range.size; at += range.chunk)
            if (!filewrite(gamefile, range.after + at, range.chunk))
                return rollback(ranges, exitgamewrite);
    }
    if (!filesync(gamefile))
        return rollback(ranges, exitgamewrite);
    // Everything is on disk; a close that fails now loses nothing.
    if (!fileclose(gamefile))
        return exitgamewrite;
    return exitok;
}
