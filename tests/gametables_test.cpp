// The tables inside "gp.exe": identification, load and save, byte for byte.
#include "harness.h"

#include "core/teamtable.h"
#include "files/fileio.h"
#include "files/settings.h"
#include "sample/samplegame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// Loads the game of dir into the (reset) team table.
void loadgame(const TempDir& dir) {
    InDirectory in(dir.path);
    resetteamtable();
    ASSERT_EQ(identifygame(), exitok);
    ASSERT_EQ(readgametables(), exitok);
}

TEST(GameTables, BothBuildsLoadTheSameTable) {
    TempDir first, second;
    GameTablesData tables = sampletables();
    writebytes(first / "gp.exe", buildgameimage(GameVersion::first, tables));
    writebytes(second / "gp.exe", buildgameimage(GameVersion::second, tables));
    loadgame(first);
    EXPECT_EQ(gameversion, GameVersion::first);
    TeamTable fromfirst;
    std::memcpy(fromfirst, teamtable, sizeof teamtable);
    loadgame(second);
    EXPECT_EQ(gameversion, GameVersion::second);
    EXPECT_EQ(std::memcmp(fromfirst, teamtable, sizeof teamtable), 0);
}

TEST(GameTables, SeatsTakeTheRatingsOfTheirNumbers) {
    TempDir dir;
    GameTablesData tables = sampletables();
    tables.drivernumbers[0] = 0;  // team 0 seat 1 empty
    tables.drivernumbers[1] = 7;  // team 0 seat 2
    tables.drivernumbers[2] = 7;  // team 1 seat 1, same number
    tables.drivernumbers[3] = 41; // past the rating tables
    tables.drivernumbers[4] = -5; // stored as 251
    tables.drivernumbers[5] = 40; // last entry
    tables.qratings[6] = 12;
    tables.rratings[6] = 21;
    tables.qratings[39] = 3;
    tables.rratings[39] = 4;
    writebytes(dir / "gp.exe", buildgameimage(GameVersion::first, tables));
    loadgame(dir);

    const TeamRecord& team0 = teamtable[0];
    EXPECT_EQ(team0.qrating[0], 34);
    EXPECT_EQ(team0.rrating[0], 34);
    EXPECT_EQ(team0.qrating[1], 12);
    EXPECT_EQ(team0.rrating[1], 21);
    EXPECT_EQ(teamtable[1].qrating[0], 12);
    EXPECT_EQ(teamtable[1].rrating[0], 21);
    // Numbers with no entry behave like an empty seat.
    EXPECT_EQ(teamtable[1].qrating[1], 34);
    EXPECT_EQ(teamtable[2].rrating[0], 34);
    EXPECT_EQ(teamtable[2].qrating[1], 3);
    EXPECT_EQ(teamtable[2].rrating[1], 4);
    EXPECT_EQ(teamtable[2].drivernumber[0], -5);
    EXPECT_EQ(teamtable[19].performance, tables.performance[19]);
    EXPECT_EQ(std::memcmp(teamtable[19].livery, &tables.colours[16 * 19], 16), 0);
    // Names, byte 13 and the reserved bytes are not the game's to fill.
    EXPECT_EQ(team0.teamname[0], 0);
    EXPECT_EQ(team0.padding, 0);
}

// The offsets of every byte the save may change, for teams 0..17 with the
// numbers they carry.
std::set<size_t> writablebytes(const GameTableOffsets& at) {
    std::set<size_t> bytes;
    for (int i = 0; i < 5; ++i)
        bytes.insert(at.marker + i);
    for (int i = 0; i < 36; ++i) {
        bytes.insert(at.drivernumbers + i);
        bytes.insert(at.performance + i);
    }
    for (int i = 0; i < 18 * 16; ++i)
        bytes.insert(at.colours + i);
    for (const TeamRecord& team : teamtable)
        for (int8_t number : team.drivernumber)
            if (number >= 1 && number <= 36 && &team - teamtable < 18) {
                bytes.insert(at.qratings + number - 1);
                bytes.insert(at.rratings + number - 1);
            }
    return bytes;
}

