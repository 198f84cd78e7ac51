// The save's journal and lock: a save cut short at any point, by a kill, by
// an error that persists or by a power cut, leaves both files old or both
// new once the next start has run; two saves never interleave; a journal
// that is not whole or does not fit is never applied.
#include "harness.h"

#include "core/startup.h"
#include "core/teamtable.h"
#include "core/windowtitle.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "files/namefile.h"
#include "files/save.h"
#include "files/settings.h"
#include "headless/headless.h"
#include "powercut.h"
#include "sample/samplegame.h"
#include "table/table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <span>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* leave = "press 624 192\n";
constexpr const char* saveandleave = "press 624 0\nrelease\nwait 2000\npress 624 192\n";
const std::string interrupted = "PADO - the last save was interrupted; nothing was changed";
const std::string notfitting =
    "PADO - pado.jnl does not fit these files: no save until it is removed";

std::vector<std::string> entries(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A CSV for pado-table import that changes the performance of team 1 of
// the table (as the settings file holds it) and nothing else.
std::string seasoncsv(const std::vector<uint8_t>& table) {
    std::string text = "team,performance\n";
    for (int team = 0; team < teamcount; ++team) {
        TeamRecord record;
        std::memcpy(&record, &table[sizeof record * team], sizeof record);
        int performance = record.performance;
        if (team == 0)
            performance = performance == 777 ? 778 : 777;
        text += std::to_string(team + 1) + "," + std::to_string(performance) + "\n";
    }
    return text;
}

// The four states the issue measures a save from.
enum class State { first, later, linked, refusing };
const char* statename(State state) {
    switch (state) {
    case State::first:
        return "first save (no pado.dta, no gp.bak)";
    case State::later:
        return "later save";
    case State::linked:
        return "pado.dta with a second hard link";
    case State::refusing:
        return "the directory refuses new files";
    }
    return "";
}

// Runs the save in a child process, as user (when not negative), with the
// hook armed; its exit status is the number of file operations the save
// made, or 128 + the signal that ended it.
int savechild(int user, void (*hook)(int)) {
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (user >= 0 && (setgid(user) != 0 || setuid(user) != 0))
            _exit(250);
        int start = fileoperationcount();
        setfileoperationhook(hook);
        savegamedata();
        setfileoperationhook(nullptr);
        _exit(std::min(fileoperationcount() - start, 249));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The next start of the editor, leaving at once, in a child process of this
// one as pado-headless would run it, as user (when not negative): only its
// start-up matters, and a fork costs a fraction of a program's start.
RunResult startchild(int user) {
    TempDir captures;
    writetext(captures / "script", leave);
    if (user >= 0 && chown(captures.path.c_str(), user, user) != 0)
        ADD_FAILURE() << "cannot give " << captures.path << " to user " << user;
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (user >= 0 && (setgid(user) != 0 || setuid(user) != 0))
            _exit(250);
        std::string error;
        if (!std::freopen((captures / "out").c_str(), "w", stdout) ||
            !headlessload(captures / "script", error) || !headlesstrace(captures / "trace"))
            _exit(251);
        char program[] = "pado";
        char names[] = "names.nam";
        char* argv[] = {program, names, nullptr};
        startup(2, argv);
    }
    int status = 0;
    waitpid(child, &status, 0);
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readtext(captures / "out");
    result.trace = readtext(captures / "trace");
    return result;
}

int killat = 0;
void killhook(int number) {
    if (number == killat)
        raise(SIGKILL);
}

class Journaled : public testing::Test {
  protected:
    TempDir dir;
    TempDir captures;
    std::vector<uint8_t> oldgame;
    std::vector<uint8_t> oldsettings;
    std::vector<uint8_t> newsettings;
    std::vector<uint8_t> newgame;

    void SetUp() override {
        makesamplegame(dir);
        ASSERT_TRUE(headlesstrace(captures / "trace"));
        oldgame = readbytes(dir / "gp.exe");
        InDirectory in(dir.path);
        ASSERT_TRUE(loadgameandnames());
        oldsettings = tablebytes();
        // An edit in every table the save writes.
        teamtable[0].performance = static_cast<int16_t>(teamtable[0].performance + 1);
        teamtable[17].livery[3] ^= 0x55;
        teamtable[4].qrating[1] = static_cast<int8_t>(teamtable[4].qrating[1] % 34 + 1);
        teamtable[9].rrating[0] = static_cast<int8_t>(teamtable[9].rrating[0] % 34 + 1);
        std::swap(teamtable[2].drivernumber[0], teamtable[3].drivernumber[1]);
        newsettings = tablebytes();
    }

    // The directory back to root's, so that it can be removed.
    void TearDown() override {
        EXPECT_EQ(chmod(dir.path.c_str(), 0755), 0);
        EXPECT_EQ(chown(dir.path.c_str(), 0, 0), 0);
    }

    // The directory as the state has it before the save.
    void prepare(State state) {
        chmod(dir.path.c_str(), 0755);
        for (const std::string& name : entries(dir))
            if (name != samplenamefilename)
                fs::remove(dir / name);
        writebytes(dir / "gp.exe", oldgame);
        if (state != State::first)
            writebytes(dir / "pado.dta", oldsettings);
        if (state == State::later || state == State::linked)
            writebytes(dir / "gp.bak", oldgame);
        if (state == State::linked)
            fs::create_hard_link(dir / "pado.dta", dir / "other.dta");
        if (state == State::refusing) {
            for (const char* name : {"gp.exe", "pado.dta"})
                ASSERT_EQ(chown((dir / name).c_str(), nobody, nobody), 0);
            ASSERT_EQ(chown(dir.path.c_str(), 0, 0), 0);
        }
    }

    int user(State state) const { return state == State::refusing ? nobody : -1; }

    bool settingsold(State state) {
        return state == State::first ? !fs::exists(dir / "pado.dta")
                                     : readbytes(dir / "pado.dta") == oldsettings;
    }
};

// The name of a state in a test's name.
std::string statetag(const testing::TestParamInfo<State>& info) {
    switch (info.param) {
    case State::first:
        return "first";
    case State::later:
        return "later";
    case State::linked:
        return "linked";
    case State::refusing:
        return "refusing";
    }
    return "";
}

// A kill or an error in the save is not a power cut: what the system holds
// stays whole, so the sweeps ask for no flush to reach the disk, which on a
// busy disk took most of their time. Every flush is still an operation that
// can fail or be killed at.
struct NoDiskFlushes {
    NoDiskFlushes() { setdiskflushes(false); }
    ~NoDiskFlushes() { setdiskflushes(true); }
};

// One test for each state, so that they run side by side.
class JournaledKill : public Journaled, public testing::WithParamInterface<State> {};
class JournaledError : public Journaled, public testing::WithParamInterface<State> {};

TEST_P(JournaledKill, AKillAtEveryOperationLeavesBothOldOrBothNewAfterTheNextStart) {
    InDirectory in(dir.path);
    NoDiskFlushes unflushed;
    std::ostringstream table;
    table << "| state before the save | kill points | gp.exe mixed | pado.dta mixed | "
             "one old, one new | gp.bak truncated | files left behind |\n"
          << "|---|---|---|---|---|---|---|\n";
    {
        const State state = GetParam();
        const std::string name = statename(state);
        prepare(state);
        int operations = savechild(user(state), nullptr);
        ASSERT_LT(operations, 128) << name;
        newgame = readbytes(dir / "gp.exe");
        ASSERT_EQ(readbytes(dir / "pado.dta"), newsettings) << name;
        ASSERT_NE(newgame, oldgame) << name;

        int gamemixed = 0, settingsmixed = 0, pairmixed = 0, backuptruncated = 0, left = 0;
        for (int k = 1; k <= operations; ++k) {
            prepare(state);
            killat = fileoperationcount() + k;
            ASSERT_EQ(savechild(user(state), killhook), 128 + SIGKILL) << name << " " << k;
            const std::string where = name + ", killed before operation " + std::to_string(k);
            bool evidence = fs::exists(dir / "pado.jnl") || fs::exists(dir / "gp.bak.tmp");

            RunResult run = startchild(user(state));
            EXPECT_EQ(run.status, 0) << where << run.out;
            std::vector<uint8_t> game = readbytes(dir / "gp.exe");
            bool gameold = game == oldgame, gamenew = game == newgame;
            bool setold = settingsold(state);
            bool setnew = readbytes(dir / "pado.dta") == newsettings;
            gamemixed += !gameold && !gamenew;
            settingsmixed += !setold && !setnew;
            bool consistent = (gameold && setold) || (gamenew && setnew);
            pairmixed += !consistent && (gameold || gamenew) && (setold || setnew);
            bool backup = fs::exists(dir / "gp.bak");
            backuptruncated += backup && readbytes(dir / "gp.bak") != oldgame;
            bool leftover = fs::exists(dir / "pado.jnl") || fs::exists(dir / "gp.bak.tmp");
            left += leftover;
            std::vector<std::string> shown = titles(run.trace);
            if (state != State::refusing) {
                EXPECT_TRUE(consistent) << where;
                EXPECT_FALSE(leftover) << where;
                EXPECT_TRUE(!backup || readbytes(dir / "gp.bak") == oldgame) << where;
                // The title says what happened: a save cut short, or nothing.
                EXPECT_EQ(shown, evidence ? std::vector<std::string>{interrupted}
                                          : std::vector<std::string>{})
                    << where;
            } else {
                // In place without a journal: a kill may leave the two files
                // apart, and the start says so where the game shows it.
                EXPECT_FALSE(evidence || leftover || backup) << where;
                if (!consistent) {
                    EXPECT_EQ(shown, std::vector<std::string>{"PADO *"}) << where;
                }
            }
            if (state == State::linked) {
                EXPECT_EQ(readbytes(dir / "other.dta"), readbytes(dir / "pado.dta")) << where;
            }
        }
        table << "| " << name << " | " << operations << " | " << gamemixed << " | " << settingsmixed
              << " | " << pairmixed << " | "
              << (state == State::first ? std::to_string(backuptruncated) : "—") << " | " << left
              << " |\n";
    }
    std::cout << "A kill before each file operation of one save, then one start:\n" << table.str();
}

INSTANTIATE_TEST_SUITE_P(States, JournaledKill,
                         testing::Values(State::first, State::later, State::linked,
                                         State::refusing),
                         statetag);

// The saves a power cut is tried in: the editor's, from three states of the
// directory, and pado-table's import (its start, load and save) after a
// first save.
enum class CutSave { first, later, linked, import };
const char* cutsavename(CutSave save) {
    switch (save) {
    case CutSave::first:
        return "first save (no pado.dta, no gp.bak)";
    case CutSave::later:
        return "later save";
    case CutSave::linked:
        return "pado.dta with a second hard link";
    case CutSave::import:
        return "pado-table import (a later save)";
    }
    return "";
}
std::string cutsavetag(const testing::TestParamInfo<CutSave>& info) {
    const char* tags[] = {"first", "later", "linked", "import"};
    return tags[static_cast<int>(info.param)];
}
State cutstate(CutSave save) {
    return save == CutSave::first    ? State::first
           : save == CutSave::linked ? State::linked
                                     : State::later;
}

// The cut the child process makes before operation cutat of its save.
PowerCutDisk* cutdisk = nullptr;
int cutat = 0;
PowerLoss cutloss = PowerLoss::dropped;
unsigned cutseed = 0;
// The child's status once the power is cut; cutchild's answer then.
constexpr int cutstatus = 100;
constexpr int wascut = -1;
void cuthook(int number) {
    if (number == cutat) {
        cutdisk->cut(cutloss, cutseed);
        // A fault the disk found in the child is told by its status.
        _exit(testing::Test::HasFailure() ? cutstatus + 2 : cutstatus);
    }
}

// Runs the save in a child process on a disk that loses power before its
// operation k (1 = its first), or just after the save when it makes fewer:
// wascut when the cut came first, or else the number of operations (-2 or
// less when the child failed).
int cutchild(CutSave save, const std::string& csv, int k, PowerLoss loss, unsigned seed) {
    // The number goes through a pipe: an import makes more operations than
    // an exit status holds.
    int counted[2];
    if (pipe(counted) != 0)
        return -1;
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        PowerCutDisk disk;
        cutdisk = &disk;
        cutloss = loss;
        cutseed = seed;
        int start = fileoperationcount();
        cutat = start + k;
        setfileoperationhook(cuthook);
        if (save == CutSave::import) {
            ImportOutcome outcome;
            if (recoverinterruptedsave(false) != Recovery::none || !loadgameandnames() ||
                !importtable(csv, teamtable, outcome) || savefiles().result != SaveResult::saved)
                _exit(cutstatus + 1);
        } else {
            savegamedata();
        }
        setfileoperationhook(nullptr);
        disk.cut(loss, seed);
        int operations = fileoperationcount() - start;
        bool told = write(counted[1], &operations, sizeof operations) == sizeof operations;
        _exit(told && !testing::Test::HasFailure() ? 0 : 1);
    }
    close(counted[1]);
    int operations = -2;
    if (read(counted[0], &operations, sizeof operations) != sizeof operations)
        operations = -1;
    close(counted[0]);
    int status = 0;
    waitpid(child, &status, 0);
    int ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ended == 0 ? operations : ended == cutstatus ? wascut : -2 - ended;
}

