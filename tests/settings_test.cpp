// The settings file: where start-up takes the table from, and how it is read.
#include "harness.h"

#include "core/teamtable.h"
#include "files/fileio.h"
#include "files/settings.h"
#include "headless/headless.h"
#include "sample/samplegame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The table as the sample game alone gives it.
std::vector<uint8_t> tablefromgame(const TempDir& dir) {
    // The game and settings files are looked up in the working directory, so the directory is
    // entered for the length of this call.
    InDirectory in(dir.path);
    resetteamtable();
    EXPECT_EQ(identifygame(), exitok);
    EXPECT_EQ(readgametables(), exitok);
    return tablebytes();
}

// Runs start-up's loading on a table reset beforehand, so nothing from an earlier load can pass
// for a result. What it prints is captured, and handed over only when the caller gives a place for
// it. The game file is closed before returning, so a test that has to see it left open calls
// loadgamedata itself.
ExitCode load(const TempDir& dir, std::string* output = nullptr) {
    InDirectory in(dir.path);
    resetteamtable();
    testing::internal::CaptureStdout();
    ExitCode result = loadgamedata();
    std::string printed = testing::internal::GetCapturedStdout();
    if (output)
        *output = printed;
    fileclose(gamefile);
    return result;
}

// Ends without a newline, because the cursor stays behind the prompt; the tests compare this text
// exactly.
const std::string corrupt =
    "PADO.DTA corrupt, proceeding with defaults from GP.EXE.\nPress <ENTER>";

TEST(Settings, NoFileMeansTheGameSilently) {
    TempDir dir;
    makesamplegame(dir);
    // Taken before the load under test, which resets the shared table; the vector keeps its own
    // copy of the bytes.
    std::vector<uint8_t> expected = tablefromgame(dir);
    std::string output;
    EXPECT_EQ(load(dir, &output), exitok);
    EXPECT_EQ(output, "");
    EXPECT_EQ(tablebytes(), expected);
}

TEST(Settings, FileOfAnotherSizeIsReportedAndSkipped) {
    TempDir dir;
    makesamplegame(dir);
    std::vector<uint8_t> expected = tablefromgame(dir);
    // The known sizes are 1494 (18 records of 83 bytes) and 2360 (20 records of 118). The list
    // tries one byte to either side of each, and an empty file.
    for (size_t size : {0, 1493, 1495, 2359, 2361}) {
        writebytes(dir / "pado.dta", std::vector<uint8_t>(size, 0x11));
        std::string output;
        EXPECT_EQ(load(dir, &output), exitok) << size;
        EXPECT_EQ(output, corrupt) << size;
        EXPECT_EQ(tablebytes(), expected) << size;
    }
}

// Sizes are compared whole: files 4 GiB longer than a known size (sparse, so
// they cost no disk) are of another size.
TEST(Settings, SizesFourGibPastAKnownOneAreNoneOfThem) {
    TempDir dir;
    makesamplegame(dir);
    std::vector<uint8_t> expected = tablefromgame(dir);
    // Cut to 32 bits, 4 GiB + 2360 would be 2360 again and the file would pass for a known one.
    const off_t fourgib = off_t{1} << 32;
    writebytes(dir / "pado.dta", std::vector<uint8_t>(2360, 0x11));
    ASSERT_EQ(truncate((dir / "pado.dta").c_str(), fourgib + 2360), 0);
    std::string output;
    EXPECT_EQ(load(dir, &output), exitok);
    EXPECT_EQ(output, corrupt);
    EXPECT_EQ(tablebytes(), expected);

    // With no settings file left, the second half depends on the size of the game file alone.
    std::filesystem::remove(dir / "pado.dta");
    ASSERT_EQ(truncate((dir / "gp.exe").c_str(), fourgib + firstbuildsize), 0);
    EXPECT_EQ(load(dir, &output), exitgameopen);
    EXPECT_EQ(output, "Version of GP.EXE unknown.\n");
}

