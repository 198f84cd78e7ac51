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
bool gameofunknownsize = false;

namespace {

constexpr int8_t emptyseatrating = 34;

// A seat's rating from a table indexed by driver number. An empty seat, and a
// number the table has no entry for (only a damaged file gives one), get 34.
int8_t ratingfor(const uint8_t (&table)[gamedrivercount], int8_t number) {
    if (number < 1 || number > gamedrivercount)
        return emptyseatrating;
    return static_cast<int8_t>(table[number - 1]);
}

// The ranges in the order they are written, laid out for the identified
// build, and what file holds in them now: 0, or 2 seek, 3 read failed.
ExitCode readgameranges(std::FILE* file, GameRanges& ranges) {
    // Performance values go two bytes at a time and liveries sixteen, as the
    // game's own tables are laid out; the rest in one piece.
    constexpr std::size_t chunks[6] = {sizeof markerblock, 2,  savedratingcount,
                                       savedratingcount,   16, 2 * gameteamcount};
    std::array<GameSpan, 6> spans = gamespans(gameoffsets);
    for (int i = 0; i < 6; ++i)
        ranges[i] = {spans[i].offset, spans[i].size, chunks[i], {}, {}};
    for (GameRange& range : ranges) {
        if (!fileseek(file, range.offset))
            return exitgameseek;
        if (!fileread(file, range.before, range.size))
            return exitgameread;
    }
    return exitok;
}

// What a save of table writes into the ranges: the marker, and the
// performance values, colours and driver numbers of teams 0..17; in the
// rating tables only the entries of the numbers those teams' seats carry,
// the others keeping the bytes they hold. The save, the start's check of the
// game against pado.dta and pado-table's "no changes" all take it from here.
void fillgamewrites(const TeamTable& table, GameRanges& ranges) {
    std::memcpy(ranges[0].after, markerblock, sizeof markerblock);
    std::memcpy(ranges[2].after, ranges[2].before, savedratingcount);
    std::memcpy(ranges[3].after, ranges[3].before, savedratingcount);
    for (int team = 0; team < gameteamcount; ++team) {
        const TeamRecord& record = table[team];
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

} // namespace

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

ExitCode identifygame(bool quiet) {
    int64_t size_bytes = 0;
    gameofunknownsize = false;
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
    gameofunknownsize = true;
    if (!quiet)
        std::printf("%s\n", unknownversionline);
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

Backup backupgame() {
    switch (findentry("gp.bak")) {
    case Entry::found:
        return Backup::notneeded;
    case Entry::unreadable:
        return Backup::unreadable;
    case Entry::none:
        break;
    }
    FileFacts facts;
    std::FILE* game = fileopen(gamepath.c_str(), "rb", facts);
    if (!game)
        return Backup::notmade;
    // A game that the save will not write needs no backup.
    if (facts.size_bytes != identifiedsize() || !facts.ownerwritable) {
        fileclose(game);
        return Backup::notneeded;
    }
    bool denied = false;
    std::FILE* backup = filecreate(backuptempname, denied);
    if (!backup) {
        fileclose(game);
        return Backup::notmade;
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(facts.size_bytes));
    bool copied = fileread(game, bytes.data(), bytes.size()) &&
                  filewrite(backup, bytes.data(), bytes.size()) && filesync(backup) &&
                  fileclose(backup);
    fileclose(backup);
    fileclose(game);
    if (copied && filerename(backuptempname, "gp.bak"))
        return Backup::made;
    fileremove(backuptempname);
    return Backup::notmade;
}

ExitCode opengameforsave(std::FILE*& file, GameRanges& ranges) {
    // The file is checked on the handle that is written, never by name
    // first: a file swapped in meanwhile, or no longer the build identified
    // at start-up, would have the tables written in the wrong place.
    FileFacts facts;
    file = fileopen(gamepath.c_str(), "r+b", facts);
    if (!file)
        return exitgameopen;
    if (facts.size_bytes != identifiedsize() || !facts.ownerwritable) {
        fileclose(file);
        return exitgameopen;
    }
    if (ExitCode result = readgameranges(file, ranges)) {
        fileclose(file);
        return result == exitgameseek ? exitgameseek : exitgamewrite;
    }
    fillgamewrites(teamtable, ranges);
    return exitok;
}

ExitCode writegameranges(std::FILE* file, const GameRanges& ranges) {
    for (const GameRange& range : ranges) {
        if (!fileseek(file, range.offset))
            return exitgameseek;
        for (std::size_t at = 0; at < range.size; at += range.chunk)
            if (!filewrite(file, range.after + at, range.chunk))
                return exitgamewrite;
    }
    return filesync(file) ? exitok : exitgamewrite;
}

JournalEntry gamejournalentry(const GameRanges& ranges) {
    JournalEntry entry;
    entry.file = JournalFile::game;
    entry.sizebefore = entry.sizeafter = identifiedsize();
    for (const GameRange& range : ranges)
        entry.stretches.push_back({range.offset,
                                   std::vector<uint8_t>(range.before, range.before + range.size),
                                   std::vector<uint8_t>(range.after, range.after + range.size)});
    return entry;
}

GameHolds gameholds(const TeamTable& table) {
    std::FILE* game = fileopen(gamepath.c_str(), "rb");
    if (!game)
        return GameHolds::unreadable;
    static GameRanges ranges;
    bool read = readgameranges(game, ranges) == exitok;
    fileclose(game);
    if (!read)
        return GameHolds::unreadable;
    fillgamewrites(table, ranges);
    // Range 0 is the marker, which every save writes whatever it held.
    for (int i = 1; i < 6; ++i)
        if (std::memcmp(ranges[i].before, ranges[i].after, ranges[i].size) != 0)
            return GameHolds::other;
    return std::memcmp(ranges[0].before, ranges[0].after, ranges[0].size) == 0
               ? GameHolds::everything
               : GameHolds::tables;
}

bool gameholdstable() {
    return gameholds(teamtable) != GameHolds::other;
}

ExitCode writegametables() {
    static GameRanges ranges;
    if (ExitCode result = opengameforsave(gamefile, ranges))
        return result;
    ExitCode result = writegameranges(gamefile, ranges);
    // Everything is on disk; a close that fails now loses nothing.
    bool closed = fileclose(gamefile);
    if (result != exitok) {
        // After a failed step every range gets its old bytes back, so the
        // file is the one from before the save.
        Journal old;
        old.entries.push_back(gamejournalentry(ranges));
        putback(old, gamepath, std::string());
        return result;
    }
    return closed ? exitok : exitgamewrite;
}
