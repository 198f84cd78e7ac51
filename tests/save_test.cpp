// The save command: duplicate test, both files, tones, and what survives a failure.
#include "harness.h"

#include "core/teamtable.h"
#include "core/windowtitle.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "files/namefile.h"
#include "files/save.h"
#include "files/settings.h"
#include "headless/headless.h"
#include "sample/samplegame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr const char* saveandexit = "press 624 0\nrelease\nwait 2000\npress 624 192\n";
constexpr const char* hightone = "0 sound 600\n0 delay 100\n100 nosound\n";
constexpr const char* lowtone = "0 sound 100\n0 delay 500\n500 nosound\n";
constexpr const char* doubletone =
    "0 sound 150\n0 delay 100\n100 nosound\n100 delay 50\n150 sound 200\n150 delay 100\n"
    "250 nosound\n";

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
        ASSERT_TRUE(loadgameandnames());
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
        ASSERT_TRUE(loadgameandnames());
    }
    RunResult run = runheadless(dir, saveandexit, {"names.nam"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.trace.find(hightone), std::string::npos) << run.trace;
    EXPECT_EQ(readbytes(dir / "pado.dta"), tablebytes());
    // Unchanged values go back as they were; only the marker is new.
    for (int i = 0; i < 5; ++i)
        game[secondbuildoffsets.marker + i] = 0x3F;
    EXPECT_EQ(readbytes(dir / "gp.exe"), game);
    EXPECT_EQ(leftovers(dir),
              (std::vector<std::string>{"gp.bak", "gp.exe", "names.nam", "pado.dta"}));
}