TEST(Settings, Format130IsTheTableByteForByte) {
    TempDir dir;
    makesamplegame(dir);
    std::vector<uint8_t> file(2360);
    // Neighbouring bytes differ, starting 7, 138, 13, so a field read from a shifted place would
    // show.
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(i * 131 + 7);
    writebytes(dir / "pado.dta", file);
    std::string output;
    EXPECT_EQ(load(dir, &output), exitok);
    EXPECT_EQ(output, "");
    EXPECT_EQ(tablebytes(), file);
}

TEST(Settings, Format100TakesNumbersFromTheGame) {
    TempDir dir;
    makesamplegame(dir);
    std::vector<uint8_t> game = tablefromgame(dir);
    TeamTable fromgame;
    std::memcpy(fromgame, game.data(), sizeof fromgame);

    std::vector<uint8_t> file(1494);
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(i * 17 + 3);
    writebytes(dir / "pado.dta", file);
    EXPECT_EQ(load(dir), exitok);

    // Driver numbers are compared for all 20 teams. The file has records for teams 0 to 17 only,
    // so the other fields checked for teams 18 and 19 must be zero.
    for (int i = 0; i < 20; ++i) {
        const TeamRecord& team = teamtable[i];
        EXPECT_EQ(std::memcmp(team.drivernumber, fromgame[i].drivernumber, 2), 0);
        EXPECT_EQ(team.padding, 0);
        for (uint8_t byte : team.reserved)
            EXPECT_EQ(byte, 0);
        if (i >= 18) {
            EXPECT_EQ(team.performance, 0);
            EXPECT_EQ(team.qrating[0], 0);
            EXPECT_EQ(team.livery[15], 0);
            EXPECT_EQ(team.teamname[0], 0);
            continue;
        }
        // A record of 83 bytes is the team name (13), performance (2), two driver names (24 each),
        // four ratings and the livery (16).
        const uint8_t* record = &file[83 * i];
        EXPECT_EQ(std::memcmp(team.teamname, record, 13), 0);
        // Low byte first and signed: team 0 has bytes 224 and 241, which make 0xF1E0, or -3616.
        EXPECT_EQ(team.performance, static_cast<int16_t>(record[13] | record[14] << 8));
        EXPECT_EQ(std::memcmp(team.drivername[0], record + 15, 24), 0);
        EXPECT_EQ(std::memcmp(team.drivername[1], record + 39, 24), 0);
        // The ratings lie seat by seat, Q then R, not both Q values first.
        EXPECT_EQ(team.qrating[0], static_cast<int8_t>(record[63]));
        EXPECT_EQ(team.rrating[0], static_cast<int8_t>(record[64]));
        EXPECT_EQ(team.qrating[1], static_cast<int8_t>(record[65]));
        EXPECT_EQ(team.rrating[1], static_cast<int8_t>(record[66]));
        EXPECT_EQ(std::memcmp(team.livery, record + 67, 16), 0);
    }
}

TEST(Settings, FailedRecordReadIsCodeEightWithTheFileLeftOpen) {
    TempDir dir;
    makesamplegame(dir);
    writebytes(dir / "pado.dta", std::vector<uint8_t>(2360, 1));
    InDirectory in(dir.path);
    // Operations: the two directory searches, the open, then the 20 records.
    for (int n : {4, 23}) {
        resetteamtable();
        // With three operations before the records, 4 fails the first record and 23 the last. The
        // count starts afresh at each call.
        failfileoperation(n);
        EXPECT_EQ(loadgamedata(), exitsettingsread);
        // Zero cancels the planned failure, so that closing the file and the next round run
        // normally.
        failfileoperation(0);
        EXPECT_NE(gamefile, nullptr);
        fileclose(gamefile);
    }
}

