// The save command: duplicate test, both files, tones, and what survives a failure.
#include "harness.h"

#include "core/teamtable.h"
#include "files/fileio.h"
#include "files/namefile.h"
#include "files/save.h"
#include "files/settings.h"
#include "samplegame.h"
#include "screen/headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

constexpr const char* saveandexit = "press 624 0\nrelease\nwait 2000\npress 624 192\n";
constexpr const char* hightone = "0 sound 600\n0 delay 100\n100 nosound\n";
constexpr const char* lowtone = "0 sound 100\n0 delay 500\n500 nosound\n";
constexpr const char* doubletone =
    "0 sound 150\n0 delay 100\n100 nosound\n100 delay 50\n150 sound 200\n150 delay 100\n"
    "250 nosound\n";

// Start-up's load and names, in-process, in the current directory.
void loadall() {
    resetteamtable();
    testing::internal::CaptureStdout();
    ASSERT_EQ(loadgamedata(), exitok);
    ASSERT_EQ(readnames(samplenamefilename), exitok);
    testing::internal::GetCapturedStdout();
}

std::vector<std::string> leftovers(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Save, DuplicateNumbersAcrossAllTwentyTeams) {
    const struct {
        int team_a, seat_a, team_b, seat_b;
        int8_t number;
        bool duplicate;
    } cases[] = {
        {0, 0, 0, 1, 7, true},    {0, 0, 19, 1, 12, true}, {18, 0, 19, 0, 40, true},
        {2, 1, 9, 0, -5, true},   {3, 0, 4, 0, 127, true}, {0, 0, 0, 1, 0, false},
        {5, 0, 6, 1, -128, true},
    };
    for (const auto& c : cases) {
        resetteamtable();
        for (int i = 0; i < 20; ++i) {
            teamtable[i].drivernumber[0] = static_cast<int8_t>(i + 1);
            teamtable[i].drivernumber[1] = 0;
        }
        EXPECT_EQ(duplicatenumbers(), 0);
        teamtable[c.team_a].drivernumber[c.seat_a] = c.number;
        teamtable[c.team_b].drivernumber[c.seat_b] = c.number;
        // Clear any other seat that held the number by chance.
        for (int i = 0; i < 20; ++i)
            if (i != c.team_a && i != c.team_b && teamtable[i].drivernumber[0] == c.number)
                teamtable[i].drivernumber[0] = 0;
        EXPECT_EQ(duplicatenumbers(), c.duplicate ? 1 : 0) << int(c.number);
        EXPECT_EQ(duplicatenumber(), c.duplicate ? c.number : 0) << int(c.number);
    }
}

