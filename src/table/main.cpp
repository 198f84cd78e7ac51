// pado-table: the team table as comma-separated values or a workbook, for
// spreadsheets, version control and sharing.
//
//   pado-table export [--bom | --xlsx] [-o FILE] NAMEFILE   writes the table
//   pado-table import [--dry-run] NAMEFILE FILE            applies FILE (CSV,
//                                                          .xlsx or .ods) and saves
//
// Both load the table as the editor does at start-up, in the game's directory,
// with the editor's own load, name-file read and save. The editor's console
// texts (banner, progress, prompt) are not pado-table's: they go nowhere, and
// every failure is told in one line of pado-table's own.
#include "core/commandline.h"
#include "core/exitcode.h"
#include "core/teamtable.h"
#include "files/fileio.h"
#include "files/gamedirectory.h"
#include "files/gametables.h"
#include "files/journal.h"
#include "files/namefile.h"
#include "files/pathtext.h"
#include "files/save.h"
#include "files/settings.h"
#include "table/output.h"
#include "table/spreadsheet.h"
#include "table/table.h"
#include "table/unchanged.h"
#include "table/workbook.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifdef _WIN32
#include "files/widetext_windows.h"
#include <io.h>
#else
#include <unistd.h>
#endif

#ifndef PADO_VERSION
#error "PADO_VERSION, the project's version, is given by the build"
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
void binaryinput() {
    _setmode(_fileno(stdin), _O_BINARY);
}
void binaryoutput() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}
bool inputisterminal() {
    return _isatty(_fileno(stdin)) != 0;
}
constexpr const char* endofinput = "Ctrl+Z then Return";
// File names are UTF-8 here and UTF-16 to the system.
std::FILE* openpath(const std::string& path, const char* mode) {
    return _wfopen(widetext(path).c_str(), widetext(mode).c_str());
}
bool statpath(const std::string& path, struct _stat64& info) {
    return _wstat64(widetext(path).c_str(), &info) == 0;
}
using PathStat = struct _stat64;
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
void binaryinput() {}
void binaryoutput() {}
bool inputisterminal() {
    return isatty(0) != 0;
}
constexpr const char* endofinput = "Ctrl+D";
std::FILE* openpath(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}
using PathStat = struct stat;
bool statpath(const std::string& path, PathStat& info) {
    return stat(path.c_str(), &info) == 0;
}
#endif

constexpr ExitCode exitcsv = 10;
constexpr ExitCode exitduplicates = 11;
constexpr ExitCode exitoutput = 12;
constexpr ExitCode exitinternal = 13;
constexpr ExitCode exitbusy = 14;
constexpr ExitCode exitjournal = 15;

// No team table comes near this; reading stops here.
constexpr std::size_t largestcsv = 1024 * 1024;
constexpr std::size_t readbuffer = 64 * 1024;

constexpr const char* usagetext =
    "usage: pado-table export [--bom | --xlsx] [-o FILE] NAMEFILE\n"
    "       pado-table import [--dry-run] NAMEFILE FILE.csv|FILE.xlsx|FILE.ods\n"
    "       pado-table --help | --version\n";

constexpr const char* helptext =
    "\n"
    "The team table of Formula One Grand Prix as a workbook for Excel or\n"
    "LibreOffice, or as a CSV file for version control or sharing. Run it in the\n"
    "game's directory, the one holding gp.exe; NAMEFILE is the name file the\n"
    "editor pado is started with. For example:\n"
    "\n"
    "  pado-table export --xlsx -o season.xlsx names.nam\n"
    "  (edit season.xlsx in a spreadsheet and save it)\n"
    "  pado-table import --dry-run names.nam season.xlsx\n"
    "  pado-table import names.nam season.xlsx\n"
    "\n"
    "  export              write the table as CSV to standard output\n"
    "    -o, --output=FILE write it to FILE instead (whole, or not at all; - is\n"
    "                      standard output)\n"
    "    --bom             with a UTF-8 byte order mark and CRLF line ends, for Excel\n"
    "    --xlsx            as an Excel workbook (implied by -o NAME.xlsx)\n"
    "  import              apply FILE.csv (- for standard input), or an .xlsx or .ods\n"
    "                      file, and save as pado's W\n"
    "    --dry-run         list the changes and files the import would write, and\n"
    "                      write nothing\n"
    "  -h, --help          show this text\n"
    "  -V, --version       show the version\n"
    "  --                  end the options: what follows are file names\n"
    "\n"
    "A CSV file may separate its fields by commas, semicolons or tabs, and be UTF-8\n"
    "or UTF-16. Names are not imported: they come from the name file.\n";

