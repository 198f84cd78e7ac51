// The event loop through scripts: auto-repeat timing, what a press runs, and
// the bounds of the hit regions.
#include "harness.h"

#include "headless/pngimage.h"
#include "screen/services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

// A press position inside no region.
constexpr const char* nowhere = "250 170";

// The loop's waits, in order, from a trace (tones excluded: they come with sounds).
std::vector<int> loopdelays(const std::string& trace) {
    std::vector<int> delays;
    std::istringstream lines(trace);
    std::string line;
    bool tone = false;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        long long time_ms;
        std::string what;
        int value = 0;
        words >> time_ms >> what >> value;
        if (what == "sound")
            tone = true;
        else if (what == "nosound")
            tone = false;
        else if (what == "delay" && !tone && value != 50)
            delays.push_back(value);
    }
    return delays;
}

class EventLoop : public testing::Test {
  protected:
    TempDir dir;
    void SetUp() override { makesamplegame(dir); }
    RunResult run(const std::string& script, const RunOptions& options = {}) {
        return runheadless(dir, script, {"names.nam"}, options);
    }
};

TEST_F(EventLoop, HeldPressHalvesTheDelayEveryFourthPass) {
    RunResult result = run(std::string("press ") + nowhere + "\nwait 2300\nrelease\n");
    EXPECT_EQ(result.status, 99);
    std::vector<int> expected{320, 320, 320};
    for (int delay_ms : {160, 80, 40, 20, 10})
        expected.insert(expected.end(), 4, delay_ms);
    std::vector<int> delays = loopdelays(result.trace);
    ASSERT_GT(delays.size(), expected.size() + 5);
    EXPECT_EQ(std::vector<int>(delays.begin(), delays.begin() + expected.size()), expected);
    for (size_t i = expected.size(); i < delays.size(); ++i)
        EXPECT_EQ(delays[i], 5);
}

TEST_F(EventLoop, ShortClickWaitsOnce) {
    RunResult result = run(std::string("press ") + nowhere + "\nrelease\nwait 1000\nrelease\n");
    EXPECT_EQ(loopdelays(result.trace), std::vector<int>{320});
}

TEST_F(EventLoop, ReleaseAndPressWithinOneWaitLookHeld) {
    // Passes at 0, 320, 640 and 960 wait 320, 320, 320, 160; the button is
    // let go and pressed again inside the fifth wait, which is not noticed.
    RunResult result =
        run(std::string("press ") + nowhere + "\nwait 1150\nrelease\nwait 50\npress " + nowhere +
            "\nwait 300\nrelease\n");
    EXPECT_EQ(loopdelays(result.trace), (std::vector<int>{320, 320, 320, 160, 160, 160, 160}));
}

TEST_F(EventLoop, ReleaseResetsTheDelayButNotThePassCounter) {
    // Five held passes bring the wait to 160 and the counter to 1; after the
    // release the wait is 320 again, and the counter passes 3 at the third
    // pass of the new press.
    RunResult result =
        run(std::string("press ") + nowhere + "\nwait 1250\nrelease\nwait 100\npress " + nowhere +
            "\nwait 800\nrelease\n");
    EXPECT_EQ(loopdelays(result.trace), (std::vector<int>{320, 320, 320, 160, 160, 320, 320, 160}));
}

TEST_F(EventLoop, PressReleasedWithinAWaitRunsNothing) {
    RunResult result = run(std::string("press ") + nowhere +
                           "\nrelease\nwait 100\npress 630 3\nwait 50\nrelease\nwait 1000\n"
                           "press 630 195\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(count(result.trace, "sound"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
}

TEST_F(EventLoop, LastPressOfTheScriptIsSeenEvenWhenItCameDuringAWait) {
    // The press of "X" at 100 ms falls in the wait after the first click.
    RunResult result =
        run(std::string("press ") + nowhere + "\nrelease\nwait 100\npress 630 195\n");
    EXPECT_EQ(result.status, 0);
    // A held press as the last event runs once; then the script has ended.
    result = run("press 320 50\n");
    EXPECT_EQ(result.status, 99);
    EXPECT_EQ(loopdelays(result.trace), std::vector<int>{320});
}

TEST_F(EventLoop, HoldingSaveSavesAtEveryRepeat) {
    RunResult result = run("press 630 3\nwait 1000\nrelease\n");
    // Passes at 0, 420 and 840, each a 100 ms tone and a 320 ms wait.
    EXPECT_EQ(count(result.trace, "sound 600"), 3);
    EXPECT_EQ(loopdelays(result.trace), (std::vector<int>{320, 320, 320}));
}

// The colour of team row j's name box on the screen after the script.
// (Its bottom-right pixel, where no glyph of a number reaches.)
int rowcolour(const IndexedImage& image, int row) {
    return image.pixels[(9 * row + 8) * 320 + 124];
}

TEST_F(EventLoop, TeamRowBounds) {
    TempDir out;
    const struct {
        const char* press;
        int selected;
    } cases[] = {
        {"247 13", 1}, {"248 13", 0}, {"2 10", 1},    {"1 10", 0},
        {"100 18", 0}, {"100 19", 2}, {"100 180", 0}, {"100 179", 19},
    };
    for (const auto& c : cases) {
        RunResult result =
            run(std::string("press ") + c.press + "\nrelease\n", {.screen = out / "screen.png"});
        IndexedImage image;
        ASSERT_TRUE(readindexedpng(out / "screen.png", image));
        for (int row = 0; row < 20; ++row)
            EXPECT_EQ(rowcolour(image, row), row == c.selected ? 12 : 10)
                << c.press << " row " << row;
    }
}

// Every action hides the cursor only while it draws: by each of the loop's
// waits the cursor is shown again, whatever was pressed (the benchmark's
// fixed run presses every kind of region, a held button among them).
TEST_F(EventLoop, TheCursorIsShownAgainByEveryWait) {
    RunResult result = run(readtext(std::filesystem::path(PADO_SOURCE_DIR) / "bench/fixed.script"));
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream trace(result.trace);
    int hidden = 0, waits = 0, actions = 0;
    int line = 0;
    for (std::string time, what, rest; trace >> time >> what && std::getline(trace, rest);) {
        ++line;
        if (what == "hide") {
            actions += hidden == 0;
            ++hidden;
        } else if (what == "show") {
            --hidden;
            EXPECT_GE(hidden, 0) << "trace line " << line;
        } else if (what == "delay") {
            ++waits;
            EXPECT_EQ(hidden, 0) << "trace line " << line;
        }
    }
    EXPECT_GT(waits, 50);
    EXPECT_GT(actions, 25);
}

// The window's and the page's pointer follow the mouse driver's counter:
// hidden until first shown, hidden again by each hide, and shown only once
// every hide has had its show; a show too many is not saved up.
TEST(CursorCounter, ShownOnlyAtLevelZero) {
    CursorCounter cursor;
    std::string seen;
    auto look = [&] { seen += cursor.visible() ? '+' : '-'; };
    look();
    cursor.show();
    look();
    cursor.show();
    look();
    cursor.hide();
    look();
    cursor.hide();
    cursor.show();
    look();
    cursor.show();
    look();
    cursor.reset();
    look();
    EXPECT_EQ(seen, "-++--+-");
}

} // namespace
