// The edges of every hit region, through pado-headless: a press just inside
// each edge must do what a press in the middle of the region does, and a
// press just outside must do what a press on no region does, judged by what
// a user can see afterwards: the screen, the files, the tones and the exit.
#include "harness.h"

#include "headless/pngimage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

// A region in mouse units, bounds included, and the presses that must come
// before a press on it for the press to change anything.
struct Region {
    std::string name;
    int left, top, right, bottom;
    std::string before = "";
};

// Names the case in test listings.
void PrintTo(const Region& r, std::ostream* out) {
    *out << r.name;
}

std::string press(int x, int y) {
    return "press " + std::to_string(x) + " " + std::to_string(y) + "\nrelease\nwait 400\n";
}

// Mouse units: two per screen column across, one per screen row down.
std::vector<Region> regions() {
    std::vector<Region> table = {
        {"Exit", 624, 192, 639, 199},
        {"Save", 624, 0, 639, 7},
        {"Copy", 254, 100, 354, 116},
        {"Paste", 254, 118, 354, 134},
        // Undo restores the livery that a paste replaced.
        {"Undo", 254, 148, 354, 164, press(300, 126)},
        {"PerformanceDown", 254, 1, 302, 98},
        {"PerformanceUp", 306, 1, 354, 98},
        {"SlotBack", 360, 149, 496, 164},
        {"SlotForward", 500, 149, 636, 164},
        {"PaletteGrid", 360, 4, 613, 99},
        // The small pair steps seat 2's R rating, chosen first.
        {"FieldDown", 520, 180, 550, 196, press(495, 192)},
        {"FieldUp", 560, 180, 590, 196, press(495, 192)},
        // Q of seat 1 is the starting mode; another box is chosen first.
        {"QSeat1", 440, 180, 470, 187, press(495, 192)},
        {"QSeat2", 440, 189, 470, 196},
        {"RSeat1", 480, 180, 510, 187},
        {"RSeat2", 480, 189, 510, 196},
        {"NumberSeat1", 4, 181, 34, 188},
        {"NumberSeat2", 4, 190, 34, 197},
    };
    // A team row spans screen columns 1..123, mouse x 2..247. Row 0 is
    // selected at start-up, so another row is chosen first.
    for (int row = 0; row < 20; ++row)
        table.push_back({"TeamRow" + std::to_string(row), 2, 9 * row + 1, 247, 9 * row + 8,
                         row == 0 ? press(100, 13) : ""});
    return table;
}

bool inside(const Region& r, int x, int y) {
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

// A press that must have the same effect as one at (x, y): the middle of the
// region there, or of the palette cell there (the grid's gaps right of and
// below a cell belong to it), or a place on no region at all.
std::pair<int, int> sameeffect(int x, int y) {
    for (const Region& r : regions()) {
        if (!inside(r, x, y))
            continue;
        if (r.name == "PaletteGrid") {
            int column = (x / 2 - 180) / 8, row = (y - 4) / 6;
            return {2 * (180 + 8 * column + 3), 4 + 6 * row + 2};
        }
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    return {250, 170};
}

// What a user can tell apart after a run.
struct Outcome {
    int status = -1;
    std::vector<uint8_t> screen;
    std::vector<uint8_t> game;
    bool settingswritten = false;
    std::vector<uint8_t> settings;
    int tones = 0;
    std::string err;

    bool operator==(const Outcome& other) const {
        return status == other.status && screen == other.screen && game == other.game &&
               settingswritten == other.settingswritten && settings == other.settings &&
               tones == other.tones;
    }
};

std::string describe(const Outcome& o) {
    return "status " + std::to_string(o.status) + ", " + std::to_string(o.tones) + " tones, " +
           (o.settingswritten ? "settings written" : "no settings file") +
           (o.err.empty() ? "" : ", ") + o.err;
}

class HitRegionEdges : public testing::TestWithParam<Region> {
  protected:
    std::map<std::string, Outcome> runs;

    const Outcome& outcome(const std::string& script) {
        auto found = runs.find(script);
        if (found != runs.end())
            return found->second;
        TempDir game, captures;
        makesamplegame(game);
        RunResult result =
            runheadless(game, script, {"names.nam"}, {.screen = captures / "screen.png"});
        Outcome o;
        o.status = result.status;
        IndexedImage image;
        if (readindexedpng(captures / "screen.png", image))
            o.screen = image.pixels;
        o.game = readbytes(game / "gp.exe");
        o.settingswritten = std::filesystem::exists(game / "pado.dta");
        o.settings = readbytes(game / "pado.dta");
        o.tones = count(result.trace, " sound ");
        o.err = result.err;
        return runs[script] = o;
    }
};

TEST_P(HitRegionEdges, JustInsideActsJustOutsideDoesNot) {
    const Region& r = GetParam();
    auto [middlex, middley] = sameeffect((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Without a visible effect in the middle, the edges would prove nothing.
    ASSERT_FALSE(outcome(r.before + press(middlex, middley)) == outcome(r.before + press(250, 170)))
        << r.name << ": a press in the middle changes nothing";

    int midx = (r.left + r.right) / 2, midy = (r.top + r.bottom) / 2;
    const struct {
        const char* edge;
        int x, y, outx, outy;
    } edges[] = {
        {"left", r.left, midy, r.left - 1, midy},
        {"right", r.right, midy, r.right + 1, midy},
        {"top", midx, r.top, midx, r.top - 1},
        {"bottom", midx, r.bottom, midx, r.bottom + 1},
    };
    for (const auto& e : edges) {
        for (auto [x, y, side] : {std::tuple{e.x, e.y, "inside"}, {e.outx, e.outy, "outside"}}) {
            // Beyond the mouse's range no press can land.
            if (x < 0 || x >= 640 || y < 0 || y >= 200)
                continue;
            auto [samex, samey] = sameeffect(x, y);
            EXPECT_TRUE(inside(r, x, y) == (std::string(side) == "inside"));
            const Outcome& got = outcome(r.before + press(x, y));
            const Outcome& want = outcome(r.before + press(samex, samey));
            EXPECT_TRUE(got == want)
                << r.name << ": press at (" << x << ", " << y << "), just " << side << " the "
                << e.edge << " edge, should act as one at (" << samex << ", " << samey << "): got "
                << describe(got) << ", want " << describe(want)
                << (got.screen != want.screen ? "; screens differ" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, HitRegionEdges, testing::ValuesIn(regions()),
                         [](const testing::TestParamInfo<Region>& info) {
                             return info.param.name;
                         });

} // namespace
