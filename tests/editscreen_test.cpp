// The screen after short editing sequences in pado-headless, each compared
// with a reviewed reference picture in tests/reference/, and checked for a
// few facts that follow from the layout alone: which row, panel box and
// palette cell are marked, what the clipboard swatch shows.
#include "harness.h"

#include "headless/pngimage.h"
#include "sample/samplegame.h"

#include <gtest/gtest.h>

namespace {

using namespace testcolour;

// A pixel that must have a colour afterwards, and why.
struct Fact {
    const char* what;
    int x, y;
    int colour;
};

// The sample game's colour of a slot of a team.
int samplecolour(int team, int slot) {
    return sampletables().colours[16 * team + slot];
}

// The top-left corner of the ring around a palette cell, white when framed.
Fact frame(const char* what, int colour, bool framed) {
    return {what, 179 + 8 * (colour % 16), 3 + 6 * (colour / 16), framed ? white : background};
}
// The bottom-right pixel of a team row's performance box, clear of its digits.
Fact row(int team, bool selected) {
    return {selected ? "selected row" : "unselected row", 124, 9 * team + 8,
            selected ? facegrey : rowgrey};
}
// The top-left pixel of a driver-panel box, left of its text.
Fact panelbox(const char* what, int x, int y, bool chosen) {
    return {what, x, y, chosen ? facegrey : panelblue};
}
// The middle column of a stripe of the clipboard swatch.
Fact stripe(int slot, int colour) {
    return {"swatch stripe", 129 + 3 * slot, 140, colour};
}

std::string click(int x, int y) {
    return "press " + std::to_string(x) + " " + std::to_string(y) + "\nrelease\nwait 400\n";
}

// Mouse units of the presses used below.
const std::string teamrow2 = click(100, 22), teamrow3 = click(100, 31), teamrow5 = click(100, 49),
                  teamrow7 = click(100, 67);
const std::string performancedown = click(270, 50), performanceup = click(330, 50);
const std::string slotback = click(400, 156), slotforward = click(560, 156);
const std::string copy = click(300, 108), paste = click(300, 126), undo = click(300, 156);
const std::string fielddown = click(535, 188), fieldup = click(575, 188);
const std::string rseat2 = click(495, 192), numberseat1 = click(20, 184);

struct Sequence {
    std::string name;
    std::string script;
    std::vector<Fact> facts;
};

void PrintTo(const Sequence& s, std::ostream* out) {
    *out << s.name;
}

std::vector<Sequence> sequences() {
    return {
        {"select-team",
         teamrow5,
         {row(5, true), row(0, false), frame("team 5's slot 11", samplecolour(5, 11), true),
          frame("team 0's slot 11", samplecolour(0, 11), false),
          panelbox("Q seat 1", 220, 181, true)}},
        {"step-values",
         teamrow3 + performanceup + performanceup + performancedown + fielddown,
         {row(3, true), row(0, false), panelbox("Q seat 1", 220, 181, true)}},
        {"change-mode",
         rseat2 + fieldup + numberseat1 + fielddown,
         {panelbox("number seat 1", 3, 181, true), panelbox("R seat 2", 240, 190, false),
          panelbox("Q seat 1", 220, 181, false), row(0, true)}},
        // Column 1 row 1 into slot 11; then slot 5, column 8 row 9.
        {"pick-colours",
         click(380, 10) + slotforward + click(500, 60),
         {frame("colour 152", 152, true), frame("colour 17", 17, false)}},
        // Polygons 2, 3, 4, then back to 3, whose slot 7 also fills polygon 13.
        {"step-slots",
         slotforward + slotforward + slotforward + slotback,
         {frame("team 0's slot 7", samplecolour(0, 7), true),
          frame("team 0's slot 11", samplecolour(0, 11), false)}},
        {"copy-paste",
         teamrow2 + copy + teamrow7 + paste,
         {row(7, true), row(2, false), frame("team 2's slot 11", samplecolour(2, 11), true),
          stripe(0, samplecolour(2, 0)), stripe(15, samplecolour(2, 15))}},
        // A colour picked after the paste (column 3 row 4), then Undo: team
        // 7's own livery is back, the swatch keeps team 2's.
        {"copy-paste-undo",
         teamrow2 + copy + teamrow7 + paste + click(420, 30) + undo,
         {row(7, true), frame("team 7's slot 11", samplecolour(7, 11), true),
          frame("colour 67", 67, false), stripe(0, samplecolour(2, 0)),
          stripe(15, samplecolour(2, 15))}},
    };
}

class EditedScreen : public testing::TestWithParam<Sequence> {};

TEST_P(EditedScreen, MatchesTheReviewedReference) {
    const Sequence& s = GetParam();
    TempDir game, captures;
    makesamplegame(game);
    RunResult run = runheadless(game, s.script, {"names.nam"}, {.screen = captures / "screen.png"});
    ASSERT_EQ(run.status, 99) << run.err;
    IndexedImage image;
    ASSERT_TRUE(readindexedpng(captures / "screen.png", image));
    for (const Fact& f : s.facts)
        EXPECT_EQ(image.pixels[f.y * 320 + f.x], f.colour)
            << s.name << ": " << f.what << " at (" << f.x << ", " << f.y << ")";
    EXPECT_TRUE(matchesreference(s.name, captures / "screen.png"));
}

INSTANTIATE_TEST_SUITE_P(Sequences, EditedScreen, testing::ValuesIn(sequences()),
                         [](const testing::TestParamInfo<Sequence>& info) {
                             std::string name = info.param.name;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
