// A soak through pado-headless: many runs of random presses and releases on
// one generated game, each ending with "X" (most of them right after a "W").
// After every run the files must be sound: only a save changes them, the
// settings file is a whole table whose edited values lie within their ranges,
// and the game holds the same tables as the settings file.
//
// PADO_SOAK_PRESSES sets how many presses in all (default 10000).
#include "harness.h"

#include "core/teamtable.h"
#include "sample/samplegame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

struct Box {
    int left, top, right, bottom;
};

// The press regions of the screen, in mouse units, to aim most presses at.
constexpr Box targets[] = {
    {624, 0, 639, 7},     {254, 100, 354, 116}, {254, 118, 354, 134}, {254, 148, 354, 164},
    {254, 1, 302, 98},    {306, 1, 354, 98},    {360, 149, 496, 164}, {500, 149, 636, 164},
    {360, 4, 613, 99},    {520, 180, 550, 196}, {560, 180, 590, 196}, {440, 180, 470, 196},
    {480, 180, 510, 196}, {4, 181, 34, 197},    {2, 1, 247, 179},
};

std::string randompress(std::mt19937& random) {
    std::uniform_int_distribution<int> percent(0, 99);
    int x, y;
    do {
        if (percent(random) < 15) {
            x = std::uniform_int_distribution<int>(0, 639)(random);
            y = std::uniform_int_distribution<int>(0, 199)(random);
        } else {
            const Box& box =
                targets[std::uniform_int_distribution<size_t>(0, std::size(targets) - 1)(random)];
            x = std::uniform_int_distribution<int>(box.left, box.right)(random);
            y = std::uniform_int_distribution<int>(box.top, box.bottom)(random);
        }
    } while (x >= 624 && y >= 192); // "X" only at the end of a run
    return "press " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

void checksettings(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& game) {
    ASSERT_EQ(bytes.size(), sizeof(TeamTable));
    TeamTable table;
    std::memcpy(table, bytes.data(), sizeof table);
    bool seen[256] = {};
    const GameTableOffsets& at = firstbuildoffsets;
    for (int i = 0; i < teamcount; ++i) {
        const TeamRecord& team = table[i];
        EXPECT_GE(team.performance, 100) << "team " << i;
        EXPECT_LE(team.performance, 999) << "team " << i;
        for (int seat = 0; seat < 2; ++seat) {
            int8_t number = team.drivernumber[seat];
            EXPECT_GE(number, 0);
            EXPECT_LE(number, 40);
            EXPECT_GE(team.qrating[seat], 1);
            EXPECT_LE(team.qrating[seat], 34);
            EXPECT_GE(team.rrating[seat], 1);
            EXPECT_LE(team.rrating[seat], 34);
            // The save refuses duplicates, so a saved table has none.
            if (number != 0) {
                EXPECT_FALSE(seen[static_cast<uint8_t>(number)]) << "number " << int(number);
                seen[static_cast<uint8_t>(number)] = true;
            }
            if (i < gameteamcount) {
                EXPECT_EQ(static_cast<int8_t>(game[at.drivernumbers + 2 * i + seat]), number);
                if (number >= 1 && number <= 36) {
                    EXPECT_EQ(static_cast<int8_t>(game[at.qratings + number - 1]),
                              team.qrating[seat]);
                    EXPECT_EQ(static_cast<int8_t>(game[at.rratings + number - 1]),
                              team.rrating[seat]);
                }
            }
        }
        if (i < gameteamcount) {
            EXPECT_EQ(std::memcmp(&game[at.colours + 16 * i], team.livery, 16), 0);
            EXPECT_EQ(static_cast<int16_t>(game[at.performance + 2 * i] |
                                           game[at.performance + 2 * i + 1] << 8),
                      team.performance);
        }
    }
}

TEST(Soak, RandomPressesKeepTheFilesSound) {
    long presses = 10000;
    if (const char* setting = std::getenv("PADO_SOAK_PRESSES"))
        presses = std::atol(setting);
    constexpr int pressesperrun = 500;

    TempDir dir;
    makesamplegame(dir);
    const std::vector<uint8_t> original = readbytes(dir / "gp.exe");
    const GameTableOffsets& at = firstbuildoffsets;
    // Bytes outside the tables the save writes must never change.
    std::vector<bool> writable(original.size(), false);
    for (int i = 0; i < 5; ++i)
        writable[at.marker + i] = true;
    for (int i = 0; i < 40; ++i)
        writable[at.drivernumbers + i] = true;
    for (int i = 0; i < 40 + 40 + 40 + 320; ++i)
        writable[at.performance + i] = true;

    std::mt19937 random(20261217);
    int written = 0, refused = 0, runs = 0;
    for (long done = 0, run = 0; done < presses; done += pressesperrun, ++run) {
        std::vector<uint8_t> gamebefore = readbytes(dir / "gp.exe");
        std::vector<uint8_t> settingsbefore = readbytes(dir / "pado.dta");
        bool endswithsave = run % 4 != 3;
        std::string script;
        for (int i = 0; i < pressesperrun; ++i) {
            script += randompress(random);
            script += "wait " + std::to_string(random() % 700) + "\nrelease\n";
            script += "wait " + std::to_string(random() % 400) + "\n";
        }
        if (endswithsave)
            script += "press 630 3\nrelease\nwait 1000\n";
        script += "press 630 195\n";

        RunResult result = runheadless(dir, script, {samplenamefilename});
        ASSERT_EQ(result.status, 0) << "run " << run << "\n" << result.err;
        ASSERT_EQ(result.err, "") << "run " << run;

        std::vector<uint8_t> game = readbytes(dir / "gp.exe");
        ASSERT_EQ(game.size(), original.size());
        for (size_t i = 0; i < game.size(); ++i) {
            if (!writable[i]) {
                ASSERT_EQ(game[i], original[i]) << "run " << run << " byte " << i;
            }
        }
        // Nothing here may make a save fail; only duplicates may refuse one.
        EXPECT_EQ(result.trace.find(" sound 100\n"), std::string::npos) << "run " << run;
        bool anysave = result.trace.find(" sound 600\n") != std::string::npos;
        ++runs;
        written += count(result.trace, " sound 600\n");
        refused += count(result.trace, " sound 150\n");
        if (!anysave) {
            EXPECT_EQ(game, gamebefore) << "run " << run;
            EXPECT_EQ(readbytes(dir / "pado.dta"), settingsbefore) << "run " << run;
        }
        if (std::filesystem::exists(dir / "pado.dta"))
            checksettings(readbytes(dir / "pado.dta"), game);
        if (testing::Test::HasFailure())
            break;
    }
    std::printf("soak: %ld presses in %d runs, %d saves written, %d refused for duplicates\n",
                presses, runs, written, refused);
}

} // namespace
