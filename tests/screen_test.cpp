// The editor's screen: the start-up screen of pado-headless checked pixel by
// pixel against the layout, the widgets' text in-process, and a reviewed
// reference image of the sample game's start-up screen.
#include "harness.h"

#include "core/teamtable.h"
#include "files/namefile.h"
#include "headless/pngimage.h"
#include "sample/samplegame.h"
#include "screen/carview.h"
#include "screen/font.h"
#include "screen/layout.h"
#include "screen/services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string_view>

using namespace std::literals;

namespace {

using namespace testcolour;

struct Rect {
    int left, top, right, bottom;
    bool contains(int x, int y) const { return left <= x && x <= right && top <= y && y <= bottom; }
    Rect shadow() const { return {left + 1, top + 1, right + 1, bottom + 1}; }
};

std::string where(int x, int y) {
    return "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// A whole screen of palette indices, with a record of which pixels a check
// has accounted for; whatever no check claims must be background.
struct Screen {
    std::vector<uint8_t> pixels;
    std::vector<bool> claimed = std::vector<bool>(screenwidth * screenheight, false);

    uint8_t at(int x, int y) const { return pixels[y * screenwidth + x]; }
    void claim(int x, int y) { claimed[y * screenwidth + x] = true; }

    // Every pixel of the face is its colour or white text; text, when the
    // box must have some, is there.
    void face(const Rect& box, uint8_t colour, bool text) {
        int textpixels = 0;
        for (int y = box.top; y <= box.bottom; ++y) {
            for (int x = box.left; x <= box.right; ++x) {
                uint8_t got = at(x, y);
                EXPECT_TRUE(got == colour || got == white)
                    << "face of colour " << int(colour) << " has " << int(got) << " "
                    << where(x, y);
                textpixels += got == white;
                claim(x, y);
            }
        }
        if (text) {
            EXPECT_GT(textpixels, 0) << "no text in the box at " << where(box.left, box.top);
        }
    }
    // The one-pixel edge of the shadow that the face leaves visible.
    void shadowedge(const Rect& box) {
        Rect under = box.shadow();
        for (int y = under.top; y <= under.bottom; ++y) {
            for (int x = under.left; x <= under.right; ++x) {
                if (box.contains(x, y))
                    continue;
                EXPECT_EQ(at(x, y), shadowblack) << "shadow " << where(x, y);
                claim(x, y);
            }
        }
    }
    void raised(const Rect& box, uint8_t colour, bool text) {
        face(box, colour, text);
        shadowedge(box);
    }
    // A text cell on the background: only background and white text.
    void letter(int x, int y) { face({x, y, x + 7, y + 7}, background, true); }
    void rest() {
        for (int y = 0; y < screenheight; ++y)
            for (int x = 0; x < screenwidth; ++x)
                if (!claimed[y * screenwidth + x]) {
                    EXPECT_EQ(at(x, y), background) << "background " << where(x, y);
                }
    }
};

Rect cellof(int colour) {
    int left = 180 + 8 * (colour % 16), top = 4 + 6 * (colour / 16);
    return {left, top, left + 6, top + 4};
}

Rect frameof(int colour) {
    Rect cell = cellof(colour);
    return {cell.left - 1, cell.top - 1, cell.right + 1, cell.bottom + 1};
}

bool onring(const Rect& ring, int x, int y) {
    return ring.contains(x, y) &&
           (x == ring.left || x == ring.right || y == ring.top || y == ring.bottom);
}

// Which pixels each car polygon paints, as the drawing services rasterise it
// in place on the screen: the whole polygon, and its boundary alone.
struct PolygonPixels {
    std::set<int> all;
    std::set<int> boundary;
};

std::vector<PolygonPixels> rasterisecar() {
    opengraphics();
    std::vector<PolygonPixels> result(carpolygoncount);
    for (int p = 0; p < carpolygoncount; ++p) {
        CarPolygon placed = CarShape[p];
        for (int i = 0; i < placed.count; ++i) {
            placed.points[i][0] = static_cast<int16_t>(placed.points[i][0] + 180);
            placed.points[i][1] = static_cast<int16_t>(placed.points[i][1] + 104);
        }
        setfillstyle(1, 0);
        bar(0, 0, screenwidth - 1, screenheight - 1);
        setfillstyle(1, 1);
        setcolor(2);
        fillpoly(placed.count, &placed.points[0][0]);
        for (int i = 0; i < screenwidth * screenheight; ++i) {
            if (screenpixels()[i] != 0)
                result[p].all.insert(i);
            if (screenpixels()[i] == 2)
                result[p].boundary.insert(i);
        }
    }
    return result;
}

// The sample tables with a livery for team 0 whose sixteen colours differ
// from each other and from every colour of the editor's own.
GameTablesData fixturetables(uint8_t slot11colour) {
    GameTablesData tables = sampletables();
    for (int slot = 0; slot < 16; ++slot)
        tables.colours[slot] = static_cast<uint8_t>(130 + 7 * slot);
    tables.colours[11] = slot11colour;
    return tables;
}

struct StartupRun {
    RunResult run;
    Screen screen;
};

StartupRun startupscreen(const TempDir& game) {
    TempDir captures;
    StartupRun result;
    result.run = runheadless(game, "wait 10\n", {"names.nam"}, {.screen = captures / "screen.png"});
    IndexedImage image;
    EXPECT_TRUE(readindexedpng(captures / "screen.png", image));
    EXPECT_EQ(image.width, screenwidth);
    EXPECT_EQ(image.height, screenheight);
    result.screen.pixels = image.pixels;
    result.screen.pixels.resize(screenwidth * screenheight);
    return result;
}

StartupRun fixturestartup(uint8_t slot11colour) {
    TempDir game;
    writebytes(game / "gp.exe", buildgameimage(GameVersion::first, fixturetables(slot11colour)));
    writebytes(game / samplenamefilename, samplenamefile());
    return startupscreen(game);
}

TEST(StartupScreen, DrawsTheWholeLayout) {
    const uint8_t slot11 = 207;
    StartupRun startup = fixturestartup(slot11);
    ASSERT_EQ(startup.run.status, 99) << startup.run.err;
    Screen& screen = startup.screen;
    GameTablesData tables = fixturetables(slot11);
    const uint8_t* livery = tables.colours;

    // The seven large buttons.
    for (Rect button : {Rect{153, 1, 176, 97}, Rect{127, 1, 150, 97}, Rect{180, 148, 247, 163},
                        Rect{250, 148, 316, 163}, Rect{127, 100, 176, 115},
                        Rect{127, 118, 176, 133}, Rect{127, 148, 176, 163}})
        screen.raised(button, facegrey, true);
    for (auto [x, y] : {std::pair{311, 191}, {311, 0}, {224, 170}, {244, 170}})
        screen.letter(x, y);

    // The team list: team 0 selected, every row raised. Which names are shown
    // is the name file's business; the performance is always there.
    for (int t = 0; t < teamcount; ++t) {
        uint8_t colour = t == 0 ? facegrey : rowgrey;
        screen.raised({1, 9 * t + 1, 96, 9 * t + 8}, colour, false);
        screen.raised({100, 9 * t + 1, 124, 9 * t + 8}, colour, true);
    }

    // The driver panel of team 0 with the Q box of seat 1 chosen.
    for (int s = 0; s < 2; ++s) {
        int top = 181 + 9 * s, bottom = 188 + 9 * s;
        screen.raised({3, top, 18, bottom}, panelblue, true);
        screen.raised({24, top, 215, bottom}, panelblue, false);
        screen.raised({220, top, 235, bottom}, s == 0 ? facegrey : panelblue, true);
        screen.raised({240, top, 255, bottom}, panelblue, true);
    }
    screen.raised({260, 181, 276, 197}, facegrey, true);
    screen.raised({280, 181, 296, 197}, facegrey, true);

    // The palette grid, framed around team 0's colour of slot 11 only.
    for (int colour = 0; colour < 256; ++colour) {
        Rect cell = cellof(colour);
        for (int y = cell.top; y <= cell.bottom; ++y)
            for (int x = cell.left; x <= cell.right; ++x)
                ASSERT_EQ(screen.at(x, y), colour) << "cell " << colour << " " << where(x, y);
    }
    Rect frame = frameof(slot11);
    for (int y = 3; y <= 99; ++y) {
        for (int x = 179; x <= 307; ++x) {
            screen.claim(x, y);
            bool incell = (x - 180) % 8 != 7 && (y - 4) % 6 != 5 && x >= 180 && y >= 4;
            if (!incell) {
                EXPECT_EQ(screen.at(x, y), onring(frame, x, y) ? white : background)
                    << "grid gap " << where(x, y);
            }
        }
    }

    // The clipboard swatch starts all black.
    for (int y = 136; y <= 146; ++y) {
        for (int x = 128; x <= 175; ++x) {
            EXPECT_EQ(screen.at(x, y), 32) << "swatch " << where(x, y);
            screen.claim(x, y);
        }
    }

    // The car: whatever a polygon paints and no later polygon paints over
    // shows its slot's colour; polygon 1 is selected, and its visible
    // boundary shows the outline colour, near black on this light colour.
    std::vector<PolygonPixels> car = rasterisecar();
    const uint8_t outline = shadowblack;
    for (int p = 0; p < carpolygoncount; ++p) {
        int visible = 0;
        for (int i : car[p].all) {
            bool covered = false;
            for (int q = p + 1; q < carpolygoncount && !covered; ++q)
                covered = car[q].all.count(i) > 0;
            if (covered)
                continue;
            ++visible;
            int x = i % screenwidth, y = i / screenwidth;
            bool edge = p == 1 && car[p].boundary.count(i) > 0;
            EXPECT_EQ(screen.at(x, y), edge ? outline : livery[SlotMap[p]])
                << "polygon " << p << " " << where(x, y);
            screen.claim(x, y);
        }
        EXPECT_GT(visible, 0) << "polygon " << p << " is wholly covered";
    }

    screen.rest();
}

TEST(StartupScreen, OutlineOfTheSelectedPolygonFollowsItsColour) {
    // Dark outline on a colour with any component above 32, white otherwise:
    // 16 is light by its green alone (33), 254 by its blue alone (33).
    struct Case {
        uint8_t colour;
        uint8_t outline;
    };
    std::vector<PolygonPixels> car = rasterisecar();
    for (Case c :
         {Case{8, 33}, Case{32, 8}, Case{225, 8}, Case{226, 33}, Case{16, 33}, Case{254, 33}}) {
        StartupRun startup = fixturestartup(c.colour);
        ASSERT_EQ(startup.run.status, 99) << startup.run.err;
        int edges = 0;
        for (int i : car[1].boundary) {
            bool covered = false;
            for (int q = 2; q < carpolygoncount && !covered; ++q)
                covered = car[q].all.count(i) > 0;
            if (covered)
                continue;
            ++edges;
            EXPECT_EQ(startup.screen.pixels[i], c.outline)
                << "colour " << int(c.colour) << " " << where(i % screenwidth, i / screenwidth);
        }
        EXPECT_GT(edges, 0);
        // No other polygon has an edge: the outline colour is nowhere else on the car.
        int outlined = 0;
        for (int y = 104; y <= 141; ++y)
            for (int x = 180; x <= 317; ++x)
                outlined += startup.screen.at(x, y) == c.outline;
        EXPECT_EQ(outlined, edges) << int(c.colour);
    }
}

TEST(StartupScreen, CursorIsHiddenOnlyAroundTheDriverPanel) {
    TempDir game;
    makesamplegame(game);
    StartupRun startup = startupscreen(game);
    ASSERT_EQ(startup.run.status, 99) << startup.run.err;
    std::istringstream trace(startup.run.trace);
    std::vector<std::string> calls;
    for (std::string time, call; trace >> time >> call;)
        calls.push_back(call);
    EXPECT_EQ(calls, (std::vector<std::string>{"hide", "show"}));
}

// The reviewed picture of the sample game's start-up screen.
TEST(StartupScreen, MatchesTheReviewedReference) {
    TempDir game, captures;
    makesamplegame(game);
    RunResult run =
        runheadless(game, "wait 10\n", {"names.nam"}, {.screen = captures / "screen.png"});
    ASSERT_EQ(run.status, 99) << run.err;
    EXPECT_TRUE(matchesreference("startup-screen", captures / "screen.png"));
}

// Name files come from DOS, so an accented letter in a name is a code page
// 437 byte; each must come out as its own glyph, cell for cell, and not as the
// hollow box of the control bytes.
TEST(StartupScreen, DrawsCodePage437LettersInNamesAsTheirGlyphs) {
    struct Case {
        int team;
        std::string_view name;
        int column; // of the accented letter in the row
    };
    const Case cases[] = {
        {1, "M\x84rklin"sv, 1},     // ä
        {2, "\x90quipe Bleu"sv, 0}, // É
        {3, "Mu\xA4oz Sport"sv, 2}, // ñ
        {4, "Gro\xE1mann"sv, 3},    // ß
    };
    TempDir game;
    makesamplegame(game);
    std::vector<uint8_t> names = readbytes(game / samplenamefilename);
    for (const Case& c : cases) {
        uint8_t* field = &names[teamnamesoffset + teamrecordsize * c.team];
        std::memset(field, 0, teamrecordsize);
        std::memcpy(field, c.name.data(), c.name.size());
    }
    writebytes(game / samplenamefilename, names);
    StartupRun startup = startupscreen(game);
    ASSERT_EQ(startup.run.status, 99) << startup.run.err;

    for (const Case& c : cases) {
        uint8_t byte = static_cast<uint8_t>(c.name[c.column]);
        const uint8_t* glyph = fontglyphs[byte];
        EXPECT_NE(std::memcmp(glyph, fontglyphs[0x01], 8), 0) << "byte " << int(byte);
        int left = 1 + 8 * c.column, top = 9 * c.team + 1;
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 8; ++column) {
                bool set = glyph[row] & (0x80 >> column);
                EXPECT_EQ(startup.screen.at(left + column, top + row), set ? white : rowgrey)
                    << "byte " << int(byte) << " " << where(left + column, top + row);
            }
        }
    }
}

