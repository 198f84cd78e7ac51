// Livery editing in-process: the table, the editor state and the pixels of
// the car view after each operation.
#include "harness.h"

#include "core/teamtable.h"
#include "edit/livery.h"
#include "edit/values.h"
#include "headless/headless.h"
#include "screen/carview.h"
#include "screen/layout.h"
#include "screen/services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

using namespace testcolour;

// The screen is stored row by row with one byte, a palette index, per pixel. Coordinates are not
// checked, so callers keep inside screenwidth by screenheight.
uint8_t pixel(int x, int y) {
    return screenpixels()[y * screenwidth + x];
}

// Returns a copy, so a snapshot stays as it was while later drawing changes the live pixels.
std::vector<uint8_t> snapshot() {
    return {screenpixels(), screenpixels() + screenwidth * screenheight};
}

// Pixels of a colour on the car.
int carcount(uint8_t colour) {
    int n = 0;
    // Counts within the box x 180 to 317, y 104 to 141, whatever drew the pixel. A zero is proof
    // that a colour has gone only if nothing else in the box uses it.
    for (int y = 104; y <= 141; ++y)
        for (int x = 180; x <= 317; ++x)
            n += pixel(x, y) == colour;
    return n;
}

// The trace the cursor calls are read from, and how much of it was read.
std::string tracepath;
size_t seen = 0;

// Points the backend's trace at a file in dir, read from its start: each
// test reads a trace of its own, whatever the tests before it traced.
void freshtrace(const TempDir& dir) {
    tracepath = dir / "trace";
    seen = 0;
    EXPECT_TRUE(headlesstrace(tracepath));
}

// The cursor calls traced since the last look.
std::string cursorcalls() {
    std::string trace = readtext(tracepath);
    std::istringstream fresh(trace.substr(seen));
    seen = trace.size();
    std::string calls;
    for (std::string time, call; fresh >> time >> call;)
        calls += (calls.empty() ? "" : " ") + call;
    return calls;
}

constexpr int noframe = -1;

// Every cell of the grid in its colour, and the gap in the background except
// for the ring of the one framed colour, if any.
void expectgrid(int framed) {
    // The frame lies in the gap, one pixel left of and above its cell. Colour 119 is column 7, row
    // 7: left is 179 + 56 = 235 and top is 3 + 42 = 45.
    int left = 179 + 8 * (framed % 16), top = 3 + 6 * (framed / 16);
    for (int y = 3; y <= 99; ++y) {
        for (int x = 179; x <= 307; ++x) {
            // Cells are 7 by 5 pixels on a pitch of 8 by 6. The outer left and top lines need
            // tests of their own, since (179 - 180) % 8 is -1 in C++ and not 7.
            bool gap = x < 180 || y < 4 || (x - 180) % 8 == 7 || (y - 4) % 6 == 5;
            int want = 16 * ((y - 4) / 6) + (x - 180) / 8;
            if (gap) {
                bool ring = (x == left || x == left + 8) && y >= top && y <= top + 6;
                ring = ring || ((y == top || y == top + 6) && x >= left && x <= left + 8);
                // The test for noframe is needed: -1 gives left 171 and top 3, so x = 179 would
                // otherwise count as the right side of a ring.
                want = ring && framed != noframe ? white : background;
            }
            // A fatal failure leaves only this helper; the test that called it runs on.
            ASSERT_EQ(pixel(x, y), want) << "framed " << framed << " at (" << x << ", " << y << ")";
        }
    }
}

class Livery : public testing::Test {
  protected:
    TempDir tracedir;

    void SetUp() override {
        freshtrace(tracedir);
        opengraphics();
        loadpalette();
        resetteamtable();
        resetcarview();
        // Every team's colours differ from each other's and from the
        // editor's own, so each colour on the screen tells where it came from.
        for (int t = 0; t < teamcount; ++t)
            for (int slot = 0; slot < 16; ++slot)
                teamtable[t].livery[slot] = static_cast<uint8_t>(128 + 16 * (t % 8) + slot);
        drawscreen();
        cursorcalls();
    }
    void TearDown() override {
        resetteamtable();
        resetcarview();
    }
    static uint8_t editedcolour() {
        return teamtable[editorstate.selectedteam].livery[SlotMap[editorstate.selectedpolygon]];
    }
    static void livery(int team, uint8_t (&out)[16]) {
        std::memcpy(out, teamtable[team].livery, 16);
    }
};