TEST(SaveStartup, RoundTripKeepsEveryByte) {
    TempDir dir;
    makesamplegame(dir);
    {
        InDirectory in(dir.path);
        ASSERT_TRUE(loadgameandnames());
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
    // Made new, pado.dta and gp.bak are read and write as the file mask
    // allows, never executable.
    mode_t mask = umask(0);
    umask(mask);
    for (const char* name : {"pado.dta", "gp.bak"}) {
        struct stat made;
        ASSERT_EQ(stat((dir / name).c_str(), &made), 0) << name;
        EXPECT_EQ(made.st_mode & 0777, 0666u & ~mask) << name;
    }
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
        ASSERT_TRUE(loadgameandnames());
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

// The two files are saved together or not at all.
TEST(SaveStartup, ReadOnlyGameGetsNeitherFileWritten) {
    TempDir dir;
    makesamplegame(dir);
    chmod((dir / "gp.exe").c_str(), 0444);
    std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    giveto(dir, nobody);
    RunResult run = runheadless(dir, saveandexit, {"names.nam"}, {.uid = nobody});
    EXPECT_NE(run.trace.find(lowtone), std::string::npos) << run.trace;
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
    EXPECT_EQ(readbytes(dir / "gp.exe"), game);
    EXPECT_EQ(leftovers(dir), (std::vector<std::string>{"gp.exe", "names.nam"}));
}

// Players who share a game directory: the files are theirs to write, the
// directory may not be. Every save works, and leaves owner, group and mode of
// both files as they were.
TEST(SaveShared, FilesWritableInDirectoriesThatAreNotOrAreShared) {
    constexpr int shared = 100;
    struct Case {
        const char* what;
        int fileowner, filegroup;
        unsigned filemode;
        int dirgroup;
        unsigned dirmode;
    } cases[] = {
        {"own files, directory not writable", nobody, nobody, 0644, 0, 0755},
        {"group files, directory not writable", 0, shared, 0664, 0, 0755},
        {"group files, group directory", 0, shared, 0664, shared, 02775},
        {"group files, sticky directory", 0, shared, 0664, 0, 01777},
    };
    for (const Case& c : cases) {
        TempDir dir;
        makesamplegame(dir);
        {
            InDirectory in(dir.path);
            ASSERT_TRUE(loadgameandnames());
        }
        std::vector<uint8_t> newsettings = tablebytes();
        std::vector<uint8_t> oldsettings = newsettings;
        // The name file replaces the team names, so the saved file differs.
        oldsettings[0] = 'Q';
        writebytes(dir / "pado.dta", oldsettings);
        std::vector<uint8_t> newgame = readbytes(dir / "gp.exe");
        for (int i = 0; i < 5; ++i)
            newgame[firstbuildoffsets.marker + i] = 0x3F;
        for (const char* name : {"pado.dta", "gp.exe"}) {
            ASSERT_EQ(chown((dir / name).c_str(), c.fileowner, c.filegroup), 0);
            ASSERT_EQ(chmod((dir / name).c_str(), c.filemode), 0);
        }
        chmod((dir / "gp.exe").c_str(), c.filemode | 0400);
        ASSERT_EQ(chown(dir.path.c_str(), 0, c.dirgroup), 0);
        ASSERT_EQ(chmod(dir.path.c_str(), c.dirmode), 0);

        RunResult run =
            runheadless(dir, saveandexit, {"names.nam"}, {.uid = nobody, .gid = c.filegroup});
        EXPECT_EQ(run.status, 0) << c.what << run.out;
        EXPECT_NE(run.trace.find(hightone), std::string::npos) << c.what << run.trace;
        EXPECT_EQ(readbytes(dir / "gp.exe"), newgame) << c.what;
        EXPECT_EQ(readbytes(dir / "pado.dta"), newsettings) << c.what;
        for (const char* name : {"pado.dta", "gp.exe"}) {
            struct stat info;
            ASSERT_EQ(stat((dir / name).c_str(), &info), 0);
            EXPECT_EQ(static_cast<int>(info.st_uid), c.fileowner) << c.what << name;
            EXPECT_EQ(static_cast<int>(info.st_gid), c.filegroup) << c.what << name;
            unsigned mode = std::string(name) == "gp.exe" ? c.filemode | 0400 : c.filemode;
            EXPECT_EQ(info.st_mode & 07777, mode) << c.what << name;
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "pado.jnl")) << c.what;
    }
}

// A settings file that may be written but not read cannot be put back after
// a failure, so it is not written: nothing is.
TEST(SaveShared, WriteOnlySettingsFileRefusesTheSave) {
    TempDir dir;
    makesamplegame(dir);
    // The editor cannot load it, so the table comes from the game.
    writebytes(dir / "pado.dta", std::vector<uint8_t>(100, 0));
    std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    giveto(dir, nobody);
    chmod((dir / "pado.dta").c_str(), 0200);
    RunResult run =
        runheadless(dir, "key\n" + std::string(saveandexit), {"names.nam"}, {.uid = nobody});
    EXPECT_NE(run.trace.find(lowtone), std::string::npos) << run.trace;
    EXPECT_NE(run.trace.find("title PADO - not saved: cannot write pado.dta"), std::string::npos)
        << run.trace;
    chmod((dir / "pado.dta").c_str(), 0600);
    EXPECT_EQ(readbytes(dir / "pado.dta"), std::vector<uint8_t>(100, 0));
    EXPECT_EQ(readbytes(dir / "gp.exe"), game);
    EXPECT_EQ(leftovers(dir), (std::vector<std::string>{"gp.exe", "names.nam", "pado.dta"}));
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
    ASSERT_TRUE(loadgameandnames());
    std::vector<uint8_t> other = buildgameimage(GameVersion::second, sampletables());
    writebytes(dir / "gp.exe", other);
    savegamedata();
    EXPECT_EQ(tonesonly(tones()), low);
    EXPECT_EQ(readbytes(dir / "gp.exe"), other);
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));

    std::filesystem::remove(dir / "gp.exe");
    savegamedata();
    EXPECT_EQ(tonesonly(tones()), low);
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
    EXPECT_FALSE(std::filesystem::exists(dir / "gp.exe"));
    EXPECT_EQ(leftovers(dir), (std::vector<std::string>{"names.nam"}));
}

