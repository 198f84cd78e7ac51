// Start-up and exit through pado-headless: messages, order and exit status.
#include "harness.h"

#include "core/startup.h"
#include "core/teamtable.h"
#include "files/fileio.h"
#include "files/gametables.h"
#include "files/settings.h"
#include "headless/headless.h"
#include "sample/samplegame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <unistd.h>

namespace {

// Ends with a line feed, so the tests join the closing line straight on. Being a plain pointer, it
// has to be wrapped in std::string before another literal can be added to it.
constexpr const char* banner = "PADO v1.3\nTeam and driver editor for Formula One Grand Prix\n";
// The top left corner of the exit region, which spans 624..639 by 192..199 in mouse units.
constexpr const char* pressexit = "press 624 192\n";
// One line feed per team as the name file's drivers are read.
const std::string namefeeds(20, '\n');

// The directory is left empty on purpose: had the game been looked for first, the status would be
// 1, not 4.
TEST(Startup, WrongArgumentCountPrintsUsage) {
    TempDir dir;
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"a", "b"}}) {
        RunResult run = runheadless(dir, pressexit, args);
        EXPECT_EQ(run.status, 4);
        EXPECT_EQ(run.out,
                  std::string(banner) + "Believe it.\nUsage: PADO filename_of_name_file\n");
    }
}

TEST(Startup, UsageIsCheckedBeforeAnyFileIsTouched) {
    TempDir dir;
    makesamplegame(dir);
    InDirectory in(dir.path);
    char program[] = "pado";
    char* argv[] = {program, nullptr};
    // The child reports how many file operations ran before it ended (this
    // process may have run others before).
    static int before;
    before = fileoperationcount();
    EXPECT_EXIT(
        {
            std::atexit(
                [] { std::fprintf(stderr, "operations=%d\n", fileoperationcount() - before); });
            startup(1, argv);
        },
        testing::ExitedWithCode(4), "operations=0");
}

TEST(Startup, MissingGameEndsWithCodeOne) {
    // Whatever pado.dta beside it holds: none, a corrupt one, whose prompt
    // is never shown, or a whole one.
    for (std::size_t settings : {0, 5, 2360}) {
        TempDir dir;
        writetext(dir / "names.nam", std::string(1220, '\0'));
        if (settings)
            writetext(dir / "pado.dta", std::string(settings, '\x01'));
        RunResult run = runheadless(dir, pressexit, {"names.nam"});
        EXPECT_EQ(run.status, 1) << settings;
        EXPECT_EQ(run.out, std::string(banner) + "Believe it.\nCan't open file gp.exe\n")
            << settings;
    }
}

// A game (read for its table when there are no settings) or a settings
// file that fails to be read or positioned in, or a name file that fails to
// be read, ends the program with that failure's code and line, and the file
// it was reading closed.
TEST(StartupOnLinux, AFileThatFailsToBeReadEndsWithItsCode) {
    const struct {
        const char* probe;
        bool settings;
        int status;
        const char* line;
    } cases[] = {
        {"PADO_PROBE_SEEK_FAILS=gp.exe", false, 2, "Error reading file gp.exe\n"},
        {"PADO_PROBE_READ_FAILS=gp.exe", false, 3, "Error reading file gp.exe\n"},
        {"PADO_PROBE_READ_FAILS=names.nam", false, 7, "Error reading file names.nam\n"},
        {"PADO_PROBE_READ_FAILS=pado.dta", true, 8, "Error reading file pado.dta\n"},
    };
    const char* asan = std::getenv("ASAN_OPTIONS");
    for (const auto& c : cases) {
        TempDir dir;
        makesamplegame(dir);
        if (c.settings)
            writebytes(dir / "pado.dta", std::vector<uint8_t>(format130size, 3));
        RunOptions options;
        options.environment = {"LD_PRELOAD=" PADO_FILEPROBE, c.probe, "PADO_PROBE_OPEN_AT_EXIT=1",
                               std::string("ASAN_OPTIONS=") +
                                   (asan && *asan ? std::string(asan) + ":" : "") +
                                   "verify_asan_link_order=0"};
        RunResult run = runheadless(dir, pressexit, {"names.nam"}, options);
        EXPECT_EQ(run.status, c.status) << c.probe;
        EXPECT_EQ(run.out, std::string(banner) + "Believe it.\n" + c.line) << c.probe;
        // Open are the scripted backend's trace and the handle on gp.exe
        // that holds the save lock until the process ends.
        EXPECT_EQ(run.err, "probe: exit\nprobe: open trace\nprobe: open gp.exe\n") << c.probe;
    }
}

