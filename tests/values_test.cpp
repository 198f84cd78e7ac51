// Team and driver value editing: the clamps, and edits made with the mouse
// reaching the files through a save.
#include "harness.h"

#include "core/teamtable.h"
#include "edit/values.h"
#include "files/namefile.h"
#include "files/settings.h"
#include "screen/layout.h"
#include "screen/services.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs the value edits at two levels. The fixture tests call the edit functions directly on the
// shared teamtable and editorstate, with team 4 selected before each test. They put a starting
// value into the table, apply a step and compare the field. The last test stands outside the
// fixture: it prepares a game folder, drives the program with a script of presses, then compares
// the settings file and the game's bytes with a table worked out by hand.
class Values : public testing::Test {
  protected:
    void SetUp() override {
        opengraphics();
        resetteamtable();
        editorstate.selectedteam = 4;
    }
    // Fixed to team 4 whatever editorstate says, so a test that steps values through it has to
    // keep team 4 selected.
    TeamRecord& team() { return teamtable[4]; }
};

// A value outside 100 to 999 is not pulled into the range: 1200 stepped down gives 1199, while a
// step further away leaves it alone, as 50 stepped down stays 50.
TEST_F(Values, PerformanceMovesOnlyTowardsItsRange) {
    const struct {
        int16_t from, step, to;
    } cases[] = {
        {100, -1, 100}, {100, 1, 101},   {999, 1, 999},    {999, -1, 998}, {50, -1, 50},
        {50, 1, 51},    {1200, 1, 1200}, {1200, -1, 1199}, {0, -1, 0},     {-300, 1, -299},
    };
    for (const auto& c : cases) {
        team().performance = c.from;
        adjustperformance(c.step);
        EXPECT_EQ(team().performance, c.to) << c.from << " step " << c.step;
    }
}

// Here a stray value does jump to the nearest limit, 1 to 34 for ratings and 0 to 40 for numbers:
// 50 - 1 = 49 becomes 34. The sum needs more than 8 bits, since 127 + 1 wrapped to -128 would end
// at 0, not 40.
TEST_F(Values, RatingsAndNumbersAreClampedAfterTheStep) {
    const struct {
        EditMode mode;
        int8_t from;
        int16_t step;
        int8_t to;
    } cases[] = {
        {editqseat1, 1, -1, 1},      {editqseat2, 34, 1, 34},      {editrseat1, 0, -1, 1},
        {editrseat2, 0, 1, 1},       {editqseat1, 50, -1, 34},     {editqseat1, 50, 1, 34},
        {editrseat1, -3, 1, 1},      {editrseat1, -128, -1, 1},    {editqseat2, 10, 1, 11},
        {editnumberseat1, 0, -1, 0}, {editnumberseat2, 40, 1, 40}, {editnumberseat1, 45, -1, 40},
        {editnumberseat2, -2, 1, 0}, {editnumberseat1, 5, -1, 4},  {editnumberseat2, 127, 1, 40},
    };
    for (const auto& c : cases) {
        resetteamtable();
        editorstate.selectedteam = 4;
        seteditmode(c.mode);
        // In the order of the EditMode values, which must run from 1 to 6 for mode - 1 to find the
        // field.
        int8_t* fields[] = {&team().qrating[0], &team().qrating[1],      &team().rrating[0],
                            &team().rrating[1], &team().drivernumber[0], &team().drivernumber[1]};
        *fields[c.mode - 1] = c.from;
        adjustfield(c.step);
        EXPECT_EQ(*fields[c.mode - 1], c.to) << "mode " << c.mode << " from " << int(c.from);
        // Nothing but the chosen field moves.
        for (int other = 0; other < 6; ++other) {
            if (other != c.mode - 1) {
                EXPECT_EQ(*fields[other], 0);
            }
        }
    }
}

TEST_F(Values, SelectingATeamKeepsSlotModeAndUndo) {
    drawscreen();
    seteditmode(editrseat2);
    // Set beforehand, so that a selection clearing it would show.
    editorstate.undoavailable = 1;
    int16_t polygon = editorstate.selectedpolygon;
    selectteam(7);
    EXPECT_EQ(editorstate.selectedteam, 7);
    EXPECT_EQ(editorstate.selectedpolygon, polygon);
    EXPECT_EQ(editorstate.framedpolygon, polygon);
    EXPECT_EQ(editorstate.editmode, editrseat2);
    EXPECT_EQ(editorstate.undoavailable, 1);
}

// Clicks of the mouse, then "W": the edits are in the settings file.
TEST(ValuesStartup, EditsWithTheMouseReachTheFiles) {
    TempDir dir;
    makesamplegame(dir);
    {
        InDirectory in(dir.path);
        resetteamtable();
        ASSERT_EQ(loadgamedata(), exitok);
        testing::internal::CaptureStdout();
        ASSERT_EQ(readnames("names.nam"), exitok);
        testing::internal::GetCapturedStdout();
    }
    // Each value starts one press from its limit or beyond it, so the second press on a
    // performance must change nothing.
    teamtable[2].performance = 998;
    teamtable[3].performance = 101;
    teamtable[3].qrating[0] = 50;
    teamtable[3].rrating[1] = 0;
    writebytes(dir / "pado.dta", tablebytes());

    std::string script;
    for (const char* press : {"100 22", "320 50", "320 50",   // team 2, "+" twice
                              "100 31", "270 50", "270 50",   // team 3, "-" twice
                              "530 188",                      // Q of seat 1 down
                              "490 192", "570 188",           // R of seat 2 up
                              "10 184", "530 188", "530 188", // number of seat 1 down
                              "630 3"})
        script += std::string("press ") + press + "\nrelease\nwait 400\n";
    script += "press 630 195\n";
    RunResult run = runheadless(dir, script, {"names.nam"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.trace.find("sound 600"), std::string::npos);

    // Taken before the expected edits; the run does not touch this process's table.
    int8_t number = teamtable[3].drivernumber[0];
    teamtable[2].performance = 999;
    teamtable[3].performance = 100;
    teamtable[3].qrating[0] = 34;
    teamtable[3].rrating[1] = 1;
    teamtable[3].drivernumber[0] = static_cast<int8_t>(std::max(number - 2, 0));
    EXPECT_EQ(readbytes(dir / "pado.dta"), tablebytes());
    // Performance is a low-byte-first word per team, so team 2 is at +4: 231 + 3 * 256 = 999.
    // Driver numbers take one byte per seat, two per team, which puts team 3's first seat at +6.
    std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    EXPECT_EQ(game[firstbuildoffsets.performance + 4] | game[firstbuildoffsets.performance + 5]
                                                            << 8,
              999);
    EXPECT_EQ(static_cast<int8_t>(game[firstbuildoffsets.drivernumbers + 6]),
              teamtable[3].drivernumber[0]);
}

} // namespace
