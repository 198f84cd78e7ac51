// What the desktop program keeps and checks around its window: the name file
// a desktop start refuses, the state file it remembers, and the wrapping of
// a box's text.
#include "desktop/boxtext.h"
#include "desktop/desktopgame.h"
#include "desktop/desktopstate.h"
#include "files/gamedirectory.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <filesystem>
#include <iterator>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(DesktopGame, TheGamesOwnFilesAreNoNameFile) {
    TempDir dir;
    for (const char* name : {"GP.EXE", "gp.bak", "Pado.Dta", "pado.jnl", "names.nam", "other.txt"})
        writetext(dir / name, name);
    ASSERT_EQ(link((dir / "GP.EXE").c_str(), (dir / "linked.nam").c_str()), 0);
    ASSERT_EQ(symlink("pado.jnl", (dir / "journal.nam").c_str()), 0);
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {"GP.EXE", true},       {"gp.exe", true},      // by name, whatever the case, even absent
        {"gp.bak", true},       {"GP.BAK", true},      //
        {"Pado.Dta", true},     {"pado.jnl", true},    //
        {"linked.nam", true},                          // the game under another name
        {"journal.nam", true},                         // a link to the journal
        {"names.nam", false},   {"other.txt", false},  // anything else is the user's
        {"missing.nam", false}, {"gp.exe.nam", false}, //
    };
    for (const auto& c : cases)
        EXPECT_EQ(gameownfile(dir / c.name), c.own) << c.name;
    // A bare name is looked for in the working directory.
    std::string before = currentdirectory();
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    EXPECT_TRUE(gameownfile("linked.nam"));
    EXPECT_FALSE(gameownfile("names.nam"));
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(gameownfilemessage(dir / "GP.EXE"),
              "GP.EXE is one of the game's own files. Choose the name file, the file of team and "
              "driver names (usually ending in .nam).");
}

// A folder given in place of the name file opens the game there when the
// name file is plain to see, else the dialog in it.
TEST(DesktopGame, AFolderGivenNamesItsGamesOnlyNameFile) {
    TempDir games;
    const struct {
        const char* folder;
        std::vector<const char*> files;
        const char* namefile; // nullptr: the dialog
    } cases[] = {
        {"one", {"GP.EXE", "NAMES.NAM", "gp.bak"}, "NAMES.NAM"},
        {"lower", {"gp.exe", "season.Nam"}, "season.Nam"},
        {"two", {"gp.exe", "a.nam", "b.NAM"}, nullptr},
        {"none", {"gp.exe", "names.txt", ".nam"}, nullptr},
        {"nogame", {"names.nam", "gp.exe.nam"}, nullptr},
        // A folder of that name is no name file.
        {"folder", {"gp.exe", "names.nam", "old.nam/"}, "names.nam"},
    };
    for (const auto& c : cases) {
        std::string folder = games / c.folder;
        std::filesystem::create_directory(folder);
        for (std::string file : c.files) {
            if (file.back() == '/')
                std::filesystem::create_directory(folder + "/" + file);
            else
                writetext(folder + "/" + file, file);
        }
        std::string expected = c.namefile ? folder + "/" + c.namefile : "";
        for (const std::string& given : {folder, folder + "/"}) {
            SCOPED_TRACE(given);
            std::string found = "unchanged", namefile = "unchanged";
            EXPECT_TRUE(givenfolder(given, found, namefile));
            EXPECT_EQ(found, folder);
            EXPECT_EQ(namefile, expected);
        }
    }
    // A relative folder comes back whole; a file or nothing is no folder.
    InDirectory in(games.path);
    std::string found, namefile;
    EXPECT_TRUE(givenfolder("one", found, namefile));
    EXPECT_EQ(found, games / "one");
    EXPECT_EQ(namefile, games / "one/NAMES.NAM");
    for (const char* path : {"one/NAMES.NAM", "missing", ""})
        EXPECT_FALSE(givenfolder(path, found, namefile)) << path;
}