struct Command {
    bool exporting = false;
    bool importing = false;
    bool bom = false;
    bool xlsx = false;
    bool dryrun = false;
    bool help = false;
    bool version = false;
    std::string output;
    std::vector<std::string> operands;
};

// The command line, or false with the fault told. A request for help or the
// version, anywhere before "--", stands for the whole line.
bool parsecommand(const std::vector<std::string>& args, Command& command) {
    if (args.empty())
        return false;
    const std::string& name = args[0];
    command.help = name == "-h" || name == "--help";
    command.version = name == "-V" || name == "--version";
    if (command.help || command.version)
        return true;
    command.exporting = name == "export";
    command.importing = name == "import";
    if (!command.exporting && !command.importing) {
        std::fprintf(stderr, "pado-table: unknown command \"%s\"\n", name.c_str());
        return false;
    }
    auto needsoutput = [] {
        std::fprintf(stderr, "pado-table: -o needs the name of the file to write\n");
        return false;
    };
    bool options = true;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool option = options && arg.size() > 1 && arg[0] == '-';
        if (!option) {
            command.operands.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (arg == "-h" || arg == "--help") {
            command.help = true;
            return true;
        } else if (arg == "-V" || arg == "--version") {
            command.version = true;
            return true;
        } else if (command.exporting && arg == "--bom") {
            command.bom = true;
        } else if (command.exporting && arg == "--xlsx") {
            command.xlsx = true;
        } else if (command.exporting && (arg == "-o" || arg == "--output")) {
            // The next word is the file, whatever it looks like, as a shell's "> FILE" takes it.
            if (i + 1 == args.size())
                return needsoutput();
            command.output = args[++i];
        } else if (command.exporting && (arg.starts_with("--output=") || arg.starts_with("-o"))) {
            command.output = arg.substr(arg.starts_with("-o") ? 2 : 9);
            if (command.output.empty())
                return needsoutput();
        } else if (command.importing && arg == "--dry-run") {
            command.dryrun = true;
        } else {
            std::fprintf(stderr, "pado-table: unknown option \"%s\" for %s\n", arg.c_str(),
                         name.c_str());
            return false;
        }
    }
    // "-o -" is standard output, as for most programs; "-o ./-" names a file.
    if (command.output == "-")
        command.output.clear();
    // A workbook by its name, as spreadsheets name them.
    std::string suffix =
        command.output.size() >= 5 ? command.output.substr(command.output.size() - 5) : "";
    for (char& c : suffix)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    command.xlsx = command.xlsx || suffix == ".xlsx";
    return command.operands.size() == (command.exporting ? 1u : 2u);
}

std::string indirectory(const std::string& name) {
    std::filesystem::path path = textpath(name);
    return path.is_absolute() ? name : pathtext(textpath(currentdirectory()) / path);
}

void fail(const std::string& what) {
    std::fprintf(stderr, "pado-table: %s\n", what.c_str());
}

// Why a file cannot be opened for reading, in the system's words where it has some.
std::string openreason(const std::string& path) {
    PathStat info;
    if (!statpath(path, info))
        return std::strerror(errno);
    if ((info.st_mode & S_IFMT) == S_IFDIR)
        return "it is a directory";
    if ((info.st_mode & S_IFMT) != S_IFREG)
        return "it is not a regular file";
    std::FILE* file = openpath(path, "rb");
    if (!file)
        return std::strerror(errno);
    std::fclose(file);
    return "it could not be opened";
}

