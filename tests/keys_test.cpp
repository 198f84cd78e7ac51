// The keys: each one in pado-headless against the click it stands for (the
// same screen afterwards, the same files after a save), the keys that do
// nothing at the ends of a list, the key list, and the keys as presses of the
// button in-process (taps never lost, a held key repeating).
#include "harness.h"

#include "core/keys.h"
#include "sample/samplegame.h"
#include "screen/keyqueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

std::string click(int x, int y) {
    return "press " + std::to_string(x) + " " + std::to_string(y) + "\nrelease\nwait 400\n";
}
std::string key(const std::string& name) {
    return "keypress " + name + "\nwait 400\n";
}

// The controls in mouse units, from the screen's layout.
std::string teamrow(int team) {
    return click(100, 9 * team + 4);
}
// The middle of a palette cell.
std::string cell(int column, int row) {
    return click(2 * (180 + 8 * column) + 8, 4 + 6 * row + 3);
}
const std::string performancedown = click(270, 50), performanceup = click(330, 50);
const std::string slotback = click(400, 156), slotforward = click(560, 156);
const std::string copy = click(300, 108), paste = click(300, 126), undo = click(300, 156);
const std::string fielddown = click(535, 188), fieldup = click(575, 188);
const std::string qseat1 = click(455, 184), qseat2 = click(455, 192);
const std::string rseat1 = click(495, 184), rseat2 = click(495, 192);
const std::string numberseat1 = click(20, 184), numberseat2 = click(20, 193);
const std::string save = click(630, 3);

// The edited slot at start is slot 11.
int slot11colour(int team) {
    return sampletables().colours[16 * team + 11];
}

// A key and the click it stands for; no click when the key must change
// nothing.
struct Step {
    std::string key;
    std::string click;
};