// pado.exe's command line, from the desktop: the game's directory comes
// with a dropped name file unless the working directory already is it.
TEST(DesktopGame, AStartWithoutConsoleChoosesUnlessAtTheGame) {
    TempDir game;
    TempDir elsewhere;
    writetext(game / "GP.EXE", "game");
    writetext(game / "names.nam", "names");
    std::filesystem::create_directory(game / "old");
    using Line = std::vector<std::string>;
    const struct {
        const char* where;
        Line given;
        Line started;
    } cases[] = {
        {"game", {"pado"}, {"pado", "--choose"}},
        {"elsewhere", {"pado"}, {"pado", "--choose"}},
        // A shortcut in the game's directory: as on the command line.
        {"game", {"pado", "names.nam"}, {"pado", "names.nam"}},
        // Dropped from elsewhere, or given with its directory.
        {"elsewhere", {"pado", "names.nam"}, {"pado", "--choose", "names.nam"}},
        {"game", {"pado", "old/names.nam"}, {"pado", "--choose", "old/names.nam"}},
        // The game's own file is never the name file; the dialog tells so.
        {"game", {"pado", "gp.exe"}, {"pado", "--choose", "gp.exe"}},
        // A folder dropped, even one in the game's directory.
        {"game", {"pado", "old"}, {"pado", "--choose", "old"}},
        // Options and longer command lines are left to the command line.
        {"elsewhere", {"pado", "--help"}, {"pado", "--help"}},
        {"elsewhere", {"pado", "a.nam", "b.nam"}, {"pado", "a.nam", "b.nam"}},
    };
    std::string before = currentdirectory();
    for (const auto& c : cases) {
        std::string where = std::string(c.where) == "game" ? game.path : elsewhere.path;
        ASSERT_EQ(chdir(where.c_str()), 0);
        EXPECT_EQ(desktoparguments(c.given), c.started) << c.where << " " << c.given.back();
    }
    ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST(DesktopState, WrittenAndReadBack) {
    TempDir dir;
    DesktopState state;
    state.window = {true, -40, 25, 960, 720, true};
    for (int i = 0; i < 10; ++i)
        addrecentgame(state, "/games/gp" + std::to_string(i) + "/names.nam");
    // The same game again moves to the front rather than twice in the list.
    addrecentgame(state, "/games/gp5/names.nam");
    ASSERT_EQ(state.games.size(), rememberedgames);
    EXPECT_EQ(state.games[0], "/games/gp5/names.nam");
    EXPECT_EQ(state.games[1], "/games/gp9/names.nam");
    EXPECT_EQ(state.games.back(), "/games/gp2/names.nam");
    // A path with a line break would break the file; it is not remembered.
    addrecentgame(state, "/games/a\nb/names.nam");
    EXPECT_EQ(state.games[0], "/games/gp5/names.nam");

    // The directory is made when missing.
    std::string path = dir / "state/pado/state";
    ASSERT_TRUE(writedesktopstate(path, state));
    DesktopState read = readdesktopstate(path);
    EXPECT_EQ(read.games, state.games);
    EXPECT_TRUE(read.window.known);
    EXPECT_EQ(read.window.x, -40);
    EXPECT_EQ(read.window.y, 25);
    EXPECT_EQ(read.window.width, 960);
    EXPECT_EQ(read.window.height, 720);
    EXPECT_TRUE(read.window.fullscreen);
    EXPECT_EQ(readtext(path), formatdesktopstate(state));
}

TEST(DesktopState, ADamagedFileIsIgnoredWhole) {
    const std::string good = "pado state 1\nwindow 10 20 640 480 0\ngame /g/names.nam\n";
    ASSERT_EQ(parsedesktopstate(good).games.size(), 1u);
    ASSERT_TRUE(parsedesktopstate(good).window.known);
    EXPECT_TRUE(parsedesktopstate("pado state 1\n").games.empty());
    const char* damaged[] = {
        "",
        "pado state 2\ngame /g/names.nam\n",                       // another version
        "pado state 1\nwindow 10 20 640 480 0\ngame /g/names.nam", // cut short
        "pado state 1\nwindow 10 20 640\n",                        // a field missing
        "pado state 1\nwindow 10 20 640 480 0 7\n",                // one too many
        "pado state 1\nwindow 10 20 0 480 0\n",                    // no size
        "pado state 1\nwindow 10 20 640 480 2\n",                  // full screen neither
        "pado state 1\nwindow 1e3 20 640 480 0\n",                 // not a whole number
        "pado state 1\nwindow 99999999 20 640 480 0\n",            // beyond any desktop
        "pado state 1\nwindow 1 2 640 480 0\nwindow 1 2 640 480 0\n",
        "pado state 1\ngame \n",               // an empty path
        "pado state 1\nrecent /g/names.nam\n", // an unknown line
        "\177ELF\2\1\1",                       // another file altogether
    };
    for (const char* text : damaged) {
        DesktopState state = parsedesktopstate(text);
        EXPECT_TRUE(state.games.empty() && !state.window.known) << text;
    }
    // Missing, a directory, or larger than any state file: the empty state.
    TempDir dir;
    EXPECT_TRUE(readdesktopstate(dir / "missing").games.empty());
    EXPECT_TRUE(readdesktopstate(dir.path).games.empty());
    // (Read whole, the large one would be a good state: a game of a long path.)
    std::string large = good + "game /" + std::string(70000, 'g') + "/names.nam\n";
    ASSERT_FALSE(parsedesktopstate(large).games.empty());
    writetext(dir / "large", large);
    EXPECT_TRUE(readdesktopstate(dir / "large").games.empty());
    EXPECT_TRUE(readdesktopstate("").games.empty());
}

// A write that fails (here past a file size limit, which holds for root
// too), or a rename onto a directory, keeps the old state and leaves no
// file of its own.
TEST(DesktopState, AFailedWriteLeavesTheOldFile) {
    TempDir dir;
    std::string path = dir / "state";
    DesktopState state;
    addrecentgame(state, "/g/names.nam");
    ASSERT_TRUE(writedesktopstate(path, state));
    const std::string before = readtext(path);
    addrecentgame(state, "/h/names.nam");
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4, 4};
        _exit(setrlimit(RLIMIT_FSIZE, &limit) != 0 ? 2 : writedesktopstate(path, state) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readtext(path), before);
    std::filesystem::create_directories(dir / "taken/state/inside");
    EXPECT_FALSE(writedesktopstate(dir / "taken/state", state));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                            std::filesystem::directory_iterator()),
              2);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "taken"),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_FALSE(writedesktopstate("", state));
}

