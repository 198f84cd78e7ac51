// The window title through pado-headless: what each save and each edit after
// it put on the title bar, as the trace records it.
#include "harness.h"

#include "core/teamtable.h"
#include "files/namefile.h"
#include "files/settings.h"
#include "sample/samplegame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace {

// Presses in mouse units.
constexpr const char* save = "624 0";
constexpr const char* plus = "330 50";
constexpr const char* minus = "260 50";
constexpr const char* row5 = "100 49";
constexpr const char* leave = "624 192";

// Each press released and followed by a second's pause, then "X".
std::string scriptof(const std::vector<const char*>& presses) {
    std::string script;
    for (const char* press : presses)
        script += std::string("press ") + press + "\nrelease\nwait 1000\n";
    return script + "press " + leave + "\n";
}

// The sample game's table with its names, as start-up would load it.
void loadsample(const TempDir& dir) {
    InDirectory in(dir.path);
    ASSERT_TRUE(loadgameandnames());
}

enum class GameSetup { plain, duplicate, readonlysettings, readonlygame, refusingdirectory };

// Prepares dir for a case; the user id to run as.
int prepare(const TempDir& dir, GameSetup setup) {
    makesamplegame(dir);
    switch (setup) {
    case GameSetup::plain:
        return -1;
    case GameSetup::duplicate:
        loadsample(dir);
        // Only in teams the game does not hold, so the game agrees with the
        // settings file.
        teamtable[18].drivernumber[1] = 33;
        teamtable[19].drivernumber[0] = 33;
        writebytes(dir / "pado.dta", tablebytes());
        return -1;
    case GameSetup::readonlysettings:
        loadsample(dir);
        writebytes(dir / "pado.dta", tablebytes());
        chmod((dir / "pado.dta").c_str(), 0444);
        giveto(dir, nobody);
        return nobody;
    case GameSetup::readonlygame:
        chmod((dir / "gp.exe").c_str(), 0444);
        giveto(dir, nobody);
        return nobody;
    case GameSetup::refusingdirectory:
        loadsample(dir);
        writebytes(dir / "pado.dta", tablebytes());
        giveto(dir, nobody);
        EXPECT_EQ(chown(dir.path.c_str(), 0, 0), 0);
        chmod(dir.path.c_str(), 0755);
        return nobody;
    }
    return -1;
}

struct TitleCase {
    const char* name;
    GameSetup setup;
    std::vector<const char*> presses;
    std::vector<std::string> expected;
};

void runcases(const std::vector<TitleCase>& cases) {
    for (const TitleCase& c : cases) {
        TempDir dir;
        int uid = prepare(dir, c.setup);
        RunResult run = runheadless(dir, scriptof(c.presses), {"names.nam"}, {.uid = uid});
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(titles(run.trace), c.expected) << c.name << "\n" << run.trace;
    }
}

TEST(WindowTitle, SaysEachSavesOutcomeUntilTheNextEdit) {
    runcases({
        // Selecting a team is no edit: the outcome stays. An edit that
        // brings back the saved table brings back the plain title.
        {"saved",
         GameSetup::plain,
         {plus, save, row5, minus, plus},
         {"PADO *", "PADO - saved 00:00:01", "PADO *", "PADO"}},
        {"duplicate",
         GameSetup::duplicate,
         {save, row5, plus, save, minus},
         {"PADO - not saved: two seats have driver number 33", "PADO *",
          "PADO - not saved: two seats have driver number 33", "PADO"}},
    });
}