class JournaledPowerCut : public Journaled, public testing::WithParamInterface<CutSave> {};

// What the system had not put on the disk when the power went is lost, kept,
// or kept in part and out of order; what the next start finds then is both
// files old or both new, nothing left behind, and a save that ended is all
// on the disk. The cuts run without flushes to a real disk: the disk that
// counts is the one the test keeps.
TEST_P(JournaledPowerCut, ACutAtEveryOperationLeavesBothOldOrBothNewAfterTheNextStart) {
    InDirectory in(dir.path);
    NoDiskFlushes unflushed;
    const CutSave save = GetParam();
    const State state = cutstate(save);
    const std::string name = cutsavename(save);
    const std::string csv = seasoncsv(oldsettings);
    prepare(state);
    const int operations = cutchild(save, csv, 1 << 20, PowerLoss::kept, 0);
    ASSERT_GT(operations, 0) << name;
    newgame = readbytes(dir / "gp.exe");
    const std::vector<uint8_t> savedsettings = readbytes(dir / "pado.dta");
    ASSERT_NE(newgame, oldgame) << name;
    ASSERT_NE(savedsettings, oldsettings) << name;

    int cuts = 0, bothold = 0, bothnew = 0, bad = 0;
    // One cut after the last operation too: the save has ended by then.
    for (int k = 1; k <= operations + 1; ++k) {
        const std::pair<PowerLoss, unsigned> losses[] = {
            {PowerLoss::dropped, 0},
            {PowerLoss::kept, 0},
            {PowerLoss::scrambled, 3u * k},
            {PowerLoss::scrambled, 3u * k + 1},
            {PowerLoss::scrambled, 3u * k + 2},
        };
#if defined(__SANITIZE_ADDRESS__)
        // A sanitizer's build forks its large process slowly: every
        // operation is still cut dropped, kept and scrambled, once each.
        const auto tried = std::span(losses).first(3);
#else
        const auto tried = std::span(losses);
#endif
        for (const auto& [loss, seed] : tried) {
            prepare(state);
            int ended = cutchild(save, csv, k, loss, seed);
            const std::string where = name + ", cut before operation " + std::to_string(k) +
                                      " (loss " + std::to_string(static_cast<int>(loss)) +
                                      ", seed " + std::to_string(seed) + ")";
            ASSERT_EQ(ended, k <= operations ? wascut : operations) << where;
            RunResult run = startchild(-1);
            EXPECT_EQ(run.status, 0) << where << run.out;
            std::vector<uint8_t> game = readbytes(dir / "gp.exe");
            bool old = game == oldgame && settingsold(state);
            bool saved = game == newgame && readbytes(dir / "pado.dta") == savedsettings;
            bool whole = (old || saved) && (k <= operations || saved) &&
                         !fs::exists(dir / "pado.jnl") && !fs::exists(dir / "gp.bak.tmp") &&
                         (!fs::exists(dir / "gp.bak") || readbytes(dir / "gp.bak") == oldgame) &&
                         (state != State::linked ||
                          readbytes(dir / "other.dta") == readbytes(dir / "pado.dta"));
            EXPECT_TRUE(whole) << where << ": " << testing::PrintToString(entries(dir));
            ++cuts;
            bothold += old;
            bothnew += saved;
            bad += !whole;
        }
    }
    std::cout << "| save | operations | cuts | both old | both new | bad outcomes |\n"
              << "| " << name << " | " << operations << " | " << cuts << " | " << bothold << " | "
              << bothnew << " | " << bad << " |\n";
}