// Why a save could not write the file, as far as the file itself tells.
std::string writereason(const std::string& path) {
    PathStat info;
    if (!statpath(path, info))
        return errno == ENOENT ? "the directory takes no new file" : std::strerror(errno);
    if ((info.st_mode & S_IFMT) == S_IFDIR)
        return "it is a directory";
    if ((info.st_mode & S_IFMT) != S_IFREG)
        return "it is not a regular file";
    if (!(info.st_mode & S_IWUSR))
        return "it is marked read-only";
    std::FILE* file = openpath(path, "r+b");
    if (!file)
        return std::strerror(errno);
    std::fclose(file);
    return "a write failed";
}

// Why a read of the file that the load left open on gamefile failed.
std::string readreason(const char* early) {
    if (gamefile && std::ferror(gamefile))
        return errno ? std::strerror(errno) : "a read failed";
    return early;
}

// The game's files, before the editor's load: what it would only answer
// with code 1, told with the directory searched and the size found. A
// pado.dta of no settings file's size is told once, with tell.
ExitCode checkgame(const std::string& here, bool tell) {
    std::string found;
    int64_t size_bytes = 0;
    if (!findfile("gp.exe", found, size_bytes)) {
        if (anyentry("gp.exe"))
            fail(indirectory("gp.exe") + " is not a regular file");
        else
            fail("no gp.exe in " + here + " (run pado-table in the game's directory)");
        return exitgameopen;
    }
    if (size_bytes != firstbuildsize && size_bytes != secondbuildsize) {
        fail(indirectory(found) + " is " + std::to_string(size_bytes) +
             " bytes, the size of no known build of the game (" + std::to_string(firstbuildsize) +
             " or " + std::to_string(secondbuildsize) + " bytes)");
        return exitgameopen;
    }
    if (tell && findfile("pado.dta", found, size_bytes) && size_bytes != format100size &&
        size_bytes != format130size)
        fail(indirectory(found) + " is " + std::to_string(size_bytes) +
             " bytes, no settings file (" + std::to_string(format100size) + " or " +
             std::to_string(format130size) + " bytes): the table comes from gp.exe");
    return exitok;
}

void loadfailure(ExitCode code) {
    std::string settings = indirectory("pado.dta");
    std::string game = indirectory(gamepath);
    switch (code) {
    case exitgameopen:
        fail("cannot open " + game + ": " + openreason(gamepath));
        break;
    case exitgameseek:
        fail("cannot read " + game + ": " + readreason("positioning in it failed"));
        break;
    case exitgameread:
        fail("cannot read " + game + ": " + readreason("it ends before its tables"));
        break;
    case exitsettingsread:
        fail("cannot read " + settings + ": " + readreason("it ended early"));
        break;
    default:
        fail("cannot load the team table (code " + std::to_string(code) + ")");
        break;
    }
}

// Why the name file gave code 7: a seat's number that names no record, or a
// file too short for the records the table's numbers need.
std::string namereason(const std::string& path) {
    constexpr long namefilesize = teamnamesoffset + teamcount * teamrecordsize;
    for (int index = 0; index < teamcount; ++index)
        for (int seat = 0; seat < 2; ++seat)
            if (teamtable[index].drivernumber[seat] < 0)
                return "seat " + std::to_string(seat + 1) + " of team " +
                       std::to_string(index + 1) + " has driver number " +
                       std::to_string(teamtable[index].drivernumber[seat]) +
                       ", which names no driver";
    PathStat info;
    if (!statpath(path, info))
        return std::strerror(errno);
    long size_bytes = static_cast<long>(info.st_size);
    if (size_bytes < namefilesize)
        return "it is " + std::to_string(size_bytes) + " bytes, shorter than a name file (" +
               std::to_string(namefilesize) + " bytes: 40 driver names, then 20 team names)";
    for (int index = 0; index < teamcount; ++index)
        for (int seat = 0; seat < 2; ++seat)
            if (teamtable[index].drivernumber[seat] * driverrecordsize > size_bytes)
                return "it is " + std::to_string(size_bytes) + " bytes, too short for driver " +
                       "number " + std::to_string(teamtable[index].drivernumber[seat]) +
                       " of team " + std::to_string(index + 1);
    return "a read failed";
}