// The table of the sample game with an edit in every table the save writes,
// so the new files differ from the old ones wherever they can.
void editeverytable() {
    teamtable[0].performance = static_cast<int16_t>(teamtable[0].performance + 1);
    teamtable[17].livery[3] ^= 0x55;
    teamtable[4].qrating[1] = static_cast<int8_t>(teamtable[4].qrating[1] % 34 + 1);
    teamtable[9].rrating[0] = static_cast<int8_t>(teamtable[9].rrating[0] % 34 + 1);
    std::swap(teamtable[2].drivernumber[0], teamtable[3].drivernumber[1]);
}

TEST_F(SaveInProcess, EveryFailingFileOperationLeavesBothFilesOldOrBothNew) {
    InDirectory in(dir.path);
    ASSERT_TRUE(loadgameandnames());
    editeverytable();
    const std::vector<uint8_t> oldgame = readbytes(dir / "gp.exe");
    const std::vector<uint8_t> oldsettings(2360, 0x5C);
    const std::vector<uint8_t> newsettings = tablebytes();

    // Each state a save may find the settings file in: there, there with a
    // second link to it, or not there yet.
    enum Setting { present, linked, absent };
    for (Setting setting : {present, linked, absent}) {
        auto prepare = [&] {
            for (const char* name : {"pado.dta", "other.dta", "gp.bak"})
                std::filesystem::remove(dir / name);
            writebytes(dir / "gp.exe", oldgame);
            if (setting != absent)
                writebytes(dir / "pado.dta", oldsettings);
            if (setting == linked)
                std::filesystem::create_hard_link(dir / "pado.dta", dir / "other.dta");
        };
        prepare();
        int start = fileoperationcount();
        savegamedata();
        ASSERT_EQ(tonesonly(tones()), high) << setting;
        ASSERT_EQ(readbytes(dir / "pado.dta"), newsettings) << setting;
        const std::vector<uint8_t> newgame = readbytes(dir / "gp.exe");
        ASSERT_NE(newgame, oldgame);
        const int operations = fileoperationcount() - start;

        for (int n = 1; n <= operations; ++n) {
            prepare();
            int files = openfiles();
            failfileoperation(n);
            savegamedata();
            failfileoperation(0);
            std::string where =
                "setting " + std::to_string(setting) + ", operation " + std::to_string(n);
            bool settingsnew = readbytes(dir / "pado.dta") == newsettings;
            bool settingsold = setting == absent ? !std::filesystem::exists(dir / "pado.dta")
                                                 : readbytes(dir / "pado.dta") == oldsettings;
            std::vector<uint8_t> game = readbytes(dir / "gp.exe");
            EXPECT_TRUE((settingsnew && game == newgame) || (settingsold && game == oldgame))
                << where;
            if (tonesonly(tones()) == high) {
                EXPECT_TRUE(settingsnew && game == newgame) << where;
            } else {
                EXPECT_TRUE(settingsold && game == oldgame) << where;
            }
            if (setting == linked) {
                EXPECT_EQ(readbytes(dir / "other.dta"), readbytes(dir / "pado.dta")) << where;
            }
            // A backup, when there is one, is the game before the save, whole.
            if (std::filesystem::exists(dir / "gp.bak")) {
                EXPECT_EQ(readbytes(dir / "gp.bak"), oldgame) << where;
            }
            EXPECT_FALSE(std::filesystem::exists(dir / "pado.jnl")) << where;
            EXPECT_FALSE(std::filesystem::exists(dir / "gp.bak.tmp")) << where;
            EXPECT_EQ(gamefile, nullptr) << where;
            EXPECT_FALSE(savelockheld()) << where;
            EXPECT_EQ(openfiles(), files) << where;
        }
    }
}