TEST(SaveStartup, DuplicatesSoundTheDoubleToneAndWriteNothing) {
    TempDir dir;
    makesamplegame(dir);
    {
        InDirectory in(dir.path);
        loadall();
    }
    teamtable[18].drivernumber[1] = teamtable[0].drivernumber[0];
    std::vector<uint8_t> settings = tablebytes();
    writebytes(dir / "pado.dta", settings);
    std::vector<uint8_t> game = readbytes(dir / "gp.exe");

    RunResult run = runheadless(dir, saveandexit, {"names.nam"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.trace.find(doubletone), std::string::npos) << run.trace;
    EXPECT_EQ(readbytes(dir / "pado.dta"), settings);
    EXPECT_EQ(readbytes(dir / "gp.exe"), game);
}

TEST(SaveStartup, SuccessWritesTheTableAndTheMarker) {
    TempDir dir;
    makesamplegame(dir, GameVersion::second);
    std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    {
        InDirectory in(dir.path);
        loadall();
    }
    RunResult run = runheadless(dir, saveandexit, {"names.nam"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.trace.find(hightone), std::string::npos) << run.trace;
    EXPECT_EQ(readbytes(dir / "pado.dta"), tablebytes());
    // Unchanged values go back as they were; only the marker is new.
    for (int i = 0; i < 5; ++i)
        game[secondbuildoffsets.marker + i] = 0x3F;
    EXPECT_EQ(readbytes(dir / "gp.exe"), game);
    EXPECT_EQ(leftovers(dir), (std::vector<std::string>{"gp.exe", "names.nam", "pado.dta"}));
}

TEST(SaveStartup, RoundTripKeepsEveryByte) {
    TempDir dir;
    makesamplegame(dir);
    {
        InDirectory in(dir.path);
        loadall();
    }
    // Bytes nobody edits must survive: byte 13, the reserved block, records 18 and 19.
    for (TeamRecord& team : teamtable) {
        team.padding = 0xA5;
        for (size_t i = 0; i < sizeof team.reserved; ++i)
            team.reserved[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    teamtable[19].performance = 4321;
    teamtable[18].qrating[0] = -7;
    std::vector<uint8_t> settings = tablebytes();
    writebytes(dir / "pado.dta", settings);

    EXPECT_EQ(runheadless(dir, saveandexit, {"names.nam"}).status, 0);
    EXPECT_EQ(readbytes(dir / "pado.dta"), settings);
    EXPECT_EQ(runheadless(dir, saveandexit, {"names.nam"}).status, 0);
    EXPECT_EQ(readbytes(dir / "pado.dta"), settings);
}

TEST(SaveStartup, NewSettingsFileKeepsTheOldOnesPermissions) {
    TempDir dir;
    makesamplegame(dir);
    EXPECT_EQ(runheadless(dir, saveandexit, {"names.nam"}).status, 0);
    chmod((dir / "pado.dta").c_str(), 0640);
    EXPECT_EQ(runheadless(dir, saveandexit, {"names.nam"}).status, 0);
    struct stat info;
    ASSERT_EQ(stat((dir / "pado.dta").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(SaveStartup, ReadOnlySettingsFileRefusesTheSave) {
    TempDir dir;
    makesamplegame(dir);
    {
        InDirectory in(dir.path);
        loadall();
    }
    std::vector<uint8_t> settings = tablebytes();
    writebytes(dir / "pado.dta", settings);
    chmod((dir / "pado.dta").c_str(), 0444);
    std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    giveto(dir, nobody);

    RunResult run = runheadless(dir, saveandexit, {"names.nam"}, {.uid = nobody});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.trace.find(lowtone), std::string::npos) << run.trace;
    EXPECT_EQ(readbytes(dir / "pado.dta"), settings);
    EXPECT_EQ(readbytes(dir / "gp.exe"), game);
    EXPECT_EQ(leftovers(dir), (std::vector<std::string>{"gp.exe", "names.nam", "pado.dta"}));
}

TEST(SaveStartup, ReadOnlyGameStillGetsTheSettingsWritten) {
    TempDir dir;
    makesamplegame(dir);
    chmod((dir / "gp.exe").c_str(), 0444);
    std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    giveto(dir, nobody);
    RunResult run = runheadless(dir, saveandexit, {"names.nam"}, {.uid = nobody});
    EXPECT_NE(run.trace.find(lowtone), std::string::npos) << run.trace;
    EXPECT_EQ(readbytes(dir / "pado.dta").size(), 2360u);
    EXPECT_EQ(readbytes(dir / "gp.exe"), game);
}

// The save after start-up, in-process, with the trace in a file of its own.
class SaveInProcess : public testing::Test {
  protected:
    TempDir dir;
    TempDir captures;
    void SetUp() override {
        makesamplegame(dir);
        ASSERT_TRUE(headlesstrace(captures / "trace"));
    }
    std::string tones() {
        std::string all = readtext(captures / "trace");
        std::string fresh = all.substr(seen);
        seen = all.size();
        return fresh;
    }
    size_t seen = 0;
};

std::string tonesonly(const std::string& trace) {
    // The tone lines without their times, which move on with the clock.
    std::string result;
    size_t at = 0;
    while (at < trace.size()) {
        size_t end = trace.find('\n', at);
        std::string line = trace.substr(at, end - at);
        result += line.substr(line.find(' ') + 1) + "\n";
        at = end + 1;
    }
    return result;
}

const std::string high = "sound 600\ndelay 100\nnosound\n";
const std::string low = "sound 100\ndelay 500\nnosound\n";

TEST_F(SaveInProcess, GameChangedAfterStartupIsNeverWritten) {
    InDirectory in(dir.path);
    loadall();
    std::vector<uint8_t> other = buildgameimage(GameVersion::second, sampletables());
    writebytes(dir / "gp.exe", other);
    savegamedata();
    EXPECT_EQ(tonesonly(tones()), low);
    EXPECT_EQ(readbytes(dir / "gp.exe"), other);
    EXPECT_EQ(readbytes(dir / "pado.dta"), tablebytes());

    std::filesystem::remove(dir / "gp.exe");
    std::filesystem::remove(dir / "pado.dta");
    savegamedata();
    EXPECT_EQ(tonesonly(tones()), low);
    EXPECT_EQ(readbytes(dir / "pado.dta"), tablebytes());
    EXPECT_FALSE(std::filesystem::exists(dir / "gp.exe"));
}

TEST_F(SaveInProcess, EveryFailingFileOperationLeavesTheOldOrTheNewFile) {
    InDirectory in(dir.path);
    loadall();
    std::vector<uint8_t> oldsettings(2360, 0x5C);
    writebytes(dir / "pado.dta", oldsettings);
    std::vector<uint8_t> newsettings = tablebytes();

    int start = fileoperationcount();
    savegamedata();
    ASSERT_EQ(tonesonly(tones()), high);
    int operations = fileoperationcount() - start;
    ASSERT_GT(operations, 40);

    for (int n = 1; n <= operations; ++n) {
        writebytes(dir / "pado.dta", oldsettings);
        makesamplegame(dir);
        failfileoperation(n);
        savegamedata();
        failfileoperation(0);
        EXPECT_EQ(tonesonly(tones()), low) << "operation " << n;
        std::vector<uint8_t> settings = readbytes(dir / "pado.dta");
        EXPECT_TRUE(settings == oldsettings || settings == newsettings) << "operation " << n;
        EXPECT_EQ(leftovers(dir), (std::vector<std::string>{"gp.exe", "names.nam", "pado.dta"}))
            << "operation " << n;
        EXPECT_EQ(gamefile, nullptr);
    }
}

} // namespace