// True when the file's first bytes are those of a table rather than a name
// file: a workbook's archive, a byte order mark, or lines of text where a
// name file's driver records hold the zero bytes that end their names.
bool looksliketable(const std::string& path) {
    // Never a FIFO or a device, which the load refuses in its own words.
    std::FILE* file = fileopen(path.c_str(), "rb");
    if (!file)
        return false;
    char start[teamnamesoffset];
    std::size_t got = std::fread(start, 1, sizeof start, file);
    fileclose(file);
    std::string bytes(start, got);
    return bytes.starts_with("PK\x03\x04") || bytes.starts_with("\xEF\xBB\xBF") ||
           bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
           (bytes.find('\0') == std::string::npos && bytes.find('\n') != std::string::npos);
}

// The files a command names, before anything is read or written: the name
// file must be one, and an export writes neither the game's own files nor
// the name file it reads, nor a workbook of a kind it does not make.
ExitCode checkfilenames(const Command& command) {
    const std::string& namepath = command.operands[0];
    if (gamefilename(pathtext(textpath(namepath).filename())) || gamefileof(namepath, ".")) {
        fail(namepath + " is one of the game's own files, not a name file (the file of team "
                        "and driver names, usually ending in .nam)");
        std::fputs(usagetext, stderr);
        return exitusage;
    }
    if (looksliketable(namepath)) {
        fail(namepath + " looks like a table, not a name file: the name file comes first "
                        "(pado-table import NAMEFILE TABLE)");
        return exitusage;
    }
    if (!command.exporting || command.output.empty())
        return exitok;
    const std::string& output = command.output;
    std::string suffix = pathtext(textpath(output).extension());
    for (char& c : suffix)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (suffix == ".ods" || suffix == ".xls") {
        std::string stem = output.substr(0, output.size() - suffix.size());
        fail("cannot write " + output + ": an export is CSV or an .xlsx workbook, not " + suffix +
             " (name it " + stem + ".xlsx: LibreOffice opens .xlsx too)");
        return exitoutput;
    }
    if (gamefileof(output, ".")) {
        fail("cannot write " + output + ": it is one of the game's own files");
        return exitoutput;
    }
    std::error_code error;
    if (std::filesystem::equivalent(textpath(output), textpath(namepath), error)) {
        fail("cannot write " + output + ": it is the name file the table is read with");
        return exitoutput;
    }
    return exitok;
}

// The editor's start-up load: the table from pado.dta or gp.exe, then the
// names, with what the editor prints on its console sent nowhere. A failure
// is told in pado-table's words and gives the editor's exit status. What
// only warns is told with tell, at the first load.
ExitCode loadtable(const std::string& namepath, bool tell) {
    std::string here = currentdirectory();
    if (ExitCode result = checkgame(here, tell))
        return result;
    std::fflush(stdout);
    int kept = duplicatefd(1);
    int null = opennulldevice();
    if (null >= 0)
        redirectfd(null, 1);
    ExitCode result = loadgamedata();
    if (result == exitok) {
        namefilepath = namepath;
        result = readnames(namefilepath);
    }
    std::fflush(stdout);
    if (kept >= 0) {
        redirectfd(kept, 1);
        closefd(kept);
    }
    if (null >= 0)
        closefd(null);
    if (result == exitnameopen)
        fail("cannot open the name file " + indirectory(namepath) + ": " + openreason(namepath));
    else if (result == exitnameread)
        fail("cannot read the names from " + indirectory(namepath) + ": " + namereason(namepath));
    else if (result != exitok)
        loadfailure(result);
    return result;
}