TEST_F(Livery, ScreenBuildSelectsPolygonOne) {
    EXPECT_EQ(editorstate.selectedpolygon, 1);
    EXPECT_EQ(editorstate.framedpolygon, 1);
    expectgrid(teamtable[0].livery[11]);
    // Drawn again, the car stays where it is.
    std::vector<uint8_t> first = snapshot();
    // The same colours are put back so that the two pictures can be compared. The car view is
    // deliberately not reset here, so a second draw that shifted the polygons would show.
    resetteamtable();
    for (int t = 0; t < teamcount; ++t)
        for (int slot = 0; slot < 16; ++slot)
            teamtable[t].livery[slot] = static_cast<uint8_t>(128 + 16 * (t % 8) + slot);
    drawscreen();
    EXPECT_EQ(snapshot(), first);
    EXPECT_EQ(carpolygons()[0].points[0][0], 180);
    EXPECT_EQ(carpolygons()[0].points[0][1], 134);
}

TEST_F(Livery, StepSlotVisitsTheFourteenPolygonsInTurn) {
    // Some polygon numbers are skipped, such as 7 and 12. The list runs one step past the wrap
    // from 21 to 1, which leaves polygon 2 selected as the start for the backward list.
    const int16_t forward[] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 13, 16, 17, 21, 1, 2};
    for (int16_t polygon : forward) {
        stepslot(+1);
        EXPECT_EQ(editorstate.selectedpolygon, polygon);
        EXPECT_EQ(editorstate.framedpolygon, polygon);
        expectgrid(editedcolour());
    }
    const int16_t backward[] = {1, 21, 17, 16, 13, 11, 10, 9, 8, 6, 5, 4, 3, 2, 1, 21};
    for (int16_t polygon : backward) {
        stepslot(-1);
        EXPECT_EQ(editorstate.selectedpolygon, polygon);
        EXPECT_EQ(editorstate.framedpolygon, polygon);
        expectgrid(editedcolour());
    }
    EXPECT_EQ(cursorcalls(), "");
}

TEST_F(Livery, PickColourTakesTheCellUnderThePress) {
    // Mouse x is two units per pixel; a press on the gap right of a cell or
    // below it counts for that cell, and the region's far edges for cells of
    // column or row 15.
    struct Case {
        int16_t x, y;
        uint8_t colour;
    };
    // Traced: (375, 10) is pixel 187, so column 7 / 8 = 0 and row 6 / 6 = 1, colour 16. One mouse
    // unit further right, 376 is pixel 188 and column 1.
    const Case cases[] = {
        {360, 4, 0},    {373, 8, 0},    {375, 9, 0},    {376, 9, 1},    {375, 10, 16},
        {612, 4, 15},   {613, 4, 15},   {360, 99, 240}, {613, 99, 255}, {612, 98, 255},
        {500, 50, 120}, {611, 93, 239}, {597, 92, 238},
    };
    for (const Case& c : cases) {
        uint8_t before[16];
        livery(0, before);
        uint8_t old = editedcolour();
        pickcolour(c.x, c.y);
        EXPECT_EQ(teamtable[0].livery[11], c.colour) << c.x << ", " << c.y;
        for (int slot = 0; slot < 16; ++slot) {
            if (slot != 11) {
                EXPECT_EQ(teamtable[0].livery[slot], before[slot]);
            }
        }
        expectgrid(c.colour);
        EXPECT_GT(carcount(c.colour), 0);
        // Neighbouring cases can pick the same colour again, as the first three do with 0; it then
        // rightly stays on the car.
        if (old != c.colour) {
            EXPECT_EQ(carcount(old), 0) << "old colour " << int(old) << " left on the car";
        }
        EXPECT_EQ(cursorcalls(), "hide show");
    }
    // Always into the team selected.
    uint8_t zero[16];
    livery(0, zero);
    selectteam(5);
    pickcolour(360, 4);
    EXPECT_EQ(teamtable[5].livery[11], 0);
    EXPECT_EQ(std::memcmp(teamtable[0].livery, zero, 16), 0);
}