// ---- Widgets in-process ----

class Widgets : public testing::Test {
  protected:
    void SetUp() override {
        opengraphics();
        loadpalette();
        resetteamtable();
        resetcarview();
    }
    void TearDown() override {
        resetteamtable();
        resetcarview();
    }
    static std::vector<uint8_t> snapshot() {
        return {screenpixels(), screenpixels() + screenwidth * screenheight};
    }
    static void clear() {
        setfillstyle(1, background);
        bar(0, 0, screenwidth - 1, screenheight - 1);
    }
    // The screen with the boxes filled and the texts written, as the widget
    // must leave a clear screen.
    struct Text {
        int x, y;
        const char* text;
    };
    static std::vector<uint8_t> expected(std::initializer_list<std::pair<Rect, int>> boxes,
                                         std::initializer_list<Text> texts) {
        clear();
        for (auto [box, colour] : boxes) {
            setfillstyle(1, colour);
            bar(box.left, box.top, box.right, box.bottom);
        }
        setcolor(white);
        for (Text text : texts)
            outtextxy(text.x, text.y, text.text);
        return snapshot();
    }
};

TEST_F(Widgets, TeamRowShowsNameAndPerformanceAsPrinted) {
    // A name is shown up to its first NUL and never past its box, which holds
    // 12 of the field's 13 bytes; the performance is "%3d" of the signed value.
    struct Case {
        std::string_view name;
        uint8_t padding;
        int16_t performance;
        const char* shownname;
        const char* shownperformance;
    };
    const Case cases[] = {
        {"Kestrel"sv, 0, 512, "Kestrel", "512"},
        {"Twelve chars"sv, 0, 100, "Twelve chars", "100"},
        {"Thirteen char"sv, 'X', 999, "Thirteen cha", "999"},
        {""sv, 0, 5, "", "  5"},
        {"A\0hidden"sv, 0, -7, "A", " -7"},
        {"Long"sv, 0, 1234, "Long", "1234"},
        {"Neg"sv, 0, -32768, "Neg", "-32768"},
    };
    for (int t : {0, 19}) {
        for (const Case& c : cases) {
            TeamRecord& record = teamtable[t];
            std::memset(record.teamname, 0, sizeof record.teamname);
            std::memcpy(record.teamname, c.name.data(),
                        std::min(sizeof record.teamname, c.name.size()));
            record.padding = c.padding;
            record.performance = c.performance;
            Rect name{1, 9 * t + 1, 96, 9 * t + 8}, performance{100, 9 * t + 1, 124, 9 * t + 8};
            for (auto [draw, colour] :
                 {std::pair{&drawteamrow, rowgrey}, std::pair{&drawselectedteamrow, facegrey}}) {
                clear();
                draw(static_cast<int16_t>(t));
                std::vector<uint8_t> drawn = snapshot();
                EXPECT_EQ(drawn, expected({{name, colour}, {performance, colour}},
                                          {{1, 9 * t + 1, c.shownname},
                                           {101, 9 * t + 1, c.shownperformance}}))
                    << "row " << t << " name \"" << c.name << "\" performance " << c.performance;
            }
        }
    }
}