// The operation at which another program marks the game read-only.
int readonlyat = 0;
void makegamereadonly(int number) {
    if (number == readonlyat)
        chmod("gp.exe", 0444);
}

// Another program may mark the game read-only while a save runs: before the
// save's own open the save is refused, after it the save goes on through the
// handle it holds. Either way both files are whole and no file stays open.
TEST_F(SaveInProcess, AGameMadeReadOnlyDuringTheSaveLeavesBothFilesWholeAndNoFileOpen) {
    InDirectory in(dir.path);
    ASSERT_TRUE(loadgameandnames());
    editeverytable();
    const std::vector<uint8_t> oldgame = readbytes(dir / "gp.exe");
    auto prepare = [&] {
        for (const char* name : {"pado.dta", "gp.bak"})
            std::filesystem::remove(dir / name);
        chmod((dir / "gp.exe").c_str(), 0644);
        writebytes(dir / "gp.exe", oldgame);
    };
    prepare();
    int start = fileoperationcount();
    savegamedata();
    ASSERT_EQ(tonesonly(tones()), high);
    const std::vector<uint8_t> newgame = readbytes(dir / "gp.exe");
    const int operations = fileoperationcount() - start;
    int refused = 0;
    for (int n = 1; n <= operations; ++n) {
        prepare();
        int files = openfiles();
        readonlyat = fileoperationcount() + n;
        setfileoperationhook(makegamereadonly);
        savegamedata();
        setfileoperationhook(nullptr);
        std::string where = "read-only from operation " + std::to_string(n);
        std::vector<uint8_t> game = readbytes(dir / "gp.exe");
        if (tonesonly(tones()) == high) {
            EXPECT_EQ(game, newgame) << where;
            EXPECT_EQ(readbytes(dir / "pado.dta"), tablebytes()) << where;
        } else {
            ++refused;
            EXPECT_EQ(game, oldgame) << where;
            EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta")) << where;
        }
        if (std::filesystem::exists(dir / "gp.bak")) {
            EXPECT_EQ(readbytes(dir / "gp.bak"), oldgame) << where;
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "pado.jnl")) << where;
        EXPECT_FALSE(std::filesystem::exists(dir / "gp.bak.tmp")) << where;
        EXPECT_EQ(openfiles(), files) << where;
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, operations);
    chmod((dir / "gp.exe").c_str(), 0644);
}

// Whether the journal was there when the operation watched for came.
int watchedoperation = 0;
bool journalatwatched = false;
void journalatoperation(int number) {
    if (number == watchedoperation)
        journalatwatched = std::filesystem::exists("pado.jnl");
}

// From the journal's writing to its removal, a save has written or is
// writing both files: a failure of any step there (a write, a flush, a
// close, the removal itself) is told, and the old bytes are back, never
// taken for a save that held.
TEST_F(SaveInProcess, AFailureWhileTheJournalIsThereIsToldAndPutBack) {
    InDirectory in(dir.path);
    ASSERT_TRUE(loadgameandnames());
    editeverytable();
    const std::vector<uint8_t> oldgame = readbytes(dir / "gp.exe");
    const std::vector<uint8_t> oldsettings(2360, 0x5C);
    // A later save, and a first one, which makes pado.dta.
    for (bool first : {false, true}) {
        auto prepare = [&] {
            writebytes(dir / "gp.exe", oldgame);
            std::filesystem::remove(dir / "pado.dta");
            if (!first)
                writebytes(dir / "pado.dta", oldsettings);
        };
        prepare();
        int start = fileoperationcount();
        savegamedata();
        const int operations = fileoperationcount() - start;
        tones();
        int watched = 0;
        for (int n = 1; n <= operations; ++n) {
            prepare();
            watchedoperation = fileoperationcount() + n;
            journalatwatched = false;
            setfileoperationhook(journalatoperation);
            failfileoperation(n);
            SaveOutcome outcome = savegamedata();
            failfileoperation(0);
            setfileoperationhook(nullptr);
            std::string sounded = tonesonly(tones());
            if (!journalatwatched)
                continue;
            ++watched;
            std::string where = (first ? "first save, " : "") + std::string("failing operation ") +
                                std::to_string(n);
            EXPECT_EQ(sounded, low) << where;
            EXPECT_FALSE(outcome.failedfile.empty()) << where;
            EXPECT_EQ(readbytes(dir / "gp.exe"), oldgame) << where;
            if (first) {
                EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta")) << where;
            } else {
                EXPECT_EQ(readbytes(dir / "pado.dta"), oldsettings) << where;
            }
        }
        // The settings file's and the game's writes, flushes and closes, and
        // the journal's removal.
        EXPECT_GT(watched, 8);
    }
}

