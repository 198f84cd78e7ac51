// Fuzzes the settings loader with a fixed, valid "gp.exe" of the first build
// and the input as "pado.dta". The first byte chooses the file's size: the
// rest as it is, padded with zeros or cut to the 1494 bytes of format 100 or
// the 2360 of format 130, or no settings file at all. After each input every
// byte of the team table is checked against what that file must give.
#include "fuzzsupport.h"

#include "core/teamtable.h"
#include "files/byteorder.h"
#include "files/fileio.h"
#include "files/gametables.h"
#include "files/settings.h"
#include "sample/samplegame.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> game;

void put(std::vector<uint8_t>& table, std::size_t at, const void* bytes, std::size_t size) {
    std::memcpy(&table[at], bytes, size);
}

// The driver numbers of all 20 teams as the game holds them.
void numbersfromgame(std::vector<uint8_t>& table) {
    for (int team = 0; team < teamcount; ++team)
        put(table, fieldat(team, offsetof(TeamRecord, drivernumber)),
            &game[firstbuildoffsets.drivernumbers + 2 * team], 2);
}

int8_t rating(int32_t tableoffset, int8_t number) {
    if (number < 1 || number > gamedrivercount)
        return 34;
    return static_cast<int8_t>(game[tableoffset + number - 1]);
}

// The table as the game alone gives it: names, padding and the reserved
// bytes are not the game's and stay as they were.
void fromgame(std::vector<uint8_t>& table) {
    numbersfromgame(table);
    for (int team = 0; team < teamcount; ++team) {
        put(table, fieldat(team, offsetof(TeamRecord, performance)),
            &game[firstbuildoffsets.performance + 2 * team], 2);
        put(table, fieldat(team, offsetof(TeamRecord, livery)),
            &game[firstbuildoffsets.colours + 16 * team], 16);
        for (int seat = 0; seat < 2; ++seat) {
            int8_t number =
                static_cast<int8_t>(game[firstbuildoffsets.drivernumbers + 2 * team + seat]);
            int8_t q = rating(firstbuildoffsets.qratings, number);
            int8_t r = rating(firstbuildoffsets.rratings, number);
            put(table, fieldat(team, offsetof(TeamRecord, qrating) + seat), &q, 1);
            put(table, fieldat(team, offsetof(TeamRecord, rrating) + seat), &r, 1);
        }
    }
}

// Format 100: 18 records of 83 bytes without driver numbers, which come from
// the game; teams 18 and 19 and every record's padding and reserved bytes are
// left as they were.
void fromformat100(std::vector<uint8_t>& table, const uint8_t* file) {
    numbersfromgame(table);
    for (int team = 0; team < gameteamcount; ++team) {
        const uint8_t* record = file + 83 * team;
        put(table, fieldat(team, offsetof(TeamRecord, teamname)), record, 13);
        int16_t performance = readle16(record + 13);
        put(table, fieldat(team, offsetof(TeamRecord, performance)), &performance, 2);
        put(table, fieldat(team, offsetof(TeamRecord, drivername)), record + 15, 48);
        put(table, fieldat(team, offsetof(TeamRecord, qrating)), record + 63, 1);
        put(table, fieldat(team, offsetof(TeamRecord, rrating)), record + 64, 1);
        put(table, fieldat(team, offsetof(TeamRecord, qrating) + 1), record + 65, 1);
        put(table, fieldat(team, offsetof(TeamRecord, rrating) + 1), record + 66, 1);
        put(table, fieldat(team, offsetof(TeamRecord, livery)), record + 67, 16);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enterprivatedirectory(argc, argv);
    game = buildgameimage(GameVersion::first, sampletables());
    putfile("gp.exe", game);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    int mode = size > 0 ? data[0] % 4 : 0;
    std::vector<uint8_t> file(data + (size > 0 ? 1 : 0), data + size);
    if (mode == 1)
        file.resize(format100size);
    else if (mode == 2)
        file.resize(format130size);
    if (mode == 3)
        removefile("pado.dta");
    else
        putfile("pado.dta", file);

    filltablewithpattern();
    std::vector<uint8_t> expected = currenttable();
    ExitCode result = loadgamedata();
    // A successful load leaves no file open.
    FUZZ_CHECK(result != exitok || gamefile == nullptr);
    fileclose(gamefile);

    if (mode != 3 && file.size() == format130size)
        expected = file;
    else if (mode != 3 && file.size() == format100size)
        fromformat100(expected, file.data());
    else
        fromgame(expected);

    FUZZ_CHECK(result == exitok);
    FUZZ_CHECK(gameversion == GameVersion::first);
    FUZZ_CHECK(currenttable() == expected);
    return 0;
}
