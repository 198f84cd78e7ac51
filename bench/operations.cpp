// pado-bench: the editor's operations on the scripted backend, timed with
// Google Benchmark.
//
//   pado-bench [--workdir=DIR] [benchmark options]
//
// The load and save cases run in sample game directories made under DIR
// (default: the system's temporary directory) and removed at the end. The
// save flushes both files to the disk, so DIR decides what it measures: give
// a directory on the disk a game would live on, not a RAM file system. The
// directory and its file system type are printed with the context lines.
#include "core/teamtable.h"
#include "edit/livery.h"
#include "edit/values.h"
#include "files/byteorder.h"
#include "files/fileio.h"
#include "files/gametables.h"
#include "files/namefile.h"
#include "files/save.h"
#include "files/settings.h"
#include "sample/samplegame.h"
#include "screen/carview.h"
#include "screen/layout.h"
#include "screen/services.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Performance values the settings files carry for team 0, so a load shows
// which source it read.
constexpr int16_t format100marker = 501;
constexpr int16_t format130marker = 502;

std::string rootdir;
std::string gamedir;
std::string format100dir;
std::string format130dir;
std::string savedir;
std::string firstsavedir;

// The sample game's table with its names, as start-up leaves it.
TeamTable sampleteams;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "pado-bench: %s\n", what.c_str());
    if (!rootdir.empty()) {
        std::error_code ignored;
        fs::remove_all(rootdir, ignored);
    }
    std::exit(1);
}

void enter(const std::string& dir) {
    if (chdir(dir.c_str()) != 0)
        fail("cannot enter " + dir);
}

std::string makegame(const std::string& name) {
    std::string dir = rootdir + "/" + name;
    std::string error;
    if (mkdir(dir.c_str(), 0777) != 0 || !writesamplegame(dir, GameVersion::first, error))
        fail("cannot make the sample game in " + dir + " " + error);
    return dir;
}

// readnames prints a line feed per team, as start-up does on the console.
ExitCode readnamesquietly(const std::string& path) {
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    ExitCode result = readnames(path);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return result;
}

void writebytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0)
        fail("cannot write " + path);
}

// The 18 records of 83 bytes of the older settings file, from the table.
std::vector<uint8_t> format100bytes() {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < gameteamcount; ++i) {
        const TeamRecord& team = teamtable[i];
        uint8_t record[83] = {};
        std::memcpy(record, team.teamname, 13);
        writele16(record + 13, team.performance);
        std::memcpy(record + 15, team.drivername[0], 24);
        std::memcpy(record + 39, team.drivername[1], 24);
        record[63] = static_cast<uint8_t>(team.qrating[0]);
        record[64] = static_cast<uint8_t>(team.rrating[0]);
        record[65] = static_cast<uint8_t>(team.qrating[1]);
        record[66] = static_cast<uint8_t>(team.rrating[1]);
        std::memcpy(record + 67, team.livery, 16);
        bytes.insert(bytes.end(), record, record + sizeof record);
    }
    return bytes;
}

const char* filesystemname(const std::string& path) {
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0)
        return "unknown";
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:
        return "ext2/ext3/ext4";
    case 0x01021994:
        return "tmpfs (RAM: the save's flush costs nothing)";
    case 0x858458F6:
        return "ramfs (RAM: the save's flush costs nothing)";
    case 0x9123683E:
        return "btrfs";
    case 0x58465342:
        return "xfs";
    case 0x794C7630:
        return "overlayfs";
    case 0x6969:
        return "nfs";
    default:
        return "other";
    }
}

// Five sample games: one with no settings file, one with each format, and
// two to save into. Leaves the table as start-up would: loaded, with names.
void setup(const std::string& workdir) {
    std::string pattern = workdir + "/pado-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        fail("cannot make a directory in " + workdir);
    rootdir = pattern;
    gamedir = makegame("game");
    format100dir = makegame("format100");
    format130dir = makegame("format130");
    savedir = makegame("save");
    firstsavedir = makegame("firstsave");

    enter(gamedir);
    if (loadgamedata() != exitok || readnamesquietly(samplenamefilename) != exitok)
        fail("cannot load the sample game");
    std::memcpy(sampleteams, teamtable, sizeof teamtable);

    teamtable[0].performance = format100marker;
    writebytes(format100dir + "/pado.dta", format100bytes());
    teamtable[0].performance = format130marker;
    enter(format130dir);
    if (writesettings() != exitok)
        fail("cannot write the settings file");
    std::memcpy(teamtable, sampleteams, sizeof teamtable);

    opengraphics();
    loadpalette();
}

void restorestart() {
    std::memcpy(teamtable, sampleteams, sizeof teamtable);
    editorstate = EditorState{};
    resetcarview();
}

void BM_drawscreen(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        restorestart();
        state.ResumeTiming();
        drawscreen();
    }
}
BENCHMARK(BM_drawscreen);