// The title of a save that a failing file operation stopped tells what
// happened, and no more. With gp.bak there, no failure passes for a backup
// that could not be made; with no journal there, none for a journal in the
// way: a directory that could not be read is told as that. A failure that
// persists through the put-back says the next start puts both files back,
// and says so only when the journal is left for it.
TEST_F(SaveInProcess, EveryFailedOperationIsToldAsWhatHappened) {
    InDirectory in(dir.path);
    ASSERT_TRUE(loadgameandnames());
    editeverytable();
    const std::vector<uint8_t> oldgame = readbytes(dir / "gp.exe");
    const std::vector<uint8_t> oldsettings(2360, 0x5C);
    auto prepare = [&] {
        for (const char* name : {"pado.jnl", "gp.bak.tmp"})
            std::filesystem::remove(dir / name);
        writebytes(dir / "gp.exe", oldgame);
        writebytes(dir / "gp.bak", oldgame);
        writebytes(dir / "pado.dta", oldsettings);
    };
    prepare();
    int start = fileoperationcount();
    ASSERT_EQ(savefiles().result, SaveResult::saved);
    const int operations = fileoperationcount() - start;
    const std::string pending = "; the next start puts both files back";
    int unreadable = 0;
    int putbackpending = 0;
    for (bool persists : {false, true}) {
        for (int n = 1; n <= operations; ++n) {
            prepare();
            if (persists)
                failfileoperationsfrom(n);
            else
                failfileoperation(n);
            SaveOutcome outcome = savefiles();
            failfileoperation(0);
            const std::string title = savetitle(outcome, {12, 0, 0});
            const std::string where =
                title + (persists ? ", failing from operation " : ", failing operation ") +
                std::to_string(n);
            EXPECT_EQ(title.find("no backup"), std::string::npos) << where;
            EXPECT_EQ(title.find("in the way"), std::string::npos) << where;
            bool left = std::filesystem::exists(dir / "pado.jnl");
            bool whole =
                readbytes(dir / "gp.exe") == oldgame && readbytes(dir / "pado.dta") == oldsettings;
            if (title.ends_with(pending)) {
                ++putbackpending;
                EXPECT_TRUE(left) << where;
            } else if (outcome.result != SaveResult::saved) {
                EXPECT_TRUE(whole) << where;
            }
            if (title == "PADO - not saved: cannot read the game's directory")
                ++unreadable;
        }
    }
    EXPECT_GT(unreadable, 1);
    EXPECT_GT(putbackpending, 0);
    std::filesystem::remove(dir / "pado.jnl");
}

// What the journal's removal did at the last operation before the hook saw
// it gone, and how many directory flushes had been asked for by then.
bool journalseen = false;
bool journalgone = false;
int syncsatremoval = 0;
void journalwatch(int) {
    bool exists = std::filesystem::exists("pado.jnl");
    journalseen = journalseen || exists;
    if (journalseen && !exists && !journalgone) {
        journalgone = true;
        syncsatremoval = directorysynccount();
    }
}