TEST_F(Widgets, DriverPanelShowsSignedValuesAndWholeNames) {
    TeamRecord& record = teamtable[3];
    // Seat 1's name fills its field with no NUL; seat 2's is short.
    std::memcpy(record.drivername[0], "Twenty-four characters!!", 24);
    std::memcpy(record.drivername[1], "Aldo Brennik", 12);
    record.drivernumber[0] = 0;
    record.drivernumber[1] = 40;
    record.qrating[0] = 7;
    record.qrating[1] = static_cast<int8_t>(200);
    record.rrating[0] = 34;
    record.rrating[1] = static_cast<int8_t>(255);
    clear();
    drawdriverpanel(3);
    std::vector<uint8_t> drawn = snapshot();
    std::vector<uint8_t> want = expected({{{4, 182, 19, 189}, shadowblack},
                                          {{25, 182, 216, 189}, shadowblack},
                                          {{221, 182, 236, 189}, shadowblack},
                                          {{241, 182, 256, 189}, shadowblack},
                                          {{4, 191, 19, 198}, shadowblack},
                                          {{25, 191, 216, 198}, shadowblack},
                                          {{221, 191, 236, 198}, shadowblack},
                                          {{241, 191, 256, 198}, shadowblack},
                                          {{3, 181, 18, 188}, panelblue},
                                          {{24, 181, 215, 188}, panelblue},
                                          {{220, 181, 235, 188}, facegrey},
                                          {{240, 181, 255, 188}, panelblue},
                                          {{3, 190, 18, 197}, panelblue},
                                          {{24, 190, 215, 197}, panelblue},
                                          {{220, 190, 235, 197}, panelblue},
                                          {{240, 190, 255, 197}, panelblue}},
                                         {{3, 181, " 0"},
                                          {3, 190, "40"},
                                          {24, 181, "Twenty-four characters!!"},
                                          {24, 190, "Aldo Brennik"},
                                          {220, 181, " 7"},
                                          {240, 181, "34"},
                                          {220, 190, "-56"},
                                          {240, 190, "-1"}});
    // Everything left of the small buttons, which the start-up screen test covers.
    for (int y = 0; y < screenheight; ++y)
        for (int x = 0; x < 260; ++x)
            EXPECT_EQ(drawn[y * screenwidth + x], want[y * screenwidth + x]) << where(x, y);
}