// The name file's driver names by number, as far as they are there.
NameSource namesource(const std::string& namepath) {
    NameSource names{namepath, {}};
    std::FILE* file = openpath(namepath, "rb");
    if (!file)
        return names;
    char record[driverrecordsize];
    for (int number = 1;
         number <= 40 && std::fread(record, 1, sizeof record, file) == sizeof record; ++number)
        names.drivers.push_back(cp437toutf8(record, sizeof record));
    std::fclose(file);
    return names;
}

// Before the load: what an earlier save left is rolled back, and a save
// running now in another program refuses this run. False for that.
bool checkearliersave() {
    switch (recoverinterruptedsave(false)) {
    case Recovery::busy:
        fail("another save is in progress; try again when it has ended");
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
    case Recovery::unreadable:
        std::fprintf(stderr, "pado-table: cannot read the game's directory; nothing is saved "
                             "until it can be\n");
        break;
    case Recovery::none:
        break;
    }
    return true;
}

int exportcommand(const Command& command) {
    std::string text;
    if (!command.xlsx) {
        text = exporttable(teamtable, command.bom);
    } else if (std::string reason; !workbookbytes(teamtable, text, reason)) {
        fail("cannot make the workbook: " + reason);
        return exitoutput;
    }
    if (command.xlsx && command.output.empty())
        binaryoutput();
    if (!command.output.empty()) {
        std::string reason;
        if (writeoutput(command.output, text, reason))
            return exitok;
        fail("cannot write " + command.output + ": " + reason);
        return exitoutput;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) != 0 || !written || std::ferror(stdout)) {
        fail(std::string("cannot write the table to standard output: ") + std::strerror(errno));
        return exitoutput;
    }
    return exitok;
}