// Apart from the cases above: these run as another user, which the Windows
// build's checks under Wine cannot.
TEST(WindowTitle, NamesTheFileThatCouldNotBeWrittenUntilTheNextEdit) {
    runcases({
        // A failed save leaves the loaded table as the saved one: undoing
        // the edit brings back the plain title, and only that.
        {"read-only settings file",
         GameSetup::readonlysettings,
         {plus, save, minus},
         {"PADO *", "PADO - not saved: cannot write pado.dta", "PADO"}},
        // Neither file was written: the table loaded is still the saved one.
        {"read-only game",
         GameSetup::readonlygame,
         {plus, save, plus, minus, minus},
         {"PADO *", "PADO - not saved: cannot write gp.exe", "PADO *", "PADO"}},
        // In place and without a backup, as the directory takes no new file.
        {"directory refuses new files",
         GameSetup::refusingdirectory,
         {plus, save},
         {"PADO *", "PADO - saved 00:00:01 (no backup: cannot create gp.bak) (not crash-safe: "
                    "cannot create a journal)"}},
    });
}

// The game copied back from its backup (or a save cut off between the two
// files by an older pado): the game does not hold the table loaded, so the
// files are unsaved from the start, until a save writes both.
TEST(WindowTitle, StartsUnsavedWhenTheGameDoesNotHoldTheTableLoaded) {
    TempDir dir;
    makesamplegame(dir);
    ASSERT_EQ(runheadless(dir, scriptof({plus, save}), {"names.nam"}).status, 0);
    writebytes(dir / "gp.exe", readbytes(dir / "gp.bak"));
    RunResult run = runheadless(dir, scriptof({minus, plus, save, minus, plus}), {"names.nam"});
    EXPECT_EQ(titles(run.trace),
              (std::vector<std::string>{"PADO *", "PADO - saved 00:00:02", "PADO *", "PADO"}))
        << run.trace;
    // Now they agree.
    run = runheadless(dir, scriptof({row5}), {"names.nam"});
    EXPECT_EQ(titles(run.trace), std::vector<std::string>{}) << run.trace;
    // Only the marker differs: the game holds the table.
    std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    game[firstbuildoffsets.marker] = 0;
    writebytes(dir / "gp.exe", game);
    run = runheadless(dir, scriptof({row5}), {"names.nam"});
    EXPECT_EQ(titles(run.trace), std::vector<std::string>{}) << run.trace;
}

TEST(WindowTitle, SaysWhenASaveHadNoBackup) {
    TempDir dir;
    makesamplegame(dir);
    // Something that is no backup cut short stands in the backup's way.
    std::filesystem::create_directories(dir / "gp.bak.tmp/inside");
    RunResult run = runheadless(dir, scriptof({save}), {"names.nam"});
    EXPECT_EQ(titles(run.trace),
              std::vector<std::string>{"PADO - saved 00:00:00 (no backup: cannot create gp.bak)"})
        << run.trace;
    EXPECT_FALSE(std::filesystem::exists(dir / "gp.bak"));
}

TEST(WindowTitle, SaveTellsTheTimeOfDayAtItsEnd) {
    TempDir dir;
    makesamplegame(dir);
    // The virtual clock starts at midnight; the save's tone takes 100 ms.
    RunResult run = runheadless(dir, "wait 3725000\n" + scriptof({save}), {"names.nam"});
    EXPECT_NE(run.trace.find("\n3725100 title PADO - saved 01:02:05\n"), std::string::npos)
        << run.trace;
}

TEST(WindowTitle, HeldSaveTracesOnlyNewTitles) {
    TempDir dir;
    makesamplegame(dir);
    // Held for two and a half seconds: a save at every auto-repeat step, a
    // new title only when the second changes.
    RunResult run = runheadless(dir, "press 624 0\nwait 2500\nrelease\nwait 100\npress 624 192\n",
                                {"names.nam"});
    EXPECT_GT(count(run.trace, "sound 600"), 3);
    EXPECT_EQ(titles(run.trace),
              (std::vector<std::string>{"PADO - saved 00:00:00", "PADO - saved 00:00:01",
                                        "PADO - saved 00:00:02"}))
        << run.trace;
}

TEST(WindowTitle, StartsPlainWithoutATraceLine) {
    TempDir dir;
    makesamplegame(dir);
    RunResult run = runheadless(dir, scriptof({row5}), {"names.nam"});
    EXPECT_EQ(count(run.trace, " title "), 0) << run.trace;
}

} // namespace