TEST_F(Widgets, DriverPanelHighlightsTheBoxOfTheEditMode) {
    struct Case {
        EditMode mode;
        Rect box;
    };
    const Case cases[] = {
        {1, {220, 181, 235, 188}}, {2, {220, 190, 235, 197}}, {3, {240, 181, 255, 188}},
        {4, {240, 190, 255, 197}}, {5, {3, 181, 18, 188}},    {6, {3, 190, 18, 197}},
    };
    const Rect valueboxes[] = {{3, 181, 18, 188},   {220, 181, 235, 188}, {240, 181, 255, 188},
                               {3, 190, 18, 197},   {220, 190, 235, 197}, {240, 190, 255, 197},
                               {24, 181, 215, 188}, {24, 190, 215, 197}};
    teamtable[0].drivernumber[0] = 1;
    for (const Case& c : cases) {
        editorstate.editmode = c.mode;
        TeamRecord before = teamtable[0];
        drawdriverpanel(0);
        EXPECT_EQ(std::memcmp(&before, &teamtable[0], sizeof before), 0);
        for (const Rect& box : valueboxes) {
            // The top-left pixel of each box lies left of its text.
            uint8_t want = box.left == c.box.left && box.top == c.box.top ? facegrey : panelblue;
            EXPECT_EQ(screenpixels()[box.top * screenwidth + box.left], want)
                << "mode " << c.mode << " box " << where(box.left, box.top);
        }
    }
}

TEST_F(Widgets, RedrawingRowsKeepsTheirShadows) {
    for (int t = 0; t < teamcount; ++t)
        std::snprintf(teamtable[t].teamname, sizeof teamtable[t].teamname, "Team %d", t);
    drawscreen();
    std::vector<uint8_t> before = snapshot();
    for (int round = 0; round < 3; ++round) {
        for (int16_t t = 0; t < teamcount; ++t) {
            drawselectedteamrow(t);
            drawteamrow(t);
        }
    }
    drawselectedteamrow(0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Widgets, ButtonLabelIsCentredAndLeavesWhiteDrawing) {
    clear();
    setcolor(3);
    drawbutton(127, 100, 50, 16, "Copy");
    std::vector<uint8_t> drawn = snapshot();
    EXPECT_EQ(drawn,
              expected({{{128, 101, 177, 116}, shadowblack}, {{127, 100, 176, 115}, facegrey}},
                       {{136, 104, "Copy"}}));
    // Drawing afterwards uses white.
    clear();
    drawbutton(260, 181, 17, 17, "-");
    rectangle(0, 0, 1, 1);
    EXPECT_EQ(screenpixels()[0], white);
}

} // namespace