TEST_F(Livery, SlotSevenColoursPolygonsThreeAndThirteen) {
    stepslot(+1);
    stepslot(+1);
    ASSERT_EQ(editorstate.selectedpolygon, 3);
    // White: polygon 3 is outlined dark; polygon 13 takes the colour but no edge.
    pickcolour(180 * 2 + 8 * 8 * 2, 4);
    // Mouse x 488 is pixel 244, column 8 of row 0, so colour 8 must be white for the counts below
    // to mean anything.
    ASSERT_EQ(teamtable[0].livery[7], white);
    int rear = 0, front = 0, edgerear = 0, edgefront = 0;
    for (int y = 104; y <= 141; ++y) {
        for (int x = 180; x <= 317; ++x) {
            // x = 200 separates polygon 3 at the rear from polygon 13 at the front. Colour 33 is
            // counted as the dark edge.
            bool isrear = x < 200;
            (isrear ? rear : front) += pixel(x, y) == white;
            (isrear ? edgerear : edgefront) += pixel(x, y) == 33;
        }
    }
    EXPECT_GT(rear, 0);
    EXPECT_GT(front, 0);
    EXPECT_GT(edgerear, 0);
    EXPECT_EQ(edgefront, 0);
}

TEST_F(Livery, CopyFillsTheClipboardAndSwatch) {
    copylivery();
    EXPECT_EQ(std::memcmp(editorstate.clipboard, teamtable[0].livery, 16), 0);
    for (int k = 0; k < 16; ++k)
        for (int y = 136; y <= 146; ++y)
            for (int x = 128 + 3 * k; x <= 130 + 3 * k; ++x)
                ASSERT_EQ(pixel(x, y), teamtable[0].livery[k]) << "stripe " << k;
    // Sixteen stripes of three pixels fill x 128 to 175, so the pixels on either side must be
    // untouched.
    EXPECT_EQ(pixel(127, 140), background);
    EXPECT_EQ(pixel(176, 140), background);
    EXPECT_EQ(editorstate.undoavailable, 0);
    EXPECT_EQ(cursorcalls(), "");
}

TEST_F(Livery, PasteBeforeCopyGivesBlack) {
    for (int16_t team : {0, 5}) {
        selectteam(team);
        // Drops the calls made by selectteam, leaving only those of the paste to be checked.
        cursorcalls();
        uint8_t before[16];
        livery(team, before);
        pastelivery();
        // A clipboard never filled by a copy holds 32 in each slot.
        for (int slot = 0; slot < 16; ++slot)
            EXPECT_EQ(teamtable[team].livery[slot], 32);
        EXPECT_EQ(std::memcmp(editorstate.undobuffer, before, 16), 0) << team;
        EXPECT_EQ(editorstate.undoavailable, 1);
        expectgrid(32);
        for (uint8_t old : before)
            EXPECT_EQ(carcount(old), 0);
        EXPECT_EQ(cursorcalls(), "hide show");
    }
}

TEST_F(Livery, UndoRestoresTheLiveryBeforeThePaste) {
    uint8_t original[16];
    livery(0, original);
    selectteam(2);
    copylivery();
    selectteam(0);
    std::vector<uint8_t> beforepaste = snapshot();
    pastelivery();
    EXPECT_EQ(std::memcmp(teamtable[0].livery, teamtable[2].livery, 16), 0);
    // Picks after the paste are lost by the undo; a copy does not disturb it.
    pickcolour(400, 40);
    // This copy replaces the clipboard and redraws the swatch, which is why the swatch is left out
    // of the comparison at the end.
    copylivery();
    cursorcalls();
    undolivery();
    EXPECT_EQ(cursorcalls(), "hide show");
    EXPECT_EQ(std::memcmp(teamtable[0].livery, original, 16), 0);
    EXPECT_EQ(editorstate.undoavailable, 0);
    // The car and grid are as before the paste; only the swatch has changed.
    std::vector<uint8_t> now = snapshot();
    for (int y = 0; y < screenheight; ++y)
        for (int x = 0; x < screenwidth; ++x)
            if (!(x >= 128 && x <= 175 && y >= 136 && y <= 146)) {
                ASSERT_EQ(now[y * screenwidth + x], beforepaste[y * screenwidth + x])
                    << x << ", " << y;
            }
}