// The save's outcome, told or not, holds only once the journal's removal is
// on the disk: after a power cut a journal still named there would roll the
// files back. So every removal of the journal, in a save that succeeds and in
// one put back after a failure, is followed by a flush of the directory.
TEST_F(SaveInProcess, TheJournalsRemovalIsFlushedInEverySaveThatRemovesIt) {
    InDirectory in(dir.path);
    ASSERT_TRUE(loadgameandnames());
    editeverytable();
    const std::vector<uint8_t> oldgame = readbytes(dir / "gp.exe");
    int start = fileoperationcount();
    savegamedata();
    const int operations = fileoperationcount() - start;
    int removals = 0;
    for (int n = 0; n <= operations; ++n) {
        writebytes(dir / "gp.exe", oldgame);
        writebytes(dir / "pado.dta", std::vector<uint8_t>(2360, 0x5C));
        journalseen = journalgone = false;
        setfileoperationhook(journalwatch);
        failfileoperation(n);
        SaveOutcome outcome = savegamedata();
        failfileoperation(0);
        setfileoperationhook(nullptr);
        // A journal that was never written whole is taken back before
        // either file is touched; a power cut leaves nothing to undo then.
        if (!journalseen || std::filesystem::exists(dir / "pado.jnl") ||
            outcome.failedfile == journalname)
            continue;
        ++removals;
        if (!journalgone)
            syncsatremoval = directorysynccount();
        EXPECT_GT(directorysynccount(), syncsatremoval)
            << "failing operation " << n << ", outcome " << static_cast<int>(outcome.result);
    }
    // The save that succeeds and the failures put back: both ways are walked.
    EXPECT_GT(removals, 2);
}

TEST_F(SaveInProcess, FirstSaveBacksUpTheGameAndLaterOnesLeaveTheBackup) {
    InDirectory in(dir.path);
    ASSERT_TRUE(loadgameandnames());
    const std::vector<uint8_t> original = readbytes(dir / "gp.exe");
    editeverytable();
    savegamedata();
    EXPECT_EQ(tonesonly(tones()), high);
    EXPECT_EQ(readbytes(dir / "gp.bak"), original);
    teamtable[1].performance = static_cast<int16_t>(teamtable[1].performance + 1);
    savegamedata();
    EXPECT_EQ(tonesonly(tones()), high);
    EXPECT_EQ(readbytes(dir / "gp.bak"), original);
    EXPECT_NE(readbytes(dir / "gp.exe"), original);

    // A backup under any case of letters counts, and is never touched.
    std::filesystem::remove(dir / "gp.bak");
    writetext(dir / "GP.BAK", "an older backup");
    savegamedata();
    EXPECT_EQ(tonesonly(tones()), high);
    EXPECT_EQ(readtext(dir / "GP.BAK"), "an older backup");
    EXPECT_EQ(leftovers(dir),
              (std::vector<std::string>{"GP.BAK", "gp.exe", "names.nam", "pado.dta"}));
}

TEST_F(SaveInProcess, BackupCutShortIsRemovedAndNeverCarriesTheName) {
    InDirectory in(dir.path);
    ASSERT_TRUE(loadgameandnames());
    const std::vector<uint8_t> original = readbytes(dir / "gp.exe");
    // As a save cut off while it copied the game leaves it.
    writebytes(dir / "gp.bak.tmp", std::vector<uint8_t>(1000, 0x77));
    savegamedata();
    EXPECT_EQ(tonesonly(tones()), high);
    EXPECT_EQ(readbytes(dir / "gp.bak"), original);
    EXPECT_EQ(leftovers(dir),
              (std::vector<std::string>{"gp.bak", "gp.exe", "names.nam", "pado.dta"}));
}