TEST(DesktopState, NoPlaceToWriteIsAFailureWithoutLeftovers) {
    TempDir dir;
    writetext(dir / "file", "x");
    DesktopState state;
    addrecentgame(state, "/g/names.nam");
    EXPECT_FALSE(writedesktopstate(dir / "file/pado/state", state));
    EXPECT_EQ(readtext(dir / "file"), "x");
}

TEST(BoxText, WrapsWordsAndGivesAPathItsOwnLines) {
    const std::string longpath = "/home/player/" + std::string(70, 'd') + "/games/gp";
    const struct {
        std::string text;
        size_t columns;
        std::string wrapped;
    } cases[] = {
        {"Short enough.", 60, "Short enough."},
        {"one two three four", 9, "one two\nthree\nfour"},
        // A path stands alone, its full stop with it.
        {"There is no gp.exe in /dos/gp. Choose again.", 60,
         "There is no gp.exe in\n/dos/gp.\nChoose again."},
        // A path longer than a line breaks after its separators.
        {"In " + longpath + ".", 60,
         "In\n/home/player/\n" + std::string(60, 'd') + "\n" + std::string(10, 'd') + "/games/gp."},
        // Paragraphs stay; a line that starts with a space is a command to
        // type, kept as it is.
        {"First line here.\n\n    cd ~/dos/gp and more words than fit", 10,
         "First line\nhere.\n\n    cd ~/dos/gp and more words than fit"},
        // A separator in a piece's last column ends that piece.
        {"See /abcdefgh/ijklmnop", 10, "See\n/abcdefgh/\nijklmnop"},
        // One just past it does not: no piece is wider than a line.
        {"See /abcdefghi/jk", 10, "See\n/\nabcdefghi/\njk"},
        {"See C:\\games\\gpdata\\x", 9, "See\nC:\\games\\\ngpdata\\x"},
        {"averyveryverylongword", 8, "averyver\nyverylon\ngword"},
        {"trailing break\n", 60, "trailing break\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wraptext(c.text, c.columns), c.wrapped) << c.text;
    // No line of the box for a game in a deep directory is wider than asked.
    std::istringstream lines(wraptext("There is no gp.exe in " + longpath + longpath +
                                          ".\n\nChoose the name file in the game's directory, "
                                          "the one that holds gp.exe.",
                                      60));
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 60u) << line;
}

} // namespace