struct Case {
    std::string name;
    // Run first by both scripts.
    std::string before;
    std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

std::vector<Case> cases() {
    int column = slot11colour(0) % 16, row = slot11colour(0) / 16;
    // Team 2's livery, pasted.
    int pastedcolumn = slot11colour(2) % 16, pastedrow = slot11colour(2) / 16;
    return {
        {"Down and Up", "", {{"Down", teamrow(1)}, {"Down", teamrow(2)}, {"up", teamrow(1)}}},
        {"Up at the first team", "", {{"Up", ""}}},
        {"Down at the last team", teamrow(19), {{"Down", ""}}},
        {"Plus",
         "",
         {{"=", performanceup},
          {"+", performanceup},
          {"Shift+=", performanceup},
          {"Keypad +", performanceup}}},
        {"Minus", "", {{"-", performancedown}, {"Keypad -", performancedown}}},
        {"Left and Right",
         "",
         {{"Right", slotforward}, {"Right", slotforward}, {"Left", slotback}}},
        {"Shift and the arrows",
         "",
         {{"Shift+Right", cell(column + 1, row)},
          {"Shift+Down", cell(column + 1, row + 1)},
          {"Shift+Left", cell(column, row + 1)},
          {"Shift+Left", cell(column - 1, row + 1)},
          {"Shift+Up", cell(column - 1, row)}}},
        {"Shift+Left and Up into the grid's first column and row",
         cell(1, 1),
         {{"Shift+Left", cell(0, 1)}, {"Shift+Up", cell(0, 0)}}},
        {"Shift+Right and Down into the grid's last column and row",
         cell(14, 14),
         {{"Shift+Right", cell(15, 14)}, {"Shift+Down", cell(15, 15)}}},
        {"Shift+Left at the grid's left edge", cell(0, 5), {{"Shift+Left", ""}}},
        {"Shift+Up at the grid's top", cell(3, 0), {{"Shift+Up", ""}}},
        {"Shift+Right and Down at the last cell",
         cell(15, 15),
         {{"Shift+Right", ""}, {"Shift+Down", ""}}},
        {"Tab", "", {{"Tab", rseat1}, {"Tab", numberseat2}, {"Tab", qseat2}}},
        {"Tab round the panel", rseat2, {{"Tab", numberseat1}}},
        {"Shift+Tab", "", {{"Shift+Tab", numberseat1}, {"Shift+Tab", rseat2}}},
        {"Page Up and Page Down",
         qseat2,
         {{"Page Up", fieldup},
          {"PageUp", fieldup},
          {"Page Down", fielddown},
          {"Tab", rseat2},
          {"page down", fielddown}}},
        {"Copy, Paste and Undo",
         teamrow(2),
         {{"Ctrl+C", copy},
          {"Down", teamrow(3)},
          {"Ctrl+V", paste},
          {"Shift+Right", cell(pastedcolumn + 1, pastedrow)},
          {"Ctrl+Z", undo}}},
        {"Letters without Ctrl", "", {{"C", ""}, {"V", ""}, {"S", ""}, {"Q", ""}, {"F2", ""}}},
        {"Ctrl with Shift", "", {{"Ctrl+Shift+C", ""}, {"Ctrl+Shift+S", ""}}},
        // No handler opens another game in pado-headless.
        {"Ctrl+O", "", {{"Ctrl+O", ""}}},
    };
}

// The window titles of a trace without the times of the saves, which
// depend on how long a script ran.
std::vector<std::string> untimedtitles(const std::string& trace) {
    std::vector<std::string> out;
    for (std::string title : titles(trace)) {
        for (char& ch : title)
            if (std::isdigit(static_cast<unsigned char>(ch)))
                ch = '0';
        out.push_back(title);
    }
    return out;
}

struct Outcome {
    RunResult run;
    std::vector<uint8_t> screen;
    std::vector<uint8_t> game;
    std::vector<uint8_t> settings;
};

// Runs the script on a fresh sample game.
Outcome runscript(const std::string& script) {
    TempDir game, captures;
    makesamplegame(game);
    Outcome out;
    out.run = runheadless(game, script, {"names.nam"}, {.screen = captures / "screen.png"});
    out.screen = readbytes(captures / "screen.png");
    out.game = readbytes(game / "gp.exe");
    out.settings = readbytes(game / "pado.dta");
    return out;
}

class KeyAgainstClick : public testing::TestWithParam<Case> {};

// The screen after each key is that after its click; then Ctrl+S writes the
// files that "W" writes after the clicks.
TEST_P(KeyAgainstClick, LeavesTheSameScreenAndFiles) {
    const Case& c = GetParam();
    std::string keys = c.before, clicks = c.before;
    std::vector<uint8_t> previous = runscript(c.before).screen;
    for (const Step& step : c.steps) {
        keys += key(step.key);
        clicks += step.click;
        Outcome bykey = runscript(keys);
        ASSERT_EQ(bykey.run.status, 99) << step.key << ": " << bykey.run.err;
        ASSERT_FALSE(bykey.screen.empty());
        EXPECT_TRUE(bykey.screen == runscript(clicks).screen)
            << step.key << ": the screen is not that of its click";
        if (step.click.empty())
            EXPECT_TRUE(bykey.screen == previous) << step.key << " changed the screen";
        else
            EXPECT_FALSE(bykey.screen == previous) << step.key << " changed nothing";
        previous = bykey.screen;
    }
    Outcome bykey = runscript(keys + key("Ctrl+S"));
    Outcome byclick = runscript(clicks + save);
    ASSERT_FALSE(bykey.settings.empty()) << bykey.run.err;
    EXPECT_TRUE(bykey.game == byclick.game) << "gp.exe differs";
    EXPECT_TRUE(bykey.settings == byclick.settings) << "pado.dta differs";
    EXPECT_TRUE(bykey.screen == byclick.screen) << "the screens after the save differ";
    EXPECT_EQ(untimedtitles(bykey.run.trace), untimedtitles(byclick.run.trace));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyAgainstClick, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (char ch : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

class Keys : public testing::Test {
  protected:
    TempDir game, captures;
    void SetUp() override { makesamplegame(game); }
    RunResult run(const std::string& script) {
        return runheadless(game, script, {"names.nam"}, {.screen = captures / "screen.png"});
    }
};

TEST_F(Keys, F1ShowsTheKeyList) {
    RunResult result = run(key("F1"));
    EXPECT_EQ(result.status, 99);
    EXPECT_EQ(count(result.err, "message box <<"), 1);
    for (const char* line :
         {"Up, Down: ", "Plus, Minus: ", "Left, Right: ", "Shift+arrow keys: ", "Tab, Shift+Tab: ",
          "Page Up, Page Down: ", "Ctrl+C, Ctrl+V, Ctrl+Z: ", "Ctrl+S: ", "Ctrl+O: ", "Ctrl+Q: ",
          "F11, Alt+Enter: ", "F1: ", "\nMouse\n"})
        EXPECT_NE(result.err.find(line), std::string::npos) << line;
}

// The web page's list keeps every line of the desktop's but Ctrl+O's, so a
// key added to one list and not the other is caught.
TEST(KeyList, ThePagesListDiffersFromTheDesktopsInCtrlOAlone) {
    auto lines = [](const char* text) {
        std::vector<std::string> split;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            split.push_back(line);
        return split;
    };
    std::vector<std::string> desktop = lines(keylist), page = lines(pagekeylist.c_str());
    ASSERT_EQ(page.size(), desktop.size());
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (desktop[i].starts_with("Ctrl+O: ")) {
            EXPECT_TRUE(page[i].starts_with("Ctrl+O: "));
            EXPECT_NE(page[i], desktop[i]);
        } else {
            EXPECT_EQ(page[i], desktop[i]);
        }
    }
}

TEST_F(Keys, CtrlQClosesAnUnchangedTableAndKeepsAChangedOne) {
    RunResult unchanged = run(key("Ctrl+Q") + performanceup);
    EXPECT_EQ(unchanged.status, 0);
    EXPECT_NE(unchanged.out.find("PADO v1.3"), std::string::npos);
    // With changes the question is asked; pado-headless answers Cancel.
    RunResult changed = run(performanceup + key("Ctrl+Q"));
    EXPECT_EQ(changed.status, 99);
    EXPECT_FALSE(std::filesystem::exists(game / "pado.dta"));
}

TEST_F(Keys, KeyPressDuringAWaitIsNotLost) {
    // A click on team 5, then a click on team 1 and Down, both inside the
    // wait that follows it: the click is lost there, the key is not.
    RunResult result =
        run("press 100 49\nrelease\nwait 100\npress 100 13\nrelease\nkeypress Down\nwait 400\n");
    EXPECT_EQ(result.status, 99);
    TempDir other, othercaptures;
    makesamplegame(other);
    runheadless(other, teamrow(6), {"names.nam"}, {.screen = othercaptures / "screen.png"});
    EXPECT_TRUE(readbytes(captures / "screen.png") == readbytes(othercaptures / "screen.png"));
}

// The loop's waits of a trace as (time, milliseconds asked): one per pass.
// The scripts that use it save nothing, so no tone's wait is among them.
std::vector<std::pair<long long, int>> loopwaits(const std::string& trace, long long before_ms) {
    std::vector<std::pair<long long, int>> waits;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        long long time_ms = 0;
        std::string what;
        int value = 0;
        if (words >> time_ms >> what >> value && what == "delay" && time_ms < before_ms)
            waits.emplace_back(time_ms, value);
    }
    return waits;
}

// A script of lines at the given times, in order of time.
std::string timeline(std::vector<std::pair<long long, std::string>> lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string script;
    long long now_ms = 0;
    for (const auto& [time_ms, line] : lines) {
        if (time_ms > now_ms)
            script += "wait " + std::to_string(time_ms - now_ms) + "\n";
        now_ms = std::max(now_ms, time_ms);
        script += line + "\n";
    }
    return script;
}

// Ten taps of Down in under half a second, then a click on the tall "+" a
// frame after the last: every tap is a pass at the moment it was typed, and
// the click runs, on team 11, at its own.
TEST_F(Keys, TapsRunAtOnceAndTheClickAfterThemToo) {
    std::vector<std::pair<long long, int>> expected;
    for (long long tap_ms = 0; tap_ms < 500; tap_ms += 50)
        expected.emplace_back(tap_ms, 320);
    // The fourth and the eighth pass halve the wait, as any would.
    expected[3].second = expected[7].second = 160;
    expected.emplace_back(466, 320);
    std::vector<std::pair<long long, std::string>> lines{{466, "press 330 50"}, {466, "release"}};
    for (long long tap_ms = 0; tap_ms < 500; tap_ms += 50)
        lines.emplace_back(tap_ms, "keypress Down");
    Outcome outcome = runscript(timeline(lines));
    ASSERT_EQ(outcome.run.status, 99) << outcome.run.err;
    EXPECT_EQ(loopwaits(outcome.run.trace, 1000), expected);
    EXPECT_TRUE(outcome.screen == runscript(teamrow(10) + performanceup).screen);
}

// Keys and clicks that reach the editor together run in the order they
// came, however many.
TEST_F(Keys, KeysAndClicksRunInTheOrderTheyCame) {
    Outcome bykeys =
        runscript("keypress Down\npress 330 50\nrelease\nkeypress Down\n" + performanceup);
    ASSERT_EQ(bykeys.run.status, 99) << bykeys.run.err;
    EXPECT_TRUE(bykeys.screen ==
                runscript(teamrow(1) + performanceup + teamrow(2) + performanceup).screen);
}

TEST_F(Keys, ScriptRejectsUnknownKeyNames) {
    for (const char* line : {"keypress", "keypress Foo", "keypress Ctrl+", "keypress Shift+ Ctrl+",
                             "keypress F99", "keypress Up Down"}) {
        RunResult result = run(std::string(line) + "\n");
        EXPECT_EQ(result.status, 2) << line;
        EXPECT_NE(result.err.find("cannot understand"), std::string::npos) << line;
    }
}

// Presses at x = the key's number, y = how many times the handler was asked;
// F1 stands for a key that runs a request and presses nothing.
int asked = 0;
bool fakekeyhandler(KeyStroke stroke, int16_t& x, int16_t& y) {
    ++asked;
    if (stroke.key == Key::f1)
        return false;
    x = static_cast<int16_t>(stroke.key);
    y = static_cast<int16_t>(asked);
    return true;
}

struct KeyPresses : testing::Test {
    void SetUp() override {
        asked = 0;
        keysreset();
        setkeyhandler(fakekeyhandler);
    }
    void TearDown() override {
        setkeyhandler(nullptr);
        keysreset();
    }
    // What a query answers when the button is up; lastdown as the last query.
    PressInfo answer(bool lastdown) {
        PressInfo info{false, -1, -1};
        if (!keyanswer(lastdown, info))
            info.down = false;
        return info;
    }
};

TEST_F(KeyPresses, TapsQueueAndEachIsAPressOfItsOwn) {
    for (Key tapped : {Key::tab, Key::tab, Key::up}) {
        keydown({tapped, false, false});
        keyup(tapped);
    }
    PressInfo first = answer(false);
    EXPECT_TRUE(first.down);
    EXPECT_EQ(first.x, static_cast<int>(Key::tab));
    // The next press waits for one answer "up", and is placed when it is
    // reported, not when it was typed.
    EXPECT_FALSE(answer(true).down);
    PressInfo second = answer(false);
    EXPECT_TRUE(second.down);
    EXPECT_EQ(second.y, 2);
    EXPECT_FALSE(answer(true).down);
    EXPECT_EQ(answer(false).x, static_cast<int>(Key::up));
    EXPECT_FALSE(keysready());
    EXPECT_FALSE(answer(true).down);
}

TEST_F(KeyPresses, HeldKeyIsPlacedAgainAtEveryPassUntilReleased) {
    keydown({Key::plus, false, false});
    EXPECT_TRUE(answer(false).down);
    // The system's repeats of a held key are no new presses.
    keydown({Key::plus, false, false});
    for (int pass = 2; pass <= 4; ++pass) {
        PressInfo info = answer(true);
        EXPECT_TRUE(info.down);
        EXPECT_TRUE(info.bykey);
        EXPECT_EQ(info.y, pass);
        EXPECT_FALSE(keywaitover()) << "the wait of a held key ended";
    }
    keyup(Key::plus);
    EXPECT_TRUE(keywaitover());
    EXPECT_FALSE(keysready());
    EXPECT_FALSE(answer(true).down);
    EXPECT_EQ(asked, 4);
}

// The system's repeats of a key not yet queried add no press, and a flood
// of taps between two queries keeps only the first sixteen.
TEST_F(KeyPresses, RepeatsBeforeAQueryAndAFloodAreDropped) {
    auto pressesanswered = [&] {
        int presses = 0;
        for (int query = 0; query < 100 && keysready(); ++query) {
            if (answer(false).down)
                ++presses;
            answer(true);
        }
        return presses;
    };
    for (int repeat = 0; repeat < 3; ++repeat)
        keydown({Key::plus, false, false});
    EXPECT_TRUE(answer(false).down);
    keyup(Key::plus);
    EXPECT_FALSE(keysready());

    for (int tap = 0; tap < 20; ++tap) {
        keydown({Key::tab, false, false});
        keyup(Key::tab);
    }
    EXPECT_EQ(pressesanswered(), 16);
    // A repeat of a key released meanwhile is a press of its own.
    keydown({Key::up, false, false});
    keyup(Key::up);
    keydown({Key::up, false, false});
    keyup(Key::up);
    EXPECT_EQ(pressesanswered(), 2);
}

// A click with no key waiting is the backend's to latch; one behind keys
// comes after them, with an "up" before it, as the button's press: its wait
// is the button's, not a key's.
TEST_F(KeyPresses, ClickBehindKeysComesAfterThemAsTheButtonsPress) {
    EXPECT_FALSE(queueclick(300, 50));
    keydown({Key::tab, false, false});
    EXPECT_TRUE(queueclick(300, 50));
    EXPECT_TRUE(clickqueued());
    PressInfo key = answer(false);
    EXPECT_EQ(key.x, static_cast<int>(Key::tab));
    EXPECT_TRUE(key.bykey);
    // Tab is still down, but the click waiting behind it ends its wait.
    EXPECT_TRUE(keywaitover());
    EXPECT_FALSE(answer(true).down);
    PressInfo click = answer(false);
    EXPECT_TRUE(click.down);
    EXPECT_EQ(click.x, 300);
    EXPECT_EQ(click.y, 50);
    EXPECT_FALSE(click.bykey);
    EXPECT_FALSE(clickqueued());
    EXPECT_FALSE(keysready());
}

TEST_F(KeyPresses, HoldEndsWithFocusANewKeyOrARequest) {
    keydown({Key::minus, false, false});
    EXPECT_TRUE(answer(false).down);
    keysreleased();
    EXPECT_FALSE(keysready());

    keydown({Key::left, false, false});
    EXPECT_TRUE(answer(false).down);
    keydown({Key::right, false, false});
    EXPECT_FALSE(answer(true).down);
    EXPECT_EQ(answer(false).x, static_cast<int>(Key::right));
    keyup(Key::right);
    // Left is still down, but its hold ended when Right was pressed.
    EXPECT_FALSE(keysready());

    keydown({Key::f1, false, false});
    keyup(Key::f1);
    int before = asked;
    EXPECT_FALSE(answer(false).down);
    EXPECT_EQ(asked, before + 1);
    EXPECT_FALSE(keysready());
}

} // namespace
