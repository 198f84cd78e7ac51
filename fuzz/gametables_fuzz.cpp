// Fuzzes the game-table loader. The first byte of the input chooses the build;
// the rest is laid, in order, over the five tables the loader reads (driver
// numbers, performance, qualifying and race ratings, colours: 480 bytes) of a
// sample "gp.exe" of exactly that build's size; what the input does not reach
// keeps the sample's bytes. After each input the build found and every byte
// of the team table are checked against the tables in the file.
#include "fuzzsupport.h"

#include "core/teamtable.h"
#include "files/fileio.h"
#include "files/gametables.h"
#include "sample/samplegame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Where the five tables lie, and their lengths, in input order.
struct Region {
    int32_t GameTableOffsets::*offset;
    std::size_t length;
};
constexpr Region regions[] = {
    {&GameTableOffsets::drivernumbers, 40}, {&GameTableOffsets::performance, 40},
    {&GameTableOffsets::qratings, 40},      {&GameTableOffsets::rratings, 40},
    {&GameTableOffsets::colours, 320},
};

// One directory per build, each holding its "gp.exe"; an input rewrites only
// the table bytes of the file, since nothing else of it is read.
struct Build {
    GameVersion version;
    GameTableOffsets offsets;
    std::string directory;
    std::vector<uint8_t> image;
};
Build builds[2];

void prepare(Build& build, GameVersion version, const GameTableOffsets& offsets, const char* name) {
    build.version = version;
    build.offsets = offsets;
    build.directory = std::string(privatedirectory()) + "/" + name;
    build.image = buildgameimage(version, sampletables());
    if (mkdir(build.directory.c_str(), 0755) != 0 || chdir(build.directory.c_str()) != 0)
        invariantfailed("build directory", __FILE__, __LINE__);
    putfile("gp.exe", build.image);
}

void put(std::vector<uint8_t>& table, std::size_t at, const void* bytes, std::size_t size) {
    std::memcpy(&table[at], bytes, size);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enterprivatedirectory(argc, argv);
    prepare(builds[0], GameVersion::first, firstbuildoffsets, "first");
    prepare(builds[1], GameVersion::second, secondbuildoffsets, "second");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Build& build = builds[size > 0 ? data[0] & 1 : 0];
    const uint8_t* input = data + (size > 0 ? 1 : 0);
    std::size_t remaining = size > 0 ? size - 1 : 0;

    // The file's tables: the sample's, with the input over them. Only these
    // bytes of the file change.
    std::vector<uint8_t> tables[std::size(regions)];
    for (std::size_t i = 0; i < std::size(regions); ++i) {
        int32_t at = build.offsets.*regions[i].offset;
        tables[i].assign(&build.image[at], &build.image[at] + regions[i].length);
        std::size_t taken = std::min(remaining, regions[i].length);
        std::memcpy(tables[i].data(), input, taken);
        input += taken;
        remaining -= taken;
    }
    if (chdir(build.directory.c_str()) != 0)
        invariantfailed("chdir", __FILE__, __LINE__);
    int descriptor = open("gp.exe", O_WRONLY);
    FUZZ_CHECK(descriptor >= 0);
    for (std::size_t i = 0; i < std::size(regions); ++i)
        FUZZ_CHECK(pwrite(descriptor, tables[i].data(), regions[i].length,
                          build.offsets.*regions[i].offset) ==
                   static_cast<ssize_t>(regions[i].length));
    FUZZ_CHECK(close(descriptor) == 0);

    filltablewithpattern();
    std::vector<uint8_t> expected = currenttable();
    ExitCode identified = identifygame();
    ExitCode result = identified == exitok ? readgametables() : identified;
    // A successful load leaves no file open.
    FUZZ_CHECK(result != exitok || gamefile == nullptr);
    fileclose(gamefile);

    FUZZ_CHECK(identified == exitok);
    FUZZ_CHECK(result == exitok);
    FUZZ_CHECK(gameversion == build.version);
    FUZZ_CHECK(std::memcmp(&gameoffsets, &build.offsets, sizeof gameoffsets) == 0);

    // Names, padding and the reserved bytes are not the game's and stay as
    // they were; a number with no rating entry (empty seat or out of range)
    // gets 34.
    const std::vector<uint8_t>& numbers = tables[0];
    const std::vector<uint8_t>& performance = tables[1];
    const std::vector<uint8_t>& qratings = tables[2];
    const std::vector<uint8_t>& rratings = tables[3];
    const std::vector<uint8_t>& colours = tables[4];
    for (int team = 0; team < teamcount; ++team) {
        put(expected, fieldat(team, offsetof(TeamRecord, drivernumber)), &numbers[2 * team], 2);
        put(expected, fieldat(team, offsetof(TeamRecord, performance)), &performance[2 * team], 2);
        put(expected, fieldat(team, offsetof(TeamRecord, livery)), &colours[16 * team], 16);
        for (int seat = 0; seat < 2; ++seat) {
            int8_t number = static_cast<int8_t>(numbers[2 * team + seat]);
            bool rated = number >= 1 && number <= gamedrivercount;
            uint8_t q = rated ? qratings[number - 1] : 34;
            uint8_t r = rated ? rratings[number - 1] : 34;
            put(expected, fieldat(team, offsetof(TeamRecord, qrating) + seat), &q, 1);
            put(expected, fieldat(team, offsetof(TeamRecord, rrating) + seat), &r, 1);
        }
    }
    FUZZ_CHECK(currenttable() == expected);
    return 0;
}