// The CSV file's bytes, never more than one past the largest a team table
// can be; false with the reason told.
bool readcsvfile(const std::string& path, const std::string& shownname, std::string& bytes) {
    std::FILE* file = stdin;
    if (path == "-") {
        binaryinput();
        if (inputisterminal())
            std::fprintf(stderr,
                         "pado-table: reading the table from standard input (end it with %s)\n",
                         endofinput);
    } else {
        PathStat info;
        if (statpath(path, info) && (info.st_mode & S_IFMT) == S_IFDIR) {
            fail("cannot read " + shownname + ": it is a directory");
            return false;
        }
        if (statpath(path, info) && (info.st_mode & S_IFMT) == S_IFREG &&
            static_cast<uint64_t>(info.st_size) > largestcsv) {
            fail(shownname + " is larger than any team table (more than 1 MiB)");
            return false;
        }
        file = openpath(path, "rb");
        if (!file) {
            fail("cannot read " + shownname + ": " + std::strerror(errno));
            return false;
        }
    }
    std::vector<char> buffer(readbuffer);
    std::size_t got = 0;
    // A read as large as this one goes to the system past the stream's
    // buffer, even after the end was seen: on a terminal that would ask for
    // a second end of input.
    while (bytes.size() <= largestcsv && !std::feof(file) &&
           (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
        bytes.append(buffer.data(), got);
    bool failed = std::ferror(file);
    int error = errno;
    if (file != stdin)
        std::fclose(file);
    if (failed) {
        fail("cannot read " + shownname + ": " + std::strerror(error));
        return false;
    }
    if (bytes.size() > largestcsv) {
        fail(shownname + " is larger than any team table (more than 1 MiB)");
        return false;
    }
    return true;
}

// Faults or warnings as FILE:LINE: what, or for a spreadsheet's own file as
// FILE:SHEET!CELL: what (FILE:SHEET, row N: for a whole row).
void report(const std::string& name, const CsvProblems& problems, const char* kind,
            const char* more, const ImportOutcome& outcome) {
    for (const CsvProblem& problem : problems.listed()) {
        std::string where = name + ":" + std::to_string(problem.line);
        if (outcome.spreadsheet && problem.field >= 0)
            where = name + ":" + outcome.sheetname + "!" +
                    columnletters(static_cast<std::size_t>(problem.field)) +
                    std::to_string(problem.line);
        else if (outcome.spreadsheet)
            where = name + ":" + outcome.sheetname + ", row " + std::to_string(problem.line);
        if (problem.line > 0)
            std::fprintf(stderr, "%s: %s%s\n", where.c_str(), kind, problem.what.c_str());
        else
            std::fprintf(stderr, "pado-table: %s: %s\n", name.c_str(), problem.what.c_str());
    }
    if (problems.total > problems.kept.size())
        std::fprintf(stderr, "%s: ... and %zu more %s\n", name.c_str(),
                     problems.total - problems.kept.size(), more);
}

// The name the CSV file is told by.
std::string csvname(const Command& command) {
    return command.operands[1] == "-" ? "(standard input)" : command.operands[1];
}

// What a dry run tells of the files beside the changes of values: every file
// the import would write, and why where the changes do not say it.
// A save writes both files whenever it writes one, so one that holds
// already what the save writes is listed too: its time would change.
void listwrites(const TeamTable& loaded) {
    SaveWrites now = savewrites(teamtable);
    SaveWrites before = savewrites(loaded);
    if (now.settingsmissing)
        std::printf("would create pado.dta\n");
    else if (before.settings)
        std::printf("pado.dta: it does not hold the table as loaded (another format, or other "
                    "names than the name file's); it would be written\n");
    else if (now.settings)
        std::printf("would write pado.dta\n");
    else
        std::printf("would write pado.dta with the bytes it holds (a save writes both files)\n");
    if (now.backup)
        std::printf("would make gp.bak (the game as it is now)\n");
    if (!now.game)
        std::printf("would write gp.exe with the bytes it holds (a save writes both files)\n");
    else if (!before.game)
        std::printf("would write gp.exe\n");
    else if (now.settingsmissing)
        std::printf("would write gp.exe's tables (a first save marks them)\n");
    else
        std::printf("gp.exe: its tables differ from pado.dta; they would be written\n");
}

// A save that wrote nothing, told in one line; the exit status.
int refusedsave(const SaveOutcome& saved) {
    if (saved.result == SaveResult::busy) {
        fail("not saved: another save is in progress");
        return exitbusy;
    }
    if (saved.result == SaveResult::journalleft) {
        std::fprintf(stderr,
                     "pado-table: not saved: pado.jnl from an unfinished save is in the way\n");
        return exitjournal;
    }
    if (saved.result == SaveResult::directoryunreadable) {
        fail("not saved: cannot read the game's directory " + currentdirectory());
        return exitjournal;
    }
    if (saved.result == SaveResult::settingstoolarge) {
        fail("not saved: " + indirectory(settingsname) + " is " +
             std::to_string(saved.settingssize) + " bytes, no settings file; move it away");
        return saved.code;
    }
    std::string reason = writereason(saved.failedfile);
    if (saved.putbackpending)
        reason += "; the next start puts both files back";
    fail("cannot write " + indirectory(saved.failedfile) + ": " + reason);
    return saved.code;
}

// Applies the input to the table as loaded: 0, or the code of the faults
// told (10, or 11 for a driver number on two seats). With tellwarnings, the
// warnings are told too.
ExitCode applyinput(const Command& command, const std::string& bytes, bool tellwarnings) {
    const std::string shownname = csvname(command);
    ImportOutcome outcome;
    bool accepted = importtable(bytes, teamtable, outcome, namesource(command.operands[0]));
    if (tellwarnings)
        report(shownname, outcome.warnings, "warning: ", "warnings", outcome);
    if (!accepted) {
        report(shownname, outcome.problems, "", "faults", outcome);
        return exitcsv;
    }
    // The save's own test decides; the listing names the seats.
    if (duplicatenumbers()) {
        CsvProblems clashes;
        for (CsvProblem& clash : duplicateseats(teamtable, outcome.teamline))
            clashes.add(clash.line, std::move(clash.what));
        if (clashes.empty())
            clashes.add(0, "two seats share a driver number");
        report(shownname, clashes, "", "faults", outcome);
        return exitduplicates;
    }
    return exitok;
}

int importcommand(const Command& command, const std::string& bytes) {
    // The input is applied to the table loaded a moment ago, with no lock
    // held: however long a large workbook takes, no other program waits.
    TeamTable before;
    std::memcpy(before, teamtable, sizeof before);
    if (ExitCode result = applyinput(command, bytes, true))
        return result;
    TeamTable imported;
    std::memcpy(imported, teamtable, sizeof imported);

    // Then the lock, exclusive for the save and shared for a dry run, from
    // a second load to the end, so that no save comes between the table
    // compared and the files written. A save made by another program
    // meanwhile gives another table, to which the input is applied again.
    if (command.dryrun && recoverinterruptedsave(false) == Recovery::busy) {
        fail("another save is in progress; try again when it has ended");
        return exitbusy;
    }
    if (!command.dryrun && !takesavelock()) {
        fail("not saved: another save is in progress");
        return exitbusy;
    }
    if (!command.dryrun)
        recoverunderlock();
    if (ExitCode result = loadtable(command.operands[0], false))
        return result;
    if (std::memcmp(before, teamtable, sizeof before) != 0) {
        std::memcpy(before, teamtable, sizeof before);
        if (ExitCode result = applyinput(command, bytes, false))
            return result;
    } else {
        std::memcpy(teamtable, imported, sizeof imported);
    }
    std::vector<std::string> changes = tablechanges(before, teamtable);
    // A save that would write the bytes the files hold already is not made:
    // the files, their times and the game's backup stay as they are. A dry
    // run says so on the same test.
    if (savechangesnothing()) {
        std::printf("no changes\n");
        return std::fflush(stdout) == 0 ? exitok : exitoutput;
    }
    // A dry run refuses what the save would refuse before it writes, in
    // the same words and with the same status.
    if (SaveOutcome check = command.dryrun ? savecheck() : SaveOutcome();
        check.result != SaveResult::saved)
        return refusedsave(check);
    if (command.dryrun) {
        for (const std::string& change : changes)
            std::printf("%s\n", change.c_str());
        listwrites(before);
        return std::fflush(stdout) == 0 ? exitok : exitoutput;
    }
    SaveOutcome saved = savefiles();
    if (saved.result != SaveResult::saved)
        return refusedsave(saved);
    if (saved.nobackup)
        std::fprintf(stderr, "pado-table: saved without a backup: cannot create gp.bak\n");
    if (saved.notcrashsafe)
        std::fprintf(stderr, "pado-table: saved, not crash-safe: cannot create a journal\n");
    return exitok;
}

int run(const std::vector<std::string>& args) {
    Command command;
    bool parsed = parsecommand(args, command);
    if (parsed && command.help) {
        std::fputs(usagetext, stdout);
        std::fputs(helptext, stdout);
        return std::fflush(stdout) == 0 ? exitok : exitoutput;
    }
    if (parsed && command.version) {
        std::printf("pado-table %s\n", PADO_VERSION);
        return std::fflush(stdout) == 0 ? exitok : exitoutput;
    }
    if (!parsed) {
        std::fputs(usagetext, stderr);
        return exitusage;
    }
    if (ExitCode refused = checkfilenames(command))
        return refused;
    // The input is read whole before the save lock is taken, so an input
    // that is slow to come (a terminal, a pipe, a FIFO) keeps no other
    // program from loading or saving meanwhile.
    std::string bytes;
    if (command.importing && !readcsvfile(command.operands[1], csvname(command), bytes))
        return exitcsv;
    // The lock is held shared from the recovery through the load, as any
    // number of readers hold it at once, and let go before the table is
    // written out (the output may be as slow to take it as the input to
    // give it) or the input applied.
    if (!checkearliersave())
        return exitbusy;
    if (ExitCode result = loadtable(command.operands[0], true))
        return result;
    releasesavelock();
    if (command.exporting)
        return exportcommand(command);
    return importcommand(command, bytes);
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args = commandline(argc, argv);
        if (!args.empty())
            args.erase(args.begin());
        return run(args);
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    } catch (const std::exception& error) {
        fail(std::string("internal error: ") + error.what());
    }
    return exitinternal;
}