void BM_drawcar(benchmark::State& state) {
    restorestart();
    drawscreen();
    int16_t team = 0;
    for (auto _ : state) {
        drawcar(team);
        team = static_cast<int16_t>((team + 1) % teamcount);
    }
}
BENCHMARK(BM_drawcar);

void BM_pickcolour(benchmark::State& state) {
    restorestart();
    drawscreen();
    int colour = 0;
    for (auto _ : state) {
        // The top-left pixel of the colour's cell, in mouse units.
        int16_t x = static_cast<int16_t>(2 * (gridleft + cellwidth * (colour % 16)));
        int16_t y = static_cast<int16_t>(gridtop + cellheight * (colour / 16));
        pickcolour(x, y);
        colour = (colour + 37) % 256;
    }
}
BENCHMARK(BM_pickcolour);

void BM_selectteam(benchmark::State& state) {
    restorestart();
    drawscreen();
    int16_t team = 1;
    for (auto _ : state) {
        selectteam(team);
        team = static_cast<int16_t>((team + 7) % teamcount);
    }
}
BENCHMARK(BM_selectteam);

void loadfrom(benchmark::State& state, const std::string& dir, int16_t marker) {
    enter(dir);
    if (loadgamedata() != exitok) {
        state.SkipWithError("the load failed");
        return;
    }
    if (marker != 0 && teamtable[0].performance != marker) {
        state.SkipWithError("the load did not read the settings file");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(loadgamedata());
    std::memcpy(teamtable, sampleteams, sizeof teamtable);
}

void BM_loadgamedata_game(benchmark::State& state) {
    loadfrom(state, gamedir, 0);
}
BENCHMARK(BM_loadgamedata_game)->UseRealTime();

void BM_loadgamedata_format100(benchmark::State& state) {
    loadfrom(state, format100dir, format100marker);
}
BENCHMARK(BM_loadgamedata_format100)->UseRealTime();

void BM_loadgamedata_format130(benchmark::State& state) {
    loadfrom(state, format130dir, format130marker);
}
BENCHMARK(BM_loadgamedata_format130)->UseRealTime();

// Both files, each flushed to the disk, with the journal written, flushed
// and removed around them; the high tone's wait is virtual here. "flushes"
// counts the requests to put a file or the directory on the disk (fsync)
// that one save makes.
void BM_savegamedata(benchmark::State& state) {
    enter(savedir);
    if (loadgamedata() != exitok || duplicatenumbers() != 0 || writesettings() != exitok ||
        writegametables() != exitok) {
        state.SkipWithError("the save cannot succeed in the sample game");
        return;
    }
    // The backup is made by the first save only.
    savegamedata();
    int flushes = fileflushcount();
    for (auto _ : state)
        savegamedata();
    state.counters["flushes"] =
        static_cast<double>(fileflushcount() - flushes) / static_cast<double>(state.iterations());
    std::memcpy(teamtable, sampleteams, sizeof teamtable);
}
BENCHMARK(BM_savegamedata)->UseRealTime()->Unit(benchmark::kMillisecond);

// The first save in a game directory: no settings file yet, and the game
// copied to its backup first.
void BM_savegamedata_first(benchmark::State& state) {
    enter(firstsavedir);
    if (loadgamedata() != exitok) {
        state.SkipWithError("cannot load the sample game");
        return;
    }
    std::vector<uint8_t> game;
    if (std::FILE* file = std::fopen("gp.exe", "rb")) {
        game.resize(static_cast<std::size_t>(firstbuildsize));
        if (std::fread(game.data(), 1, game.size(), file) != game.size())
            game.clear();
        std::fclose(file);
    }
    if (game.empty()) {
        state.SkipWithError("cannot read the sample game");
        return;
    }
    int flushes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::remove("pado.dta");
        std::remove("gp.bak");
        writebytes("gp.exe", game);
        int before = fileflushcount();
        state.ResumeTiming();
        savegamedata();
        state.PauseTiming();
        flushes += fileflushcount() - before;
        state.ResumeTiming();
    }
    state.counters["flushes"] =
        static_cast<double>(flushes) / static_cast<double>(state.iterations());
    std::memcpy(teamtable, sampleteams, sizeof teamtable);
}
BENCHMARK(BM_savegamedata_first)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    std::string workdir = fs::temp_directory_path().string();
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--workdir=", 10) == 0)
            workdir = argv[i] + 10;
        else
            arguments.push_back(argv[i]);
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 2;

    std::error_code error;
    workdir = fs::absolute(workdir, error).string();
    setup(workdir);
    benchmark::AddCustomContext("workdir", workdir);
    benchmark::AddCustomContext("workdir filesystem", filesystemname(workdir));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    enter("/");
    fs::remove_all(rootdir, error);
    return 0;
}