// Written alone, the settings file holds the table byte for byte (format
// 130, over a format-100 file); a failure at any step gives 9 with the old
// file back as it was.
TEST(Settings, WrittenAloneItHoldsTheTableOrTheOldFileBack) {
    TempDir dir;
    makesamplegame(dir);
    ASSERT_EQ(load(dir), exitok);
    teamtable[4].performance = 700;
    const std::vector<uint8_t> table = tablebytes();
    const std::vector<uint8_t> old(1494, 0x22);
    InDirectory in(dir.path);
    writebytes(dir / "pado.dta", old);
    // The counter runs on from the load above, so only the difference tells how many operations
    // one successful write takes. The loop below then fails each of them in turn.
    int start = fileoperationcount();
    ASSERT_EQ(writesettings(), exitok);
    int operations = fileoperationcount() - start;
    EXPECT_EQ(readbytes(dir / "pado.dta"), table);
    for (int n = 1; n <= operations; ++n) {
        // Each round starts from the old file again, so that one round's result cannot hide or
        // cause another's.
        writebytes(dir / "pado.dta", old);
        failfileoperation(n);
        EXPECT_EQ(writesettings(), exitsettingswrite) << "operation " << n;
        failfileoperation(0);
        EXPECT_EQ(readbytes(dir / "pado.dta"), old) << "operation " << n;
        EXPECT_EQ(gamefile, nullptr) << "operation " << n;
    }
}

// Start-up around the key wait, through the whole program.
TEST(SettingsStartup, CorruptFileWaitsForOneKey) {
    TempDir dir;
    makesamplegame(dir);
    writebytes(dir / "pado.dta", std::vector<uint8_t>(100, 0));
    std::string rest =
        std::string(20, '\n') +
        "PADO v1.3\nTeam and driver editor for Formula One Grand Prix\nBelieve it.\n";
    // The key ends the wait, and the press that follows it then ends the program with status 0.
    RunResult run = runheadless(dir, "key\npress 624 192\n", {"names.nam"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, corrupt + rest);
    // Until the key comes, presses do nothing: this one is gone by then.
    RunResult waiting = runheadless(dir, "press 624 192\nrelease\nwait 300\nkey\n", {"names.nam"});
    // 99 means the script ran out with the program still running; a press kept until after the key
    // would have given 0.
    EXPECT_EQ(waiting.status, 99);
    // Without a key at all the wait ends with the input.
    EXPECT_EQ(runheadless(dir, "press 624 192\n", {"names.nam"}).status, 0);
}

// Started from the desktop, the prompt is a message box with the same text;
// the console's lines are still printed.
TEST(SettingsStartup, DesktopStartAsksInAMessageBox) {
    TempDir dir;
    makesamplegame(dir);
    writebytes(dir / "pado.dta", std::vector<uint8_t>(100, 0));
    // The statement runs in a child process, so the desktop setting does not reach other tests.
    // The parent sees only the exit status and standard error, so the child checks the result and
    // the console text itself and reports them as 0 or 1.
    EXPECT_EXIT(
        {
            headlessdesktopstart();
            std::string output;
            ExitCode result = load(dir, &output);
            std::exit(result == exitok && output == corrupt ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        literalregex("message box <<PADO.DTA corrupt, proceeding with defaults from GP.EXE.>>"));
}

TEST(SettingsStartup, UnreadableFileOfKnownSizeFallsBackSilently) {
    TempDir dir;
    makesamplegame(dir);
    writebytes(dir / "pado.dta", std::vector<uint8_t>(2360, 0));
    // The size still matches a known format, so it is opening the file that fails. Permission bits
    // do not stop root, hence the run under another user.
    chmod((dir / "pado.dta").c_str(), 0);
    giveto(dir, nobody);
    RunResult run = runheadless(dir, "press 624 192\n", {"names.nam"}, {.uid = nobody});
    EXPECT_EQ(run.status, 0);
    // Status 0 alone would prove little, since a prompt without a key also ends with the input;
    // the missing message shows that nothing was asked.
    EXPECT_EQ(run.out.find("corrupt"), std::string::npos);
}

} // namespace