// Started from the desktop, a failure at start-up is also shown in a message
// box: every line the console has for it, without the last line end, and for
// a missing game or one of no known size the directory that was searched.
TEST(Startup, DesktopStartShowsFailuresInAMessageBox) {
    TempDir dir;
    makesamplegame(dir);
    std::filesystem::create_directory(dir / "nogame");
    std::filesystem::copy_file(dir / "names.nam", dir / "nogame/names.nam");
    std::string nogame = std::filesystem::canonical(dir / "nogame").string();
    std::filesystem::create_directory(dir / "unknown");
    std::filesystem::copy_file(dir / "names.nam", dir / "unknown/names.nam");
    writetext(dir / "unknown/gp.exe", std::string(1000, 'x'));
    std::string unknown = std::filesystem::canonical(dir / "unknown").string();
    struct Case {
        std::string directory;
        std::vector<std::string> args;
        int status;
        std::string box;
    };
    const Case cases[] = {
        {dir.path, {}, 4, "Usage: PADO filename_of_name_file"},
        {dir.path, {"nosuch.nam"}, 6, "Can't open file nosuch.nam"},
        {nogame, {"names.nam"}, 1, "Can't open file gp.exe\n\nThe directory searched: " + nogame},
        {unknown,
         {"names.nam"},
         1,
         "Version of GP.EXE unknown.\nCan't open file gp.exe\n\nThe directory searched: " +
             unknown},
    };
    for (const Case& c : cases) {
        InDirectory in(c.directory);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "pado");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        EXPECT_EXIT(
            {
                headlessdesktopstart();
                startup(static_cast<int>(args.size()), argv.data());
            },
            testing::ExitedWithCode(c.status), literalregex("message box <<" + c.box + ">>"))
            << c.box;
    }
}