INSTANTIATE_TEST_SUITE_P(Saves, JournaledPowerCut,
                         testing::Values(CutSave::first, CutSave::later, CutSave::linked,
                                         CutSave::import),
                         cutsavetag);

TEST_P(JournaledError, AnErrorThatPersistsFromAnyOperationOnIsUndoneByTheNextStart) {
    InDirectory in(dir.path);
    NoDiskFlushes unflushed;
    {
        const State state = GetParam();
        const std::string name = statename(state);
        prepare(state);
        int start = fileoperationcount();
        ASSERT_EQ(savegamedata().result, SaveResult::saved) << name;
        int operations = fileoperationcount() - start;
        newgame = readbytes(dir / "gp.exe");
        for (int k = 1; k <= operations; ++k) {
            prepare(state);
            failfileoperationsfrom(k);
            SaveOutcome outcome = savegamedata();
            failfileoperation(0);
            const std::string where = name + ", failing from operation " + std::to_string(k);
            EXPECT_EQ(gamefile, nullptr) << where;
            EXPECT_FALSE(savelockheld()) << where;
            RunResult run = startchild(-1);
            EXPECT_EQ(run.status, 0) << where;
            std::vector<uint8_t> game = readbytes(dir / "gp.exe");
            bool bothold = game == oldgame && settingsold(state);
            bool bothnew = game == newgame && readbytes(dir / "pado.dta") == newsettings;
            EXPECT_TRUE(bothold || bothnew) << where;
            // Only a save that got both files on the disk says it saved.
            if (outcome.result == SaveResult::saved) {
                EXPECT_TRUE(bothnew) << where;
            }
            EXPECT_FALSE(fs::exists(dir / "pado.jnl")) << where;
            EXPECT_FALSE(fs::exists(dir / "gp.bak.tmp")) << where;
            if (fs::exists(dir / "gp.bak")) {
                EXPECT_EQ(readbytes(dir / "gp.bak"), oldgame) << where;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(States, JournaledError,
                         testing::Values(State::first, State::later, State::linked), statetag);

// Stops the save, the first time it goes on with the settings file written
// whole and the game not yet, with the journal on the disk.
std::vector<uint8_t> pausedsettings;
bool paused = false;
void pausehook(int) {
    if (!paused && fs::exists("pado.jnl") && readbytes("pado.dta") == pausedsettings) {
        paused = true;
        raise(SIGSTOP);
    }
}

// A journal that is not whole on the disk, its name included, is no
// journal: a failure at any step of its writing is told and leaves none.
TEST(JournalWrite, AFailedStepIsToldAndLeavesNoJournal) {
    TempDir dir;
    InDirectory in(dir.path);
    Journal journal;
    journal.entries.push_back(
        {JournalFile::settings,
         format130size,
         format130size,
         {{0, std::vector<uint8_t>(format130size, 1), std::vector<uint8_t>(format130size, 2)}}});
    bool denied = false;
    int start = fileoperationcount();
    ASSERT_TRUE(writejournal(journal, denied));
    const int operations = fileoperationcount() - start;
    ASSERT_TRUE(fs::remove(dir / "pado.jnl"));
    for (int k = 1; k <= operations; ++k) {
        failfileoperation(k);
        bool written = writejournal(journal, denied);
        failfileoperation(0);
        EXPECT_FALSE(written) << "failing operation " << k;
        EXPECT_FALSE(fs::exists(dir / "pado.jnl")) << "failing operation " << k;
        fs::remove(dir / "pado.jnl");
    }
}

// Putting back a settings file whose size the save changed (an older
// format's, read and saved as the current one) takes a write and a cut: a
// failure at any step is told, never taken for the old file back.
TEST(Putback, AFailedStepIsNeverTakenForTheOldFileBack) {
    TempDir dir;
    InDirectory in(dir.path);
    const std::vector<uint8_t> old(format100size, 0x11);
    const std::vector<uint8_t> saved(format130size, 0x22);
    Journal journal;
    journal.entries.push_back(
        {JournalFile::settings, format100size, format130size, {{0, old, saved}}});
    writebytes(dir / "pado.dta", saved);
    int start = fileoperationcount();
    ASSERT_TRUE(putback(journal, "gp.exe", "pado.dta"));
    ASSERT_EQ(readbytes(dir / "pado.dta"), old);
    const int operations = fileoperationcount() - start;
    for (int k = 1; k <= operations; ++k) {
        writebytes(dir / "pado.dta", saved);
        failfileoperation(k);
        bool done = putback(journal, "gp.exe", "pado.dta");
        failfileoperation(0);
        if (done) {
            EXPECT_EQ(readbytes(dir / "pado.dta"), old) << "failing operation " << k;
        }
    }
}

TEST_F(Journaled, ASecondSaveWhileOneRunsIsRefusedAndTheFirstCompletes) {
    InDirectory in(dir.path);
    prepare(State::later);
    pausedsettings = newsettings;
    std::fflush(nullptr);
    pid_t editor = fork();
    if (editor == 0) {
        setfileoperationhook(pausehook);
        SaveOutcome outcome = savegamedata();
        _exit(outcome.result == SaveResult::saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(editor, &status, WUNTRACED), editor);
    ASSERT_TRUE(WIFSTOPPED(status));
    ASSERT_TRUE(fs::exists(dir / "pado.jnl"));
    const std::vector<uint8_t> midgame = readbytes(dir / "gp.exe");

    // pado-table beside it: refused at once, with a status of its own.
    const std::string csv = captures / "season.csv";
    writetext(csv, seasoncsv(newsettings));
    RunResult table = runtable(dir, {"import", "names.nam", csv});
    EXPECT_EQ(table.status, 14);
    EXPECT_EQ(table.err, "pado-table: another save is in progress; try again when it has ended\n");
    RunResult exported = runtable(dir, {"export", "names.nam"});
    EXPECT_EQ(exported.status, 14);
    EXPECT_EQ(exported.out, "");

    // A second save of this program: the low tone and the title.
    SaveOutcome second = savegamedata();
    EXPECT_EQ(second.result, SaveResult::busy);
    EXPECT_EQ(savetitle(second, {0, 0, 0}), "PADO - not saved: another save is in progress");
    EXPECT_NE(readtext(captures / "trace").find("sound 100\n"), std::string::npos);
    EXPECT_EQ(readbytes(dir / "gp.exe"), midgame);
    EXPECT_EQ(readbytes(dir / "pado.dta"), newsettings);

    // The editor started now waits for the save to end, then loads its table.
    std::atomic<bool> ended = false;
    RunResult started;
    std::thread starting([&] {
        started = runheadless(dir, leave, {"names.nam"});
        ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(ended);

    kill(editor, SIGCONT);
    ASSERT_EQ(waitpid(editor, &status, 0), editor);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    starting.join();
    EXPECT_EQ(started.status, 0);
    EXPECT_EQ(titles(started.trace), std::vector<std::string>{});

    // The first save is whole, nothing of the second got in.
    EXPECT_EQ(readbytes(dir / "pado.dta"), newsettings);
    newgame = readbytes(dir / "gp.exe");
    EXPECT_NE(newgame, oldgame);
    EXPECT_EQ(entries(dir),
              (std::vector<std::string>{"gp.bak", "gp.exe", "names.nam", "pado.dta"}));
    // Now the import may save.
    EXPECT_EQ(runtable(dir, {"import", "names.nam", csv}).status, 0);
}

// The journal a save from settingsbefore and gamebefore to settingsafter and
// gameafter writes, for a game of gamesize with its tables at at.
Journal journalof(const std::vector<uint8_t>& settingsbefore,
                  const std::vector<uint8_t>& settingsafter, const std::vector<uint8_t>& gamebefore,
                  const std::vector<uint8_t>& gameafter, int64_t gamesize,
                  const GameTableOffsets& at) {
    Journal journal;
    JournalEntry settings;
    settings.file = JournalFile::settings;
    settings.sizebefore = static_cast<int64_t>(settingsbefore.size());
    settings.sizeafter = 2360;
    settings.stretches.push_back({0, settingsbefore, settingsafter});
    journal.entries.push_back(settings);
    JournalEntry game;
    game.file = JournalFile::game;
    game.sizebefore = game.sizeafter = gamesize;
    auto range = [](const std::vector<uint8_t>& bytes, int32_t offset, std::size_t size) {
        std::vector<uint8_t> part(size);
        for (std::size_t i = 0; i < size; ++i)
            part[i] = offset + i < bytes.size() ? bytes[offset + i] : 0;
        return part;
    };
    for (GameSpan span : gamespans(at))
        game.stretches.push_back({span.offset, range(gamebefore, span.offset, span.size),
                                  range(gameafter, span.offset, span.size)});
    journal.entries.push_back(game);
    return journal;
}

TEST_F(Journaled, AWholeJournalIsRolledBackAtStartUp) {
    // The files as a save cut short between them leaves them.
    prepare(State::later);
    {
        InDirectory in(dir.path);
        ASSERT_EQ(savegamedata().result, SaveResult::saved);
    }
    newgame = readbytes(dir / "gp.exe");
    std::vector<uint8_t> mixed = oldgame;
    std::copy(newgame.begin(), newgame.begin() + 155000, mixed.begin());
    writebytes(dir / "gp.exe", mixed);
    writebytes(dir / "pado.jnl", encodejournal(journalof(oldsettings, newsettings, oldgame, newgame,
                                                         firstbuildsize, firstbuildoffsets)));

    RunResult run = runheadless(dir, leave, {"names.nam"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(titles(run.trace), std::vector<std::string>{interrupted});
    EXPECT_EQ(readbytes(dir / "gp.exe"), oldgame);
    EXPECT_EQ(readbytes(dir / "pado.dta"), oldsettings);
    EXPECT_EQ(entries(dir),
              (std::vector<std::string>{"gp.bak", "gp.exe", "names.nam", "pado.dta"}));

    // The title says so until the first edit; choosing another team is none.
    writebytes(dir / "gp.exe", mixed);
    writebytes(dir / "pado.dta", newsettings);
    writebytes(dir / "pado.jnl", encodejournal(journalof(oldsettings, newsettings, oldgame, newgame,
                                                         firstbuildsize, firstbuildoffsets)));
    run = runheadless(dir,
                      "press 100 49\nrelease\nwait 400\npress 330 50\nrelease\nwait 400\n"
                      "press 260 50\nrelease\nwait 400\n" +
                          std::string(leave),
                      {"names.nam"});
    EXPECT_EQ(titles(run.trace), (std::vector<std::string>{interrupted, "PADO *", "PADO"}));

    // pado-table says so on standard error, and goes on.
    writebytes(dir / "gp.exe", mixed);
    writebytes(dir / "pado.jnl", encodejournal(journalof(oldsettings, newsettings, oldgame, newgame,
                                                         firstbuildsize, firstbuildoffsets)));
    RunResult table = runtable(dir, {"export", "names.nam"});
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.err, "pado-table: the last save was interrupted; nothing was changed\n");
    EXPECT_EQ(readbytes(dir / "gp.exe"), oldgame);
    EXPECT_FALSE(fs::exists(dir / "pado.jnl"));
}

// Kills the save at the first operation that finds its journal and a
// pado.dta of the full size there, and gp.exe as cutgame (any, when empty).
std::vector<uint8_t> cutgame;
void killonceboththere(int) {
    std::error_code error;
    if (!fs::exists("pado.jnl") || fs::file_size("pado.dta", error) != format130size || error)
        return;
    if (cutgame.empty() || readbytes("gp.exe") == cutgame)
        raise(SIGKILL);
}

// A power cut may keep the size of a file made by a save but not its data.
// The journal of a first save takes pado.dta away again whatever it then
// holds, with gp.exe old or new, and the next start loads the game's table.
TEST_F(Journaled, AFirstSaveCutShortIsTakenBackWhateverItsNewFileHolds) {
    prepare(State::first);
    {
        InDirectory in(dir.path);
        ASSERT_EQ(savegamedata().result, SaveResult::saved);
    }
    newgame = readbytes(dir / "gp.exe");
    const std::vector<uint8_t> zeros(format130size, 0);
    const struct {
        const char* name;
        bool gamewritten;
        std::vector<uint8_t> left;
    } cases[] = {
        {"pado.dta all zeros", false, zeros},
        {"pado.dta all zeros, gp.exe written", true, zeros},
        {"pado.dta empty", false, {}},
        {"pado.dta shorter, of other bytes", true, std::vector<uint8_t>(100, 0xEE)},
    };
    for (const auto& c : cases) {
        prepare(State::first);
        cutgame = c.gamewritten ? newgame : std::vector<uint8_t>{};
        InDirectory in(dir.path);
        ASSERT_EQ(savechild(-1, killonceboththere), 128 + SIGKILL) << c.name;
        ASSERT_TRUE(fs::exists(dir / "pado.jnl")) << c.name;
        EXPECT_EQ(readbytes(dir / "gp.exe"), c.gamewritten ? newgame : oldgame) << c.name;
        writebytes(dir / "pado.dta", c.left);
        RunResult run = startchild(-1);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(titles(run.trace), std::vector<std::string>{interrupted}) << c.name;
        EXPECT_EQ(readbytes(dir / "gp.exe"), oldgame) << c.name;
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"gp.bak", "gp.exe", "names.nam"}))
            << c.name;
    }
}

// A pado.dta of no settings file's size is kept whole in the journal, up to
// the largest the journal holds: a save cut short puts it back byte for
// byte. One byte more and the save is refused, and writes nothing.
TEST_F(Journaled, APadoDtaIsSavedOverOnlyAsFarAsItsJournalKeepsIt) {
    const int64_t largest = largestjournaledsettings();
    EXPECT_GT(largest, 60 * 1024);
    for (int64_t size : {largest, largest + 1}) {
        prepare(State::later);
        std::vector<uint8_t> odd(static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < odd.size(); ++i)
            odd[i] = static_cast<uint8_t>(i * 131 + 7);
        writebytes(dir / "pado.dta", odd);
        cutgame.clear();
        InDirectory in(dir.path);
        const std::string where = std::to_string(size) + " bytes";
        int ended = savechild(-1, killonceboththere);
        if (size > largest) {
            EXPECT_LT(ended, 128) << where;
            EXPECT_EQ(readbytes(dir / "pado.dta"), odd) << where;
            EXPECT_EQ(readbytes(dir / "gp.exe"), oldgame) << where;
            EXPECT_FALSE(fs::exists(dir / "pado.jnl")) << where;
            continue;
        }
        ASSERT_EQ(ended, 128 + SIGKILL) << where;
        ASSERT_EQ(fs::file_size(dir / "pado.dta"), static_cast<uintmax_t>(format130size));
        RunResult run = startchild(-1);
        EXPECT_EQ(titles(run.trace), std::vector<std::string>{interrupted}) << where;
        EXPECT_EQ(readbytes(dir / "pado.dta"), odd) << where;
        EXPECT_EQ(readbytes(dir / "gp.exe"), oldgame) << where;
        EXPECT_FALSE(fs::exists(dir / "pado.jnl")) << where;
    }
}

// A first save in a directory that takes no new file (the user may write
// gp.exe, not the directory) is refused before anything is written: gp.exe
// keeps its bytes and its time, and no file is made.
TEST_F(Journaled, AFirstSaveThatCannotMakeItsFilesWritesNothing) {
    prepare(State::first);
    ASSERT_EQ(chown((dir / "gp.exe").c_str(), nobody, nobody), 0);
    struct stat before {};
    ASSERT_EQ(stat((dir / "gp.exe").c_str(), &before), 0);
    RunResult run = runheadless(dir, saveandleave, {"names.nam"}, {.uid = nobody});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(titles(run.trace),
              std::vector<std::string>{"PADO - not saved: cannot write pado.dta"});
    struct stat after {};
    ASSERT_EQ(stat((dir / "gp.exe").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(readbytes(dir / "gp.exe"), oldgame);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"gp.exe", "names.nam"}));
}

// A journal's bytes after a change: its length and checksum made to hold
// again, as a file written that way by another program would have them.
std::vector<uint8_t> resealed(std::vector<uint8_t> bytes) {
    bytes.resize(bytes.size() - 4);
    uint32_t length = static_cast<uint32_t>(bytes.size() + 4);
    for (int i = 0; i < 4; ++i)
        bytes[8 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return bytes;
}

// Whole journals whose checksum holds but whose layout no save writes are
// unusable.
TEST(JournalLayout, WholeButNotLaidOutAsASaveWritesIsUnusable) {
    Journal written;
    written.entries.push_back(
        {JournalFile::settings, 1494, 2360, {{0, std::vector<uint8_t>(4, 1), {9, 8}}}});
    written.entries.push_back(
        {JournalFile::game, 321716, 321716, {{300, {5, 6, 7}, {7, 6, 5}}, {900, {4}, {3}}}});
    const std::vector<uint8_t> bytes = encodejournal(written);
    Journal read;
    ASSERT_EQ(decodejournal(bytes, read), JournalBytes::complete);
    EXPECT_EQ(encodejournal(read), bytes);

    // The first entry's kind of file at 16, its first stretch's offset at 37,
    // its lengths at 45 and 49.
    const struct {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
    } cases[] = {
        {"a byte after the last entry", [](auto& b) { b.insert(b.end() - 4, 0); }},
        {"one entry more than it holds", [](auto& b) { ++b[12]; }},
        {"a third kind of file", [](auto& b) { b[16] = 3; }},
        {"an offset below 0", [](auto& b) { b[44] = 0x80; }},
        {"old bytes past its end", [](auto& b) { b[45] = 0xF0; }},
        {"new bytes past its end", [](auto& b) { b[49] = 0xF0; }},
        {"old bytes one past its end, no new ones",
         [](auto& b) {
             // From the first stretch's bytes at 53 to the checksum, and one more.
             std::size_t past = b.size() - 4 - 53 + 1;
             for (int i = 0; i < 4; ++i) {
                 b[45 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(past >> (8 * i));
                 b[49 + static_cast<std::size_t>(i)] = 0;
             }
         }},
        {"one stretch more than it holds", [](auto& b) { ++b[33]; }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> changed = bytes;
        c.change(changed);
        EXPECT_EQ(decodejournal(resealed(changed), read), JournalBytes::unusable) << c.name;
    }
}

TEST_F(Journaled, BadJournalsAreNeverApplied) {
    // What start-up must do with each: remove it (a save that never got to
    // the files), or leave it alone and refuse to save.
    std::vector<uint8_t> whole = encodejournal(
        journalof(newsettings, newsettings, oldgame, oldgame, firstbuildsize, firstbuildoffsets));
    std::vector<uint8_t> truncated(whole.begin(), whole.begin() + whole.size() / 2);
    std::vector<uint8_t> badsum = whole;
    badsum[100] ^= 1;
    std::vector<uint8_t> garbage(3000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 131 + 7);
    std::vector<uint8_t> otherbuild = encodejournal(
        journalof(newsettings, newsettings, oldgame, oldgame, secondbuildsize, secondbuildoffsets));
    // Journals of other game directories of the same build, whose tables
    // differ from these: one of a later save, one of a first save (which made
    // its pado.dta), and one made by hand with a valid checksum.
    std::vector<uint8_t> othergame = oldgame;
    othergame[firstbuildoffsets.performance] ^= 0x21;
    othergame[firstbuildoffsets.colours + 40] ^= 0x0F;
    std::vector<uint8_t> othernewgame = othergame;
    othernewgame[firstbuildoffsets.performance + 2] ^= 0x01;
    std::vector<uint8_t> othersettings = oldsettings;
    othersettings[14] ^= 0x21;
    std::vector<uint8_t> othernewsettings = othersettings;
    othernewsettings[16] ^= 0x0F;
    std::vector<uint8_t> otherdirectory =
        encodejournal(journalof(othersettings, othernewsettings, othergame, othernewgame,
                                firstbuildsize, firstbuildoffsets));
    std::vector<uint8_t> othergameonly = encodejournal(journalof(
        oldsettings, newsettings, othergame, othernewgame, firstbuildsize, firstbuildoffsets));
    // One whose game differs from these in the first range a save writes
    // alone, the marker.
    std::vector<uint8_t> othermarker = oldgame;
    othermarker[firstbuildoffsets.marker] ^= 0x01;
    std::vector<uint8_t> othermarkeronly = encodejournal(journalof(
        oldsettings, newsettings, othermarker, othermarker, firstbuildsize, firstbuildoffsets));
    Journal firstsave =
        journalof({}, othernewsettings, othergame, othernewgame, firstbuildsize, firstbuildoffsets);
    firstsave.entries[0].sizebefore = -1;
    Journal byhand;
    byhand.entries.push_back(
        {JournalFile::game,
         firstbuildsize,
         firstbuildsize,
         {{0, std::vector<uint8_t>(64, 0xEE), std::vector<uint8_t>(64, 0x11)}}});
    byhand.entries.push_back(firstsave.entries[0]);
    // A first save of these very files but for a size before that no file
    // has (-1 is no file at all): taken for one, it would remove pado.dta.
    Journal impossiblesize =
        journalof({}, oldsettings, oldgame, oldgame, firstbuildsize, firstbuildoffsets);
    impossiblesize.entries[0].sizebefore = -2;
    // A save of another pado.dta into these files, but for a size after that
    // no save writes: taken for one, it would put the other file back.
    Journal othersizeafter =
        journalof(othersettings, oldsettings, oldgame, oldgame, firstbuildsize, firstbuildoffsets);
    othersizeafter.entries[0].sizeafter = static_cast<int64_t>(oldsettings.size()) + 1;
    // The first layout, which kept no new bytes: whole, but not checkable.
    std::vector<uint8_t> olderlayout = whole;
    olderlayout[7] = 1;
    // Another program's file of the same shape, whose checksum holds: no
    // journal of pado's.
    std::vector<uint8_t> foreign = whole;
    std::memcpy(foreign.data(), "OTHERJNL", 8);
    foreign = resealed(foreign);
    // One whose mark differs from pado's in its last letter, of another
    // layout's number: no journal of pado's either.
    std::vector<uint8_t> nearly = whole;
    std::memcpy(nearly.data(), "PADOJNX\x01", 8);
    nearly = resealed(nearly);
    // A journal that fits these files, but with an entry too few or too many.
    const Journal fitting =
        journalof(oldsettings, newsettings, oldgame, oldgame, firstbuildsize, firstbuildoffsets);
    Journal gameonly, settingsonly, gametwice = fitting;
    gameonly.entries = {fitting.entries[1]};
    settingsonly.entries = {fitting.entries[0]};
    gametwice.entries.push_back(fitting.entries[1]);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool removed;
        bool settingsgone;
    } cases[] = {
        {"empty", {}, true, false},
        {"truncated", truncated, true, false},
        {"wrong checksum", badsum, true, false},
        {"garbage", garbage, true, false},
        {"another program's file", foreign, true, false},
        {"another program's file, marked as pado's but for one letter", nearly, true, false},
        {"a size before below -1", encodejournal(impossiblesize), false, false},
        {"a size after no save writes", encodejournal(othersizeafter), false, false},
        {"sizes of the other build", otherbuild, false, false},
        // It had a settings file to put back; there is none.
        {"no settings file", whole, false, true},
        {"another directory's save", otherdirectory, false, false},
        {"another directory's first save", encodejournal(firstsave), false, false},
        {"another directory's game, the same pado.dta", othergameonly, false, false},
        {"another directory's marker, the rest the same", othermarkeronly, false, false},
        {"made by hand", encodejournal(byhand), false, false},
        {"the game's entry alone", encodejournal(gameonly), false, false},
        {"the settings file's entry alone", encodejournal(settingsonly), false, false},
        {"the game's entry twice", encodejournal(gametwice), false, false},
        {"an older layout", olderlayout, false, false},
        {"an older layout's mark alone",
         std::vector<uint8_t>(olderlayout.begin(), olderlayout.begin() + 8), false, false},
    };
    for (const auto& c : cases) {
        prepare(State::later);
        if (c.settingsgone)
            fs::remove(dir / "pado.dta");
        writebytes(dir / "pado.jnl", c.bytes);
        auto unchanged = [&] {
            return readbytes(dir / "gp.exe") == oldgame &&
                   (c.settingsgone ? !fs::exists(dir / "pado.dta")
                                   : readbytes(dir / "pado.dta") == oldsettings);
        };
        if (c.removed) {
            RunResult run = runheadless(dir, leave, {"names.nam"});
            EXPECT_EQ(run.status, 0) << c.what;
            EXPECT_TRUE(unchanged()) << c.what;
            EXPECT_FALSE(fs::exists(dir / "pado.jnl")) << c.what;
            EXPECT_EQ(titles(run.trace), std::vector<std::string>{interrupted}) << c.what;
            continue;
        }
        RunResult run = runheadless(dir, saveandleave, {"names.nam"});
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_TRUE(unchanged()) << c.what;
        EXPECT_EQ(readbytes(dir / "pado.jnl"), c.bytes) << c.what;
        EXPECT_EQ(
            titles(run.trace),
            (std::vector<std::string>{
                notfitting, "PADO - not saved: pado.jnl from an unfinished save is in the way"}))
            << c.what << run.trace;
        EXPECT_NE(run.trace.find("sound 100\n"), std::string::npos) << c.what;

        RunResult exported = runtable(dir, {"export", "names.nam"});
        EXPECT_EQ(exported.status, 0) << c.what;
        EXPECT_EQ(exported.err, "pado-table: pado.jnl does not fit these files; it is left alone, "
                                "and nothing is saved until it is removed\n")
            << c.what;
        writetext(captures / "season.csv", seasoncsv(oldsettings));
        RunResult imported = runtable(dir, {"import", "names.nam", captures / "season.csv"});
        EXPECT_EQ(imported.status, 15) << c.what;
        EXPECT_TRUE(unchanged()) << c.what;
        EXPECT_EQ(readbytes(dir / "pado.jnl"), c.bytes) << c.what;
    }
}

// Start-up's look for an unfinished save, failing at any step (the lock's
// too, as on a file system that has none), leaves no file open but the
// lock's own, which goes when it is let go.
TEST_F(Journaled, EveryFailedStepOfTheStartsRecoveryLeavesNoFileOpen) {
    prepare(State::later);
    const std::vector<uint8_t> journal = encodejournal(
        journalof(oldsettings, newsettings, oldgame, oldgame, firstbuildsize, firstbuildoffsets));
    // No journal, one of a save that stopped after the settings file, and
    // one too large for any save to have written, which is never read.
    enum Kind { none, whole, oversized };
    for (Kind kind : {none, whole, oversized}) {
        auto restore = [&] {
            writebytes(dir / "gp.exe", oldgame);
            writebytes(dir / "pado.dta", kind == whole ? newsettings : oldsettings);
            if (kind == whole)
                writebytes(dir / "pado.jnl", journal);
            if (kind == oversized) {
                ASSERT_EQ(truncate((dir / "pado.jnl").c_str(), int64_t{1} << 30), 0);
            }
        };
        if (kind == oversized)
            writebytes(dir / "pado.jnl", {});
        restore();
        InDirectory in(dir.path);
        int start = fileoperationcount();
        recoverinterruptedsave(false);
        releasesavelock();
        const int operations = fileoperationcount() - start;
        ASSERT_GT(operations, kind == whole ? 5 : 1);
        for (int n = 1; n <= operations; ++n) {
            restore();
            int before = openfiles();
            failfileoperation(n);
            recoverinterruptedsave(false);
            failfileoperation(0);
            releasesavelock();
            EXPECT_EQ(openfiles(), before) << "journal " << kind << ", operation " << n;
        }
    }
}

// Whether the journal was gone at an operation, and the directory flushes
// asked for by the first operation that found it gone.
bool journalwasgone = false;
int flushesatremoval = 0;
void watchjournal(int) {
    if (!journalwasgone && !fs::exists("pado.jnl")) {
        journalwasgone = true;
        flushesatremoval = directorysynccount();
    }
}

// The start's rollback holds only once the journal's removal is on the disk:
// after a power cut a journal still named there would be rolled back again,
// over whatever was saved meanwhile.
TEST_F(Journaled, TheRecoverysRemovalOfTheJournalIsFlushed) {
    prepare(State::later);
    writebytes(dir / "pado.dta", newsettings);
    writebytes(dir / "pado.jnl", encodejournal(journalof(oldsettings, newsettings, oldgame, oldgame,
                                                         firstbuildsize, firstbuildoffsets)));
    InDirectory in(dir.path);
    journalwasgone = false;
    setfileoperationhook(watchjournal);
    Recovery recovery = recoverinterruptedsave(false);
    setfileoperationhook(nullptr);
    releasesavelock();
    EXPECT_EQ(recovery, Recovery::interrupted);
    EXPECT_EQ(readbytes(dir / "pado.dta"), oldsettings);
    EXPECT_FALSE(fs::exists(dir / "pado.jnl"));
    ASSERT_TRUE(journalwasgone);
    EXPECT_GT(directorysynccount(), flushesatremoval);
}

// Something under the journal's name that cannot be read as a file (a
// directory, a link to nothing or to itself, a FIFO) may be what an
// unfinished save left: it is left alone, and no save is made past it.
TEST_F(Journaled, AJournalThatIsNoFileIsLeftAloneAndStopsTheSave) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a directory", [](const fs::path& at) { fs::create_directory(at); }},
        {"a link to nothing", [](const fs::path& at) { fs::create_symlink("nothing", at); }},
        {"a link to itself", [](const fs::path& at) { fs::create_symlink("pado.jnl", at); }},
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        prepare(State::later);
        c.make(dir / "pado.jnl");
        RunResult run = runheadless(dir, saveandleave, {"names.nam"});
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_EQ(
            titles(run.trace),
            (std::vector<std::string>{
                notfitting, "PADO - not saved: pado.jnl from an unfinished save is in the way"}))
            << c.what << run.trace;
        EXPECT_EQ(readbytes(dir / "gp.exe"), oldgame) << c.what;
        EXPECT_EQ(readbytes(dir / "pado.dta"), oldsettings) << c.what;
        EXPECT_TRUE(fs::is_symlink(dir / "pado.jnl") || fs::exists(dir / "pado.jnl")) << c.what;
    }
}

// A file of 64 GiB under the journal's name, nearly all of it a hole, is left
// alone at once: never read into memory.
TEST_F(Journaled, AnOversizedJournalIsNeverRead) {
    prepare(State::later);
    writebytes(dir / "pado.jnl", {});
    ASSERT_EQ(truncate((dir / "pado.jnl").c_str(), int64_t{64} << 30), 0);
    // The child is a copy of the test process, which may have grown large
    // after many tests: what counts is how far the child grows beyond it.
    int grown[2];
    ASSERT_EQ(pipe(grown), 0);
    std::fflush(nullptr);
    auto started = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        struct rusage before {};
        getrusage(RUSAGE_SELF, &before);
        InDirectory in(dir.path);
        Recovery found = recoverinterruptedsave(false);
        struct rusage after {};
        getrusage(RUSAGE_SELF, &after);
        long kb = after.ru_maxrss - before.ru_maxrss;
        if (write(grown[1], &kb, sizeof kb) != sizeof kb)
            _exit(2);
        _exit(found == Recovery::leftalone ? 0 : 1);
    }
    close(grown[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    long grownkb = -1;
    EXPECT_EQ(read(grown[0], &grownkb, sizeof grownkb), static_cast<ssize_t>(sizeof grownkb));
    close(grown[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(seconds, 1.0);
    EXPECT_GE(grownkb, 0);
    EXPECT_LT(grownkb, 50 * 1024) << "KiB";
    EXPECT_EQ(fs::file_size(dir / "pado.jnl"), uint64_t{64} << 30);

    RunResult run = runheadless(dir, saveandleave, {"names.nam"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(titles(run.trace),
              (std::vector<std::string>{
                  notfitting, "PADO - not saved: pado.jnl from an unfinished save is in the way"}));
    EXPECT_EQ(readbytes(dir / "gp.exe"), oldgame);
    EXPECT_EQ(readbytes(dir / "pado.dta"), oldsettings);
    EXPECT_EQ(runtable(dir, {"export", "names.nam"}).status, 0);
}

// The editor keeps what it loaded and what it last saved: a save that finds
// either file changed since by another program (another editor's save, an
// import) writes nothing unless the user chooses to overwrite; the scripted
// backend, which shows no boxes, keeps the other program's files.
TEST_F(Journaled, ASaveNeverOverwritesWhatAnotherProgramSaved) {
    const std::string changed = "PADO - not saved: the files were changed by another program";
    for (bool byimport : {false, true}) {
        const char* what = byimport ? "pado-table import" : "a second editor";
        prepare(State::later);
        std::vector<uint8_t> edited = newsettings;
        {
            InDirectory in(dir.path);
            ASSERT_TRUE(loadgameandnames());
            starttitle();
            rememberfiles();
        }
        // The other program saves meanwhile.
        if (byimport) {
            writetext(captures / "season.csv", seasoncsv(oldsettings));
            ASSERT_EQ(runtable(dir, {"import", "names.nam", captures / "season.csv"}).status, 0);
        } else {
            RunResult other =
                runheadless(dir, "press 330 50\nrelease\nwait 400\n" + std::string(saveandleave),
                            {"names.nam"});
            ASSERT_NE(other.trace.find("sound 600\n"), std::string::npos) << other.trace;
        }
        std::vector<uint8_t> theirgame = readbytes(dir / "gp.exe");
        std::vector<uint8_t> theirsettings = readbytes(dir / "pado.dta");
        ASSERT_NE(theirsettings, oldsettings) << what;

        InDirectory in(dir.path);
        std::memcpy(teamtable, edited.data(), edited.size());
        SaveOutcome outcome = savegamedata();
        EXPECT_EQ(outcome.result, SaveResult::changedelsewhere) << what;
        titleforsave(outcome);
        std::string trace = readtext(captures / "trace");
        EXPECT_EQ(titles(trace).back(), changed) << what;
        // The low tone.
        EXPECT_EQ(trace.substr(trace.rfind("sound "), 10), "sound 100\n") << what << trace;
        EXPECT_EQ(readbytes(dir / "gp.exe"), theirgame) << what;
        EXPECT_EQ(readbytes(dir / "pado.dta"), theirsettings) << what;
        EXPECT_EQ(entries(dir),
                  (std::vector<std::string>{"gp.bak", "gp.exe", "names.nam", "pado.dta"}));

        // Overwrite saves over them; after that, the next save of this editor
        // finds its own files and asks nothing.
        EXPECT_EQ(savefiles(true).result, SaveResult::saved) << what;
        EXPECT_EQ(readbytes(dir / "pado.dta"), edited) << what;
        teamtable[1].performance = static_cast<int16_t>(teamtable[1].performance % 900 + 100);
        EXPECT_EQ(savefiles().result, SaveResult::saved) << what;
        EXPECT_EQ(readbytes(dir / "pado.dta"), tablebytes()) << what;
    }
}

// A save writes both files in place: every name, the owner, group, mode and
// the ACL stay.
TEST_F(Journaled, AnAclAndASecondHardLinkAreKept) {
    prepare(State::later);
    fs::create_hard_link(dir / "pado.dta", dir / "other.dta");
    // user::rw- user:nobody:rw- group::r-- mask::rw- other::r--, as setfacl
    // -m u:nobody:rw writes it.
    std::vector<uint8_t> acl;
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(2, 4);
    for (auto [tag, perm, id] : {std::tuple{0x01u, 6u, 0xFFFFFFFFu},
                                 {0x02u, 6u, 65534u},
                                 {0x04u, 4u, 0xFFFFFFFFu},
                                 {0x10u, 6u, 0xFFFFFFFFu},
                                 {0x20u, 4u, 0xFFFFFFFFu}}) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    const std::string settings = dir / "pado.dta";
    if (setxattr(settings.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the file system takes no ACL: " << std::strerror(errno);
    struct stat before;
    ASSERT_EQ(stat(settings.c_str(), &before), 0);

    RunResult run = runheadless(dir, saveandleave, {"names.nam"});
    EXPECT_NE(run.trace.find("sound 600\n"), std::string::npos) << run.trace;
    EXPECT_EQ(readbytes(settings), oldsettings);
    std::vector<uint8_t> kept(acl.size() + 16);
    ssize_t size = getxattr(settings.c_str(), "system.posix_acl_access", kept.data(), kept.size());
    ASSERT_GT(size, 0);
    kept.resize(static_cast<size_t>(size));
    EXPECT_EQ(kept, acl);
    struct stat after;
    ASSERT_EQ(stat(settings.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(readbytes(dir / "other.dta"), readbytes(settings));
    // The user named in it may still write it, as that user's own save shows.
    ASSERT_EQ(chown((dir / "gp.exe").c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    std::vector<uint8_t> saved = readbytes(settings);
    RunResult asnobody =
        runheadless(dir, "press 330 50\nrelease\nwait 400\n" + std::string(saveandleave),
                    {"names.nam"}, {.uid = nobody});
    EXPECT_NE(asnobody.trace.find("sound 600\n"), std::string::npos) << asnobody.trace;
    EXPECT_NE(readbytes(settings), saved);
}

} // namespace