TEST_F(Livery, UndoWithoutAPasteDoesNothing) {
    struct Case {
        const char* name;
        void (*before)();
    };
    const Case cases[] = {
        {"before any paste", [] {}},
        {"a second time",
         [] {
             pastelivery();
             undolivery();
         }},
    };
    // Both cases run in one fixture, so the second starts from the state the first left. Table,
    // editor state, pixels and cursor calls must all stay the same.
    for (const Case& c : cases) {
        c.before();
        cursorcalls();
        TeamTable table;
        std::memcpy(table, teamtable, sizeof table);
        EditorState state = editorstate;
        std::vector<uint8_t> screen = snapshot();
        undolivery();
        EXPECT_EQ(std::memcmp(table, teamtable, sizeof table), 0) << c.name;
        EXPECT_EQ(std::memcmp(&state, &editorstate, sizeof state), 0) << c.name;
        EXPECT_EQ(snapshot(), screen) << c.name;
        EXPECT_EQ(cursorcalls(), "") << c.name;
    }
}

TEST_F(Livery, UndoWritesIntoTheTeamSelectedNow) {
    uint8_t zero[16], five[16];
    livery(0, zero);
    livery(5, five);
    pastelivery();
    selectteam(5);
    expectgrid(teamtable[5].livery[11]);
    undolivery();
    // The undo buffer keeps a livery but the selected team decides where it goes: team 5 receives
    // team 0's old colours, and team 0 keeps the pasted 32s.
    EXPECT_EQ(std::memcmp(teamtable[5].livery, zero, 16), 0);
    for (int slot = 0; slot < 16; ++slot)
        EXPECT_EQ(teamtable[0].livery[slot], 32);
    expectgrid(zero[11]);
    EXPECT_GT(carcount(zero[11]), 0);
    EXPECT_EQ(carcount(five[11]), 0);
}

TEST_F(Livery, PastingTwiceLeavesNothingToUndo) {
    pastelivery();
    pastelivery();
    // The second paste saved the livery it replaced, already all 32, over the original, so the
    // undo puts back 32s.
    undolivery();
    for (int slot = 0; slot < 16; ++slot)
        EXPECT_EQ(teamtable[0].livery[slot], 32);
}

TEST_F(Livery, FrameIsErasedExactly) {
    // The frames at the grid's corners and one inside, with the start-up
    // frame erased first: afterwards the grid is as drawn, every gap pixel
    // background and no cell touched.
    eraseslotframe(editedcolour());
    expectgrid(noframe);
    std::vector<uint8_t> clean = snapshot();
    struct Case {
        uint8_t colour;
        int left, top, right, bottom;
    };
    // The four corner cells and 119 in the middle, each with the outer corners of its ring. Colour
    // 255 is column 15, row 15: 179 + 120 = 299 and 3 + 90 = 93, with the far corner 8 right and 6
    // down.
    const Case cases[] = {{0, 179, 3, 187, 9},
                          {15, 299, 3, 307, 9},
                          {240, 179, 93, 187, 99},
                          {255, 299, 93, 307, 99},
                          {119, 235, 45, 243, 51}};
    for (const Case& c : cases) {
        drawslotframe(c.colour);
        EXPECT_EQ(pixel(c.left, c.top), white);
        EXPECT_EQ(pixel(c.right, c.bottom), white);
        // The cell's own first pixel is one in from the ring and must keep its colour.
        EXPECT_EQ(pixel(c.left + 1, c.top + 1), c.colour);
        expectgrid(c.colour);
        eraseslotframe(c.colour);
        EXPECT_EQ(snapshot(), clean) << int(c.colour);
    }
}

} // namespace
