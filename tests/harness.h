// What the tests share: temporary game directories, file bytes, and runs of
// pado-headless with a script.
#pragma once

#include "files/gametables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The editor's own colours as the tests know them, written down apart from
// the drawing code so a check cannot share its mistakes.
namespace testcolour {
constexpr uint8_t panelblue = 5;
constexpr uint8_t background = 7;
constexpr uint8_t white = 8;
constexpr uint8_t rowgrey = 10;
constexpr uint8_t facegrey = 12;
constexpr uint8_t shadowblack = 33;
} // namespace testcolour

// A fresh directory, removed with everything in it when the test ends.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

std::vector<uint8_t> readbytes(const std::string& path);
void writebytes(const std::string& path, const std::vector<uint8_t>& bytes);
void writetext(const std::string& path, const std::string& text);
std::string readtext(const std::string& path);

// The team table's bytes as they stand, as the settings file holds them.
std::vector<uint8_t> tablebytes();
// How often what occurs in text (a trace line, say).
int count(const std::string& text, const std::string& what);

// Writes the sample game of that build into dir.
void makesamplegame(const TempDir& dir, GameVersion build = GameVersion::first);
// Start-up's load of the game in the current directory and of the sample's
// names, in-process, with what they print swallowed; false (and the test's
// failure) when either fails.
[[nodiscard]] bool loadgameandnames();

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
    std::string trace;
};

struct RunOptions {
    // Written to this path when not empty.
    std::string screen{};
    // Runs as this unprivileged user id when not negative, in its group of
    // the same number unless gid says another.
    int uid = -1;
    int gid = -1;
    // Runs the real program instead, with no display to open (the script is unused).
    bool withoutdisplay = false;
    // Standard input is a pipe nobody writes to, so a program that waits for
    // a key hangs the test rather than passing unseen; else it is empty.
    bool silentinput = false;
    // Seconds it may take; one that takes longer hangs, and ends the test.
    int deadline_s = 60;
    // NAME=VALUE settings added to the program's environment.
    std::vector<std::string> environment{};
};

// The number of files this process has open, its standard streams included.
int openfiles();
// Returns once child has ended, leaving it to be waited for; one that has
// not ended within seconds is killed, and the test program ends, failed,
// naming what.
void awaitend(pid_t child, int seconds, const std::string& what);
// Forks as fork() does, with the child in a process group of its own that
// ends with it: once the child has ended, or this process has (however it
// ended: a failed test, a time limit's kill), whatever the child started and
// left running is killed. The pid returned in this process leads the group
// and ends with the child's status; waiting for it, awaitend and killing its
// group act on the child as on a child of fork(). -1 when it cannot fork.
pid_t forkgroup();
// Runs command in dir with its standard output and error captured into
// captures ("out", "err"), as the options say.
RunResult runcommand(const TempDir& dir, std::vector<std::string> command, const TempDir& captures,
                     const RunOptions& options = {});
// Runs pado-headless in dir with the script and the program arguments.
RunResult runheadless(const TempDir& dir, const std::string& script,
                      const std::vector<std::string>& args, const RunOptions& options = {});
// Runs pado-table in dir. Its standard input is a pipe nobody writes to, so a
// key wait would hang the test rather than pass unseen. PADO_TABLE_COMMAND
// runs another build in its place, such as the Windows one through Wine.
RunResult runtable(const TempDir& dir, const std::vector<std::string>& args);
// A regular expression (as death tests take them) that matches exactly text.
std::string literalregex(const std::string& text);
// The window titles of a pado-headless trace, in order, without their times.
std::vector<std::string> titles(const std::string& trace);

// Compares the screen image at actual with the reviewed picture
// tests/reference/NAME.png. A missing reference is written there for review;
// on a difference NAME-actual.png and NAME-diff.png (differing pixels red) are
// written to the build's screens directory. Either way the failure names them.
testing::AssertionResult matchesreference(const std::string& name, const std::string& actual);

// Changes into a directory for in-process tests and back again at the end.
struct InDirectory {
    std::string previous;
    explicit InDirectory(const std::string& path);
    ~InDirectory();
};

// Hands dir and everything in it to an unprivileged user, for the cases that
// need a file the program may not write (root may write anything).
constexpr int nobody = 65534;
void giveto(const TempDir& dir, int uid);
