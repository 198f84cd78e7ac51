// pado-table: the team table as comma-separated values, for spreadsheets,
// version control and sharing.
//
//   pado-table export NAMEFILE            writes the table to standard output
//   pado-table import NAMEFILE FILE.csv   applies FILE.csv and saves
//
// Both load the table as the editor does at start-up, in the game's directory,
// with the editor's own load, name-file read and save. Standard output carries
// only the table: the editor's console messages are sent to standard error.
#include "core/commandline.h"
#include "core/exitcode.h"
#include "core/startup.h"
#include "core/teamtable.h"
#include "files/fileio.h"
#include "files/journal.h"
#include "files/namefile.h"
#include "files/save.h"
#include "files/settings.h"
#include "table/table.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <vector>

#ifdef _WIN32
#include "files/widetext_windows.h"
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The descriptor calls, under the names each system gives them.
#ifdef _WIN32
int duplicatefd(int fd) {
    return _dup(fd);
}
void redirectfd(int from, int to) {
    _dup2(from, to);
}
int opennulldevice() {
    return _open("NUL", _O_WRONLY);
}
void closefd(int fd) {
    _close(fd);
}
std::FILE* openfd(int fd) {
    // Line ends stay line feeds.
    _setmode(fd, _O_BINARY);
    return _fdopen(fd, "wb");
}
// File names are UTF-8 here and UTF-16 to the system.
std::FILE* openforreading(const std::string& path) {
    return _wfopen(widetext(path).c_str(), L"rb");
}
#else
int duplicatefd(int fd) {
    return dup(fd);
}
void redirectfd(int from, int to) {
    dup2(from, to);
}
int opennulldevice() {
    return open("/dev/null", O_WRONLY);
}
void closefd(int fd) {
    close(fd);
}
std::FILE* openfd(int fd) {
    return fdopen(fd, "wb");
}
std::FILE* openforreading(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}
#endif

constexpr ExitCode exitcsv = 10;
constexpr ExitCode exitduplicates = 11;
constexpr ExitCode exitoutput = 12;
constexpr ExitCode exitbusy = 13;
constexpr ExitCode exitjournal = 14;

constexpr const char* usagetext =
    "usage: pado-table export NAMEFILE           write the team table as CSV to standard output\n"
    "       pado-table import NAMEFILE FILE.csv  apply FILE.csv to the team table and save it\n"
    "       pado-table --help                    show this text\n"
    "Run it in the game's directory, the one holding gp.exe.\n";

// Points standard output at descriptor fd, after writing out what is buffered.
void pointstdout(int fd) {
    std::fflush(stdout);
    redirectfd(fd, 1);
}

// The editor's start-up load: the table from pado.dta or gp.exe, then the
// names. A failure ends the process as it ends the editor, with the same
// messages (on standard error here) and status.
void loadtable(const char* namepath) {
    if (ExitCode result = loadgamedata())
        exitwithcode(result);
    // The name file read writes a line feed per team, the editor's console
    // progress; it means nothing here, so it goes nowhere.
    int null = opennulldevice();
    if (null >= 0)
        pointstdout(null);
    namefilepath = namepath;
    ExitCode result = readnames(namefilepath);
    pointstdout(2);
    if (null >= 0)
        closefd(null);
    if (result)
        exitwithcode(result);
}

// Before the load: what an earlier save left is rolled back, and a save
// running now in another program refuses this run. False for that.
bool checkearliersave() {
    switch (recoverinterruptedsave(false)) {
    case Recovery::busy:
        std::fprintf(stderr,
                     "pado-table: another save is in progress; try again when it has ended\n");
        return false;
    case Recovery::interrupted:
        std::fprintf(stderr, "pado-table: the last save was interrupted; nothing was changed\n");
        break;
    case Recovery::leftalone:
        std::fprintf(stderr, "pado-table: pado.jnl does not fit these files; it is left alone, and "
                             "nothing is saved until it is removed\n");
        break;
    case Recovery::notundone:
        std::fprintf(stderr, "pado-table: the last save was interrupted and could not be undone; "
                             "nothing is saved until it is\n");
        break;
    case Recovery::none:
        break;
    }
    return true;
}

int exportcommand(int tableout) {
    std::string text = exporttable(teamtable);
    std::FILE* out = openfd(tableout);
    bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (!out || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "pado-table: cannot write the table to standard output\n");
        return exitoutput;
    }
    return exitok;
}

// The whole file; false when it cannot be opened or a read fails (a
// directory opens on some systems but cannot be read).
bool readwhole(const std::string& path, std::string& text) {
    std::FILE* file = openforreading(path);
    if (!file)
        return false;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

void report(const std::string& path, std::vector<CsvProblem> problems) {
    std::stable_sort(problems.begin(), problems.end(),
                     [](const CsvProblem& a, const CsvProblem& b) { return a.line < b.line; });
    for (const CsvProblem& problem : problems)
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), problem.line, problem.what.c_str());
}

int importcommand(const std::string& csvpath) {
    std::string text;
    if (!readwhole(csvpath, text)) {
        std::fprintf(stderr, "%s: cannot be read\n", csvpath.c_str());
        return exitcsv;
    }
    std::vector<CsvProblem> problems;
    int teamline[teamcount];
    if (!importtable(text, teamtable, problems, teamline)) {
        report(csvpath, problems);
        return exitcsv;
    }
    // The save's own test decides; the listing names the seats.
    if (duplicatenumbers()) {
        std::vector<CsvProblem> clashes = duplicateseats(teamtable, teamline);
        report(csvpath, clashes);
        if (clashes.empty())
            std::fprintf(stderr, "%s: two seats share a driver number\n", csvpath.c_str());
        return exitduplicates;
    }
    SaveOutcome saved = savefiles();
    if (saved.result == SaveResult::busy) {
        std::fprintf(stderr, "pado-table: not saved: another save is in progress\n");
        return exitbusy;
    }
    if (saved.result == SaveResult::journalleft) {
        std::fprintf(stderr,
                     "pado-table: not saved: pado.jnl from an unfinished save is in the way\n");
        return exitjournal;
    }
    if (saved.result != SaveResult::saved) {
        std::fprintf(stderr, "pado-table: cannot write %s\n", saved.failedfile.c_str());
        return saved.code;
    }
    if (saved.nobackup)
        std::fprintf(stderr, "pado-table: saved without a backup: cannot create gp.bak\n");
    if (saved.notcrashsafe)
        std::fprintf(stderr, "pado-table: saved, not crash-safe: cannot create a journal\n");
    return exitok;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = commandline(argc, argv);
    if (!args.empty())
        args.erase(args.begin());
    if (args.size() == 1 && args[0] == "--help") {
        std::fputs(usagetext, stdout);
        return exitok;
    }
    bool exporting = args.size() == 2 && args[0] == "export";
    bool importing = args.size() == 3 && args[0] == "import";
    if (!exporting && !importing) {
        std::fputs(usagetext, stderr);
        return exitusage;
    }

    // Standard output is kept for the table; everything the editor's own
    // code prints goes to standard error.
    int tableout = duplicatefd(1);
    pointstdout(2);
    // The save lock is held from here to the end, so no other save comes
    // between the load and this one's.
    if (!checkearliersave())
        return exitbusy;
    loadtable(args[1].c_str());
    if (exporting)
        return exportcommand(tableout);
    return importcommand(args[2]);
}