// What root may do but the save must not: replace something that is not a
// regular file, or write a file marked read-only.
TEST_F(SaveInProcess, WhatIsNotARegularWritableFileIsLeftExactlyAsItWas) {
    InDirectory in(dir.path);
    ASSERT_TRUE(loadgameandnames());
    editeverytable();
    const std::vector<uint8_t> oldgame = readbytes(dir / "gp.exe");
    const std::string settings = dir / "pado.dta";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<bool()> unchanged;
    };
    auto statof = [](const std::string& path, struct stat& info) {
        return lstat(path.c_str(), &info) == 0;
    };
    const Case cases[] = {
        {"device", [&] { ASSERT_EQ(mknod(settings.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
         [&] {
             struct stat info;
             return statof(settings, info) && S_ISCHR(info.st_mode) &&
                    info.st_rdev == makedev(1, 3);
         }},
        {"fifo", [&] { ASSERT_EQ(mkfifo(settings.c_str(), 0666), 0); },
         [&] {
             struct stat info;
             return statof(settings, info) && S_ISFIFO(info.st_mode);
         }},
        {"directory", [&] { std::filesystem::create_directory(settings); },
         [&] { return std::filesystem::is_directory(settings); }},
        {"link to itself", [&] { ASSERT_EQ(symlink("pado.dta", settings.c_str()), 0); },
         [&] { return std::filesystem::read_symlink(settings) == "pado.dta"; }},
        {"read-only settings",
         [&] {
             writebytes(settings, std::vector<uint8_t>(2360, 0x5C));
             chmod(settings.c_str(), 0444);
         },
         [&] { return readbytes(settings) == std::vector<uint8_t>(2360, 0x5C); }},
        {"read-only game", [&] { chmod((dir / "gp.exe").c_str(), 0444); },
         [&] { return !std::filesystem::exists(settings); }},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(settings);
        std::filesystem::remove(dir / "gp.bak");
        writebytes(dir / "gp.exe", oldgame);
        chmod((dir / "gp.exe").c_str(), 0644);
        c.make();
        savegamedata();
        EXPECT_EQ(tonesonly(tones()), low) << c.what;
        EXPECT_TRUE(c.unchanged()) << c.what;
        EXPECT_EQ(readbytes(dir / "gp.exe"), oldgame) << c.what;
        // A save that will not reach the game makes no backup of it.
        EXPECT_FALSE(std::filesystem::exists(dir / "gp.bak")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "pado.jnl")) << c.what;
    }
}

TEST_F(SaveInProcess, LinksLeadToTheFileThatIsWritten) {
    InDirectory in(dir.path);
    ASSERT_TRUE(loadgameandnames());
    editeverytable();
    // A hard link shares the new table; a symbolic link stays a link to it.
    writebytes(dir / "pado.dta", std::vector<uint8_t>(2360, 0x5C));
    std::filesystem::create_hard_link(dir / "pado.dta", dir / "hard.dta");
    savegamedata();
    EXPECT_EQ(tonesonly(tones()), high);
    EXPECT_EQ(readbytes(dir / "hard.dta"), tablebytes());
    EXPECT_EQ(readbytes(dir / "pado.dta"), tablebytes());

    std::filesystem::remove(dir / "pado.dta");
    std::filesystem::create_directory(dir / "keep");
    writebytes(dir / "keep/real.dta", std::vector<uint8_t>(2360, 0x5C));
    std::filesystem::create_symlink("keep/real.dta", dir / "pado.dta");
    savegamedata();
    EXPECT_EQ(tonesonly(tones()), high);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "pado.dta"));
    EXPECT_EQ(readbytes(dir / "keep/real.dta"), tablebytes());
    EXPECT_EQ(leftovers(dir), (std::vector<std::string>{"gp.bak", "gp.exe", "hard.dta", "keep",
                                                        "names.nam", "pado.dta"}));
}

