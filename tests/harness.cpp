// Test harness.
#include "harness.h"

#include "core/teamtable.h"
#include "core/windowtitle.h"
#include "files/fileio.h"
#include "files/namefile.h"
#include "files/save.h"
#include "files/settings.h"
#include "headless/pngimage.h"
#include "sample/samplegame.h"
#include "screen/carview.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string_view>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "pado-test-XXXXXX").string();
    // mkdtemp replaces the six X characters inside pattern's own buffer, so pattern has to be a
    // modifiable string and holds the real name only after the call succeeds.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing, which inside a destructor
    // would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// A file that cannot be opened gives an empty vector, just as an empty file does; a test that must
// tell the two apart has to check for existence itself.
std::vector<uint8_t> readbytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writebytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

void writetext(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string readtext(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Copies the array's raw memory, so a comparison covers every byte of every record, reserved ones
// included.
std::vector<uint8_t> tablebytes() {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(teamtable);
    return {bytes, bytes + sizeof teamtable};
}

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa".
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A failed ASSERT returns from this helper only; the calling test carries on unless it checks for
// the failure.
void makesamplegame(const TempDir& dir, GameVersion build) {
    std::string error;
    ASSERT_TRUE(writesamplegame(dir.path, build, error)) << error;
}

bool loadgameandnames() {
    resetteamtable();
    testing::internal::CaptureStdout();
    ExitCode game = loadgamedata();
    // When the game fails to load, names takes over its code, so the names are not read. There is
    // no early return here because the capture started above must be ended on every path.
    ExitCode names = game == exitok ? readnames(samplenamefilename) : game;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(game, exitok);
    EXPECT_EQ(names, exitok);
    return game == exitok && names == exitok;
}

int openfiles() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

void awaitend(pid_t child, int seconds, const std::string& what) {
    // A program that has not ended by its deadline hangs. It is killed (with
    // the group it leads, if it leads one) and the test program ends at
    // once, failed: what follows would mean nothing, and a hang found here
    // costs a minute rather than ctest's limit.
    int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (ended < 0)
        return;
    pollfd watch{ended, POLLIN, 0};
    int ready = 0;
    while ((ready = poll(&watch, 1, seconds * 1000)) < 0 && errno == EINTR) {
    }
    close(ended);
    if (ready == 0) {
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
        ADD_FAILURE() << what << " did not end within " << seconds << " s";
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

pid_t forkgroup() {
    // Its write end is held by this process until it ends, however it ends
    // (each keeper closes its copy, no program run keeps one past exec, and
    // the copies of this process that tests fork end with their test): then
    // every keeper sees it closed.
    static int alive[2] = {-1, -1};
    if (alive[0] < 0 && pipe2(alive, O_CLOEXEC) != 0)
        return -1;
    const pid_t home = getpgrp();
    pid_t keeper = fork();
    if (keeper != 0) {
        // Set on both sides, so that the group is there whichever runs first.
        if (keeper > 0)
            setpgid(keeper, keeper);
        return keeper;
    }
    // The keeper: it leads the group, and the child runs in it.
    setpgid(0, 0);
    close(alive[1]);
    pid_t child = fork();
    if (child == 0) {
        close(alive[0]);
        return 0;
    }
    if (child < 0)
        _exit(126);
    // Nothing the child was given stays open for the keeper's sake: an end
    // of a pipe or a FIFO it held would keep the reader from its end.
    close_range(3, static_cast<unsigned>(alive[0]) - 1, 0);
    close_range(static_cast<unsigned>(alive[0]) + 1, ~0u, 0);
    int childend = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    pollfd watch[2] = {{childend, POLLIN, 0}, {alive[0], POLLIN, 0}};
    while (childend >= 0 && watch[0].revents == 0) {
        if (poll(watch, 2, -1) < 0 && errno != EINTR)
            break;
        // This process has ended: the whole group goes.
        if (watch[1].revents != 0)
            kill(0, SIGKILL);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Out of the group, which goes with whatever is left in it; then the
    // child's status as the keeper's own.
    setpgid(0, home);
    kill(-getpid(), SIGKILL);
    if (WIFEXITED(status))
        _exit(WEXITSTATUS(status));
    rlimit nocore{0, 0};
    setrlimit(RLIMIT_CORE, &nocore);
    signal(WTERMSIG(status), SIG_DFL);
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_UNBLOCK, &all, nullptr);
    raise(WTERMSIG(status));
    _exit(128 + WTERMSIG(status));
}

RunResult runcommand(const TempDir& dir, std::vector<std::string> command, const TempDir& captures,
                     const RunOptions& options) {
    int input[2] = {-1, -1};
    if (options.silentinput && pipe(input) != 0) {
        ADD_FAILURE() << "no pipe for standard input";
        return {};
    }
    // Output the test program has buffered must not be written again by the child.
    std::fflush(nullptr);
    pid_t child = forkgroup();
    if (child == 0) {
        if (chdir(dir.path.c_str()) != 0)
            _exit(120);
        if (!freopen((captures / "out").c_str(), "w", stdout) ||
            !freopen((captures / "err").c_str(), "w", stderr))
            _exit(121);
        if (options.silentinput ? dup2(input[0], 0) < 0 : !freopen("/dev/null", "r", stdin))
            _exit(121);
        for (const std::string& setting : options.environment) {
            std::size_t equals = setting.find('=');
            if (equals == std::string::npos ||
                setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1) != 0)
                _exit(124);
        }
        if (options.withoutdisplay) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        if (options.uid >= 0) {
            gid_t group = static_cast<gid_t>(options.gid >= 0 ? options.gid : options.uid);
            if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(options.uid) != 0)
                _exit(122);
        }
        std::vector<char*> argv;
        for (std::string& word : command)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(123);
    }
    awaitend(child, options.deadline_s, command[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (options.silentinput) {
        close(input[0]);
        close(input[1]);
    }
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readtext(captures / "out");
    result.err = readtext(captures / "err");
    return result;
}

RunResult runheadless(const TempDir& dir, const std::string& script,
                      const std::vector<std::string>& args, const RunOptions& options) {
    // Captures live in a directory of their own, so the game directory holds
    // only what the program itself writes.
    TempDir captures;
    std::string scriptpath = captures / "script";
    writetext(scriptpath, script);
    // PADO_HEADLESS_COMMAND runs another build of pado-headless in its place,
    // such as the Windows one through Wine.
    const char* headless = std::getenv("PADO_HEADLESS_COMMAND");
    std::vector<std::string> command{headless && *headless ? headless : PADO_HEADLESS, "--script",
                                     scriptpath, "--trace", captures / "trace"};
    if (!options.screen.empty()) {
        command.push_back("--screen");
        command.push_back(options.screen);
    }
    command.push_back("--");
    // This replaces the whole command built so far, so script, trace and screen options are
    // dropped and the trace read back at the end is empty.
    if (options.withoutdisplay)
        command = {PADO_WINDOWED};
    command.insert(command.end(), args.begin(), args.end());
    // A run as another user that cannot write its captures tells nothing.
    if (options.uid >= 0 && chown(captures.path.c_str(), options.uid, options.uid) != 0)
        ADD_FAILURE() << "cannot give " << captures.path << " to user " << options.uid;

    RunResult result = runcommand(dir, command, captures, options);
    result.trace = readtext(captures / "trace");
    return result;
}

RunResult runtable(const TempDir& dir, const std::vector<std::string>& args) {
    TempDir captures;
    const char* table = std::getenv("PADO_TABLE_COMMAND");
    std::vector<std::string> command{table && *table ? table : PADO_TABLE};
    command.insert(command.end(), args.begin(), args.end());
    return runcommand(dir, command, captures, {.silentinput = true});
}

std::vector<std::string> titles(const std::string& trace) {
    std::vector<std::string> found;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // Skips the time before the first space: in "12 title Pado" call is 3 and the title starts
        // at 9. A line without a space gives npos + 1, which wraps to 0, so it is compared from
        // its start.
        size_t call = line.find(' ') + 1;
        if (line.compare(call, 6, "title ") == 0)
            found.push_back(line.substr(call + 6));
    }
    return found;
}

std::string literalregex(const std::string& text) {
    std::string regex;
    for (char c : text) {
        // Each special character gets a backslash, so "a.b" becomes "a\.b" and the dot matches
        // only a dot.
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            regex += '\\';
        regex += c;
    }
    return regex;
}

testing::AssertionResult matchesreference(const std::string& name, const std::string& actual) {
    const std::string reference =
        std::string(PADO_SOURCE_DIR) + "/tests/reference/" + name + ".png";
    IndexedImage now, expected;
    if (!readindexedpng(actual, now))
        return testing::AssertionFailure() << "no screen image at " << actual;
    if (!readindexedpng(reference, expected)) {
        fs::create_directories(fs::path(reference).parent_path());
        fs::copy_file(actual, reference, fs::copy_options::overwrite_existing);
        return testing::AssertionFailure()
               << "no reference screen; wrote " << reference << " for review";
    }
    const std::string out = std::string(PADO_SCREENS_DIR) + "/" + name;
    // The palette counts too: equal pixel indexes with other colours are a difference, reported
    // with 0 differing pixels.
    if (now.width == expected.width && now.height == expected.height &&
        now.pixels == expected.pixels && now.palette == expected.palette) {
        // Removes the pictures of an earlier failed run, so those present belong to a current
        // difference. Removing a missing file is no error.
        fs::remove(out + "-actual.png");
        fs::remove(out + "-diff.png");
        return testing::AssertionSuccess();
    }
    fs::create_directories(PADO_SCREENS_DIR);
    fs::copy_file(actual, out + "-actual.png", fs::copy_options::overwrite_existing);
    // Dark grey where the pictures agree, red where they do not.
    int differing = 0;
    std::vector<uint8_t> diff(now.pixels.size(), 0);
    for (size_t i = 0; i < diff.size(); ++i) {
        // Pixels are paired by their position in the flat array, and those past the end of a
        // smaller reference count as differing. With unequal widths the rows no longer line up, so
        // the count is only a rough guide.
        diff[i] = i < expected.pixels.size() && now.pixels[i] == expected.pixels[i] ? 0 : 1;
        differing += diff[i];
    }
    uint8_t palette[256 * 3] = {12, 12, 12, 63, 0, 0};
    writescreenpng(out + "-diff.png", diff.data(), now.width, now.height, palette);
    return testing::AssertionFailure()
           << name << ": " << differing << " pixels differ"
           << (now.palette == expected.palette ? "" : ", and the palette,") << " from " << reference
           << "; see " << out << "-actual.png and " << out << "-diff.png";
}

// The old directory is recorded before the change. Declared after its TempDir, this object is
// destroyed first, so the process has left the directory before it is removed.
InDirectory::InDirectory(const std::string& path) : previous(fs::current_path().string()) {
    fs::current_path(path);
}

InDirectory::~InDirectory() {
    fs::current_path(previous);
}

void giveto(const TempDir& dir, int uid) {
    // The directory itself is handed over separately because the iterator yields only its
    // contents; owning it is what lets the user create files there.
    if (chown(dir.path.c_str(), uid, uid) != 0)
        ADD_FAILURE() << "cannot give " << dir.path << " to user " << uid;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path))
        if (chown(entry.path().c_str(), uid, uid) != 0)
            ADD_FAILURE() << "cannot give " << entry.path() << " to user " << uid;
}

namespace {

// All the tests run in one process as well as one to a process (ctest's
// way): each starts from the state that a fresh process starts from, however
// the one before it ended, so that none reads what another loaded, saved or
// armed and left behind.
class FreshState : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        resetteamtable();
        resettitle();
        resetcarview();
        forgetfiles();
        setsavecopy(SaveCopy());
        failfileoperation(0);
        setfileoperationhook(nullptr);
        setdiskflushes(true);
    }
};

// Appended before main runs, and so before any test starts.
const bool freshstate = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
    return true;
}();

} // namespace