TEST(GameTables, SaveChangesExactlyTheTableBytes) {
    for (GameVersion build : {GameVersion::first, GameVersion::second}) {
        TempDir dir;
        GameTablesData tables = sampletables();
        tables.drivernumbers[10] = 38; // a seated number past the saved ratings
        writebytes(dir / "gp.exe", buildgameimage(build, tables));
        std::vector<uint8_t> before = readbytes(dir / "gp.exe");
        loadgame(dir);

        // Change everything the save writes, to values that differ from the file.
        for (int team = 0; team < 20; ++team) {
            TeamRecord& record = teamtable[team];
            record.performance = static_cast<int16_t>(record.performance ^ 0x5A5);
            for (uint8_t& colour : record.livery)
                colour = static_cast<uint8_t>(~colour);
            for (int seat = 0; seat < 2; ++seat) {
                record.qrating[seat] = static_cast<int8_t>(record.qrating[seat] + 50);
                record.rrating[seat] = static_cast<int8_t>(record.rrating[seat] + 60);
            }
        }
        std::swap(teamtable[0].drivernumber[0], teamtable[1].drivernumber[1]);
        {
            InDirectory in(dir.path);
            ASSERT_EQ(writegametables(), exitok);
        }
        EXPECT_EQ(gamefile, nullptr);

        std::vector<uint8_t> after = readbytes(dir / "gp.exe");
        ASSERT_EQ(after.size(), before.size());
        const GameTableOffsets& at = gameoffsets;
        std::set<size_t> writable = writablebytes(at);
        for (size_t i = 0; i < after.size(); ++i) {
            if (!writable.count(i)) {
                ASSERT_EQ(after[i], before[i]) << "byte " << i << " changed";
            }
        }
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(after[at.marker + i], 0x3F);
        for (int team = 0; team < 18; ++team) {
            const TeamRecord& record = teamtable[team];
            EXPECT_EQ(std::memcmp(&after[at.colours + 16 * team], record.livery, 16), 0);
            EXPECT_EQ(static_cast<int16_t>(after[at.performance + 2 * team] |
                                           after[at.performance + 2 * team + 1] << 8),
                      record.performance);
            for (int seat = 0; seat < 2; ++seat) {
                int8_t number = record.drivernumber[seat];
                EXPECT_EQ(static_cast<int8_t>(after[at.drivernumbers + 2 * team + seat]), number);
                if (number >= 1 && number <= 36) {
                    EXPECT_EQ(static_cast<int8_t>(after[at.qratings + number - 1]),
                              record.qrating[seat]);
                    EXPECT_EQ(static_cast<int8_t>(after[at.rratings + number - 1]),
                              record.rrating[seat]);
                }
            }
        }
    }
}

TEST(GameTables, SaveRefusesAFileThatIsNoLongerTheSameBuild) {
    TempDir dir;
    makesamplegame(dir, GameVersion::first);
    loadgame(dir);
    InDirectory in(dir.path);
    std::vector<uint8_t> other = buildgameimage(GameVersion::second, sampletables());
    writebytes(dir / "gp.exe", other);
    EXPECT_EQ(writegametables(), exitgameopen);
    EXPECT_EQ(readbytes(dir / "gp.exe"), other);
    std::remove("gp.exe");
    EXPECT_EQ(writegametables(), exitgameopen);
}

TEST(GameTables, EveryFailedStepOfTheSaveIsReported) {
    TempDir dir;
    makesamplegame(dir);
    loadgame(dir);
    InDirectory in(dir.path);
    int start = fileoperationcount();
    ASSERT_EQ(writegametables(), exitok);
    int operations = fileoperationcount() - start;
    for (int n = 1; n <= operations; ++n) {
        failfileoperation(n);
        EXPECT_NE(writegametables(), exitok) << "operation " << n;
        EXPECT_EQ(gamefile, nullptr);
        failfileoperation(0);
    }
}

// Every operation of the load, failing, gives the code of its kind: a failed
// open 1, a failed seek 2, a failed read 3. Only the close at the end, after
// everything is read, may fail without changing the outcome.
TEST(GameTables, EveryFailedStepOfTheLoadGivesItsCode) {
    TempDir dir;
    makesamplegame(dir);
    loadgame(dir);
    InDirectory in(dir.path);
    // Drivers' numbers and performance team by team, both rating tables at
    // once, then the colours team by team.
    std::vector<ExitCode> expected{exitgameopen};
    for (int table = 0; table < 5; ++table) {
        expected.push_back(exitgameseek);
        expected.insert(expected.end(), table == 2 || table == 3 ? 1 : teamcount, exitgameread);
    }
    expected.push_back(exitok);
    int start = fileoperationcount();
    ASSERT_EQ(readgametables(), exitok);
    ASSERT_EQ(fileoperationcount() - start, static_cast<int>(expected.size()));
    for (int n = 1; n <= static_cast<int>(expected.size()); ++n) {
        failfileoperation(n);
        EXPECT_EQ(readgametables(), expected[n - 1]) << "operation " << n;
        failfileoperation(0);
        fileclose(gamefile);
    }
}

// A settings file of the older format takes the drivers' numbers from
// gp.exe, then its 18 records: each failed step gives its own code.
TEST(GameTables, EveryFailedStepOfAnOlderSettingsFilesLoadGivesItsCode) {
    TempDir dir;
    makesamplegame(dir);
    writebytes(dir / "pado.dta", std::vector<uint8_t>(format100size, 7));
    loadgame(dir);
    InDirectory in(dir.path);
    std::vector<ExitCode> expected{exitgameopen, exitgameseek};
    expected.insert(expected.end(), teamcount, exitgameread);
    // A failed close of gp.exe, once its numbers are read, loses nothing.
    expected.push_back(exitok);
    expected.insert(expected.end(), gameteamcount, exitsettingsread);
    expected.push_back(exitok);
    auto read = [] {
        gamefile = fileopen("pado.dta", "rb");
        int start = fileoperationcount();
        ExitCode result = readsettings(settingsformat100);
        fileclose(gamefile);
        return std::pair(result, fileoperationcount() - start);
    };
    ASSERT_EQ(read(), std::pair(exitok, static_cast<int>(expected.size())));
    for (int n = 1; n <= static_cast<int>(expected.size()); ++n) {
        gamefile = fileopen("pado.dta", "rb");
        failfileoperation(n);
        EXPECT_EQ(readsettings(settingsformat100), expected[n - 1]) << "operation " << n;
        failfileoperation(0);
        fileclose(gamefile);
    }
}

} // namespace