TEST_F(SaveInProcess, SizesAreComparedWhole) {
    InDirectory in(dir.path);
    ASSERT_TRUE(loadgameandnames());
    // A game that grew by exactly 4 GiB (sparse, so it costs no disk) is no
    // longer the build it was.
    const off_t fourgib = off_t{1} << 32;
    ASSERT_EQ(truncate((dir / "gp.exe").c_str(), fourgib + firstbuildsize), 0);
    savegamedata();
    EXPECT_EQ(tonesonly(tones()), low);
    struct stat info;
    ASSERT_EQ(stat((dir / "gp.exe").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, fourgib + firstbuildsize);
    EXPECT_FALSE(std::filesystem::exists(dir / "gp.bak"));
}

// A copy of the files that the save must reach too (the web page's folder),
// answering as the test sets it. Refused, it puts the files here back to the
// ones it holds, as the copy's contract asks.
SaveResult copyanswer = SaveResult::saved;
bool copychanged = false;
std::vector<bool> copyoverwrites;
std::vector<uint8_t> copiedgame;
struct UseCopy {
    UseCopy() {
        SaveCopy copy;
        copy.changedthere = [](bool overwrite) {
            copyoverwrites.push_back(overwrite);
            return copychanged;
        };
        copy.copythere = [](std::string& failedfile) {
            failedfile = "GP.EXE";
            if (copyanswer == SaveResult::writefailed) {
                writebytes("gp.exe", copiedgame);
                std::filesystem::remove("pado.dta");
                std::filesystem::remove("gp.bak");
            }
            return copyanswer;
        };
        setsavecopy(copy);
    }
    ~UseCopy() {
        setsavecopy(SaveCopy());
        copyanswer = SaveResult::saved;
        copychanged = false;
        copyoverwrites.clear();
    }
};

TEST_F(SaveInProcess, ASaveIsDoneOnlyOnceItsCopyHoldsBothFiles) {
    InDirectory in(dir.path);
    ASSERT_TRUE(loadgameandnames());
    rememberfiles();
    starttitle();
    UseCopy use;
    copiedgame = readbytes(dir / "gp.exe");
    editeverytable();

    // The copy refused: told as a failed write of that file, the low tone,
    // and the table still unsaved.
    copyanswer = SaveResult::writefailed;
    SaveOutcome outcome = savegamedata();
    EXPECT_EQ(outcome.result, SaveResult::writefailed);
    EXPECT_EQ(outcome.failedfile, "GP.EXE");
    EXPECT_EQ(outcome.code, exitgamewrite);
    EXPECT_EQ(tonesonly(tones()), low);
    titleforsave(outcome);
    tones();
    EXPECT_TRUE(tablechanged());

    // Another program changed the copy: nothing is written unasked, and the
    // answer (the headless one keeps theirs) is the save's.
    copyanswer = SaveResult::saved;
    copychanged = true;
    copyoverwrites.clear();
    EXPECT_EQ(savegamedata().result, SaveResult::changedelsewhere);
    EXPECT_EQ(copyoverwrites, std::vector<bool>{false});
    EXPECT_EQ(tonesonly(tones()), low);
    copychanged = false;

    // Offered for the user to take: the high tone, unsaved until taken, and
    // then saved as the table stood at that save.
    copyanswer = SaveResult::offered;
    outcome = savegamedata();
    EXPECT_EQ(outcome.result, SaveResult::offered);
    EXPECT_EQ(tonesonly(tones()), high);
    titleforsave(outcome);
    tones();
    EXPECT_TRUE(tablechanged());
    teamtable[1].performance = static_cast<int16_t>(teamtable[1].performance + 1);
    offeredtaken();
    tones();
    EXPECT_TRUE(tablechanged()) << "an edit after the save is not in what was taken";
    teamtable[1].performance = static_cast<int16_t>(teamtable[1].performance - 1);
    EXPECT_FALSE(tablechanged());

    // Written there: saved, and the files here are taken as saved (the next
    // save finds nothing changed by another program).
    copyanswer = SaveResult::saved;
    EXPECT_EQ(savegamedata().result, SaveResult::saved);
    EXPECT_EQ(tonesonly(tones()), high);
    setsavecopy(SaveCopy());
    EXPECT_EQ(savegamedata().result, SaveResult::saved);
}

} // namespace