// One byte either side of each known size: 321715, 321717, 321877 and 321879. The contents are
// otherwise those of a good game, so the size alone decides. After the extra first line, the
// ending is the same as for a missing game.
TEST(Startup, GameOfUnknownSizeIsRefusedBeforeTheBanner) {
    for (int32_t size :
         {firstbuildsize - 1, firstbuildsize + 1, secondbuildsize - 1, secondbuildsize + 1}) {
        TempDir dir;
        makesamplegame(dir);
        std::vector<uint8_t> game = readbytes(dir / "gp.exe");
        game.resize(static_cast<size_t>(size));
        writebytes(dir / "gp.exe", game);
        RunResult run = runheadless(dir, pressexit, {"names.nam"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "Version of GP.EXE unknown.\n" + std::string(banner) +
                               "Believe it.\nCan't open file gp.exe\n");
    }
}

TEST(Startup, GameFoundWhateverTheCaseOfItsName) {
    TempDir dir;
    makesamplegame(dir);
    std::rename((dir / "gp.exe").c_str(), (dir / "GP.EXE").c_str());
    EXPECT_EQ(runheadless(dir, pressexit, {"names.nam"}).status, 0);
}

// The name feeds come out during start-up and the banner only at exit, hence their order. Leaving
// without a save must neither alter the game nor create a settings file.
TEST(Startup, ExitRegionEndsWithBannerOnly) {
    TempDir dir;
    makesamplegame(dir);
    std::vector<uint8_t> before = readbytes(dir / "gp.exe");
    RunResult run = runheadless(dir, pressexit, {"names.nam"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, namefeeds + banner + "Believe it.\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readbytes(dir / "gp.exe"), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
}

// The expected lines fit a choice by quarter of the current second: 240 ms is 24 hundredths, the
// first quarter, and 250 ms is 25, the second. 1240 ms is again 24 hundredths, so the first line
// returns. Scripts without a wait therefore expect "Believe it."
TEST(Startup, TaglineFollowsHundredthsAtExit) {
    TempDir dir;
    makesamplegame(dir);
    const struct {
        int wait_ms;
        const char* line;
    } cases[] = {
        {240, "Believe it."},
        {250, "Deregister NOW!"},
        {740, "I feel like killing myself."},
        {750, "Happy birthday Tolvane!"},
        {990, "Happy birthday Tolvane!"},
        {1240, "Believe it."},
    };
    for (const auto& c : cases) {
        std::string script = "wait " + std::to_string(c.wait_ms) + "\n" + pressexit;
        RunResult run = runheadless(dir, script, {"names.nam"});
        EXPECT_EQ(run.out, namefeeds + banner + c.line + "\n") << c.wait_ms;
    }
}

TEST(Startup, ExitRegionBoundsAreInclusive) {
    TempDir dir;
    makesamplegame(dir);
    for (const char* corner : {"press 624 192", "press 639 199", "press 639 192", "press 624 199"})
        EXPECT_EQ(runheadless(dir, std::string(corner) + "\nrelease\n", {"names.nam"}).status, 0)
            << corner;
    // Only the left and top edges have an outside, since 639 and 199 are also the last units of
    // the screen. A press that misses leaves the program running until the script runs out, which
    // gives status 99.
    for (const char* outside : {"press 623 192", "press 624 191"}) {
        RunResult run = runheadless(dir, std::string(outside) + "\nrelease\n", {"names.nam"});
        EXPECT_EQ(run.status, 99) << outside;
        EXPECT_EQ(run.err, "script ended\n");
    }
}

// The output also fixes the order: settings message, prompt, name feeds, then the graphics error.
// With a display, the empty script would end with 99 instead of 255.
TEST(Startup, WithoutADisplayTheFirstDrawingEndsTheProgram) {
    TempDir dir;
    makesamplegame(dir);
    // A settings file of the wrong size also makes start-up wait for a key,
    // which must not hang when the input is not a terminal.
    writebytes(dir / "pado.dta", std::vector<uint8_t>(7, 0));
    RunResult run = runheadless(dir, "", {"names.nam"}, {.withoutdisplay = true});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "PADO.DTA corrupt, proceeding with defaults from GP.EXE.\nPress <ENTER>" +
                           namefeeds +
                           "\nBGI Error: Graphics not initialized (use 'initgraph')\n\n");
    // Why, on standard error only: one line with the display system's
    // reason and what is needed.
    EXPECT_EQ(count(run.err, "\n"), 1) << run.err;
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(run.err.rfind("pado: cannot open its window (", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("not available"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("graphical session"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("DISPLAY"), std::string::npos) << run.err;
}

// Another game tried while one is open (a desktop start's Ctrl+O) leaves
// the open one whole, whatever the other's load comes to, and prints and
// asks nothing.
TEST(Startup, TryingAnotherGameKeepsTheOpenOne) {
    TempDir open;
    makesamplegame(open);
    std::filesystem::rename(open / "gp.exe", open / "GP.EXE");
    writebytes(open / "PADO.DTA", tablebytes());
    InDirectory in(open.path);
    ASSERT_TRUE(loadgameandnames());
    namefilepath = samplenamefilename;
    // An edit not saved.
    teamtable[3].teamname[0] = 'Z';
    std::vector<uint8_t> table = tablebytes();
    int files = openfiles();

    const struct {
        const char* what;
        GameVersion build;
        std::function<void(const TempDir&)> spoil;
        ExitCode code;
        const char* message;
    } cases[] = {
        {"a game that loads", GameVersion::second, [](const TempDir&) {}, exitok, ""},
        {"a damaged pado.dta, not asked about", GameVersion::first,
         [](const TempDir& d) { writetext(d / "pado.dta", "short"); }, exitok, ""},
        {"a name file too short", GameVersion::first,
         [](const TempDir& d) { std::filesystem::resize_file(d / "names.nam", 100); }, exitnameread,
         "Error reading file names.nam"},
        {"no name file", GameVersion::first,
         [](const TempDir& d) { std::filesystem::remove(d / "names.nam"); }, exitnameopen,
         "Can't open file names.nam"},
        {"a game of no known size", GameVersion::first,
         [](const TempDir& d) { std::filesystem::resize_file(d / "gp.exe", 1000); }, exitgameopen,
         "Version of GP.EXE unknown.\nCan't open file gp.exe"},
        {"no game", GameVersion::first,
         [](const TempDir& d) { std::filesystem::remove(d / "gp.exe"); }, exitgameopen,
         "Can't open file gp.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir other;
        makesamplegame(other, c.build);
        c.spoil(other);
        ASSERT_EQ(chdir(other.path.c_str()), 0);
        std::string message = "unchanged";
        testing::internal::CaptureStdout();
        ExitCode code = tryloading(samplenamefilename, message);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_EQ(chdir(open.path.c_str()), 0);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(tablebytes() == table);
        EXPECT_EQ(gameversion, GameVersion::first);
        EXPECT_EQ(gamepath, "GP.EXE");
        EXPECT_EQ(settingsname, "PADO.DTA");
        EXPECT_EQ(namefilepath, samplenamefilename);
        EXPECT_EQ(gamefile, nullptr);
        EXPECT_EQ(namefile, nullptr);
        EXPECT_EQ(openfiles(), files);
    }
}

// A desktop start with no file dialog and no display to show a box on ends
// as failed, and says why on standard error, where nothing else can be read:
// without a name file because there is no dialog to choose one in, with one
// because there is no window (and the graphics error's line goes along).
TEST(Startup, DesktopStartWithoutDisplayOrDialogFailsSayingWhy) {
    TempDir dir;
    makesamplegame(dir);
    TempDir nowhere;
    // Neither zenity nor kdialog on the PATH, no session bus for a portal;
    // what a desktop start remembers stays in the test's directory.
    RunOptions options{.withoutdisplay = true,
                       .silentinput = true,
                       .environment = {"PATH=" + nowhere.path,
                                       "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=",
                                       "XDG_STATE_HOME=" + (nowhere / "state")}};
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::vector<std::string> err;
    } cases[] = {
        {{"--choose"},
         1,
         "",
         {"pado: pado found no file dialog on this desktop", "pado names.nam"}},
        {{"--choose", dir / "names.nam"},
         255,
         namefeeds + "\nBGI Error: Graphics not initialized (use 'initgraph')\n\n",
         {"pado: BGI Error: Graphics not initialized (use 'initgraph')",
          "pado cannot open its window (", "such as an X display named by DISPLAY."}},
    };
    for (const auto& c : cases) {
        RunResult run = runheadless(dir, "", c.args, options);
        EXPECT_EQ(run.status, c.status) << c.args.size();
        EXPECT_EQ(run.out, c.out) << c.args.size();
        // The box's text, wrapped as for a box, on one line again.
        std::string err = run.err;
        for (char& ch : err)
            ch = ch == '\n' ? ' ' : ch;
        for (const std::string& phrase : c.err)
            EXPECT_NE(err.find(phrase), std::string::npos) << phrase << "\n" << run.err;
    }
}

// No press leaves the program here, so the script runs out; that is the ending that writes the
// picture.
TEST(Headless, ScriptEndWritesTheScreen) {
    TempDir dir;
    makesamplegame(dir);
    TempDir out;
    RunResult run = runheadless(dir, "wait 10\n", {"names.nam"}, {.screen = out / "screen.png"});
    EXPECT_EQ(run.status, 99);
    EXPECT_TRUE(std::filesystem::exists(out / "screen.png"));
}

// Directory and script are the same in both runs, so the differing status can come only from the
// arguments.
TEST(Headless, ArgumentsAfterTheSeparatorAreTheCommandLine) {
    TempDir dir;
    makesamplegame(dir);
    // "--" alone gives no argument, so the usage message.
    EXPECT_EQ(runheadless(dir, pressexit, {}).status, 4);
    EXPECT_EQ(runheadless(dir, pressexit, {"names.nam"}).status, 0);
}

} // namespace
