// The sample game.
#include "sample/samplegame.h"

#include "files/byteorder.h"

#include <cstdio>
#include <cstring>

namespace {

// splitmix64: small, fixed, and the same on every machine.
struct Random {
    // The whole generator state: equal seeds give equal sequences, so adding, removing or
    // reordering a draw changes every later value.
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included: range(1, 34) takes a remainder of 0 to 33 and adds 1. high must not
    // be below low.
    int range(int low, int high) { return low + static_cast<int>(next() % (high - low + 1)); }
};

// Each name must stay under 13 bytes, the width of its field in the name file, to keep a zero
// after it.
constexpr const char* teamnames[20] = {
    "Kestrel",     "Vantor GP", "Halcyon",   "Orbis",     "Meridian",  "Brackwater", "Sable Motor",
    "Corvane",     "Lumen F1",  "Tessaract", "Aurel",     "Pellucid",  "Wyvern",     "Quillon",
    "Stratos Red", "Nimbus",    "Ferrand",   "Oakhollow", "Zephyrine", "Larkspur",
};

constexpr const char* firstnames[8] = {"Aldo",   "Brin",  "Cato",   "Dario",
                                       "Emeric", "Fenno", "Gildas", "Hallam"};
constexpr const char* surnames[5] = {"Brennik", "Calloway-Vex", "Dunmore", "Quarrington",
                                     "Tesselaar"};

// A failed open, a short write and a failed close all count as failure, since buffered bytes may
// only reach the disk on closing. error is set only then, and a partial file is left in place.
bool writefile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0)
        ok = false;
    if (!ok)
        error = "cannot write " + path;
    return ok;
}

} // namespace

GameTablesData sampletables() {
    GameTablesData tables{};
    Random random{1992};
    // Forty distinct numbers shuffled over the seats, two seats left empty.
    int numbers[40];
    for (int i = 0; i < 40; ++i)
        numbers[i] = i + 1;
    // Fisher-Yates from the top: each place swaps with one at or below it, so the numbers stay
    // distinct.
    for (int i = 39; i > 0; --i)
        std::swap(numbers[i], numbers[random.range(0, i)]);
    for (int i = 0; i < 40; ++i)
        tables.drivernumbers[i] = static_cast<int8_t>(numbers[i]);
    // Cleared after the shuffle, so whichever two numbers landed in these seats are missing from
    // the grid.
    tables.drivernumbers[27] = 0;
    tables.drivernumbers[38] = 0;
    for (int16_t& value : tables.performance)
        value = static_cast<int16_t>(random.range(100, 999));
    // The two ratings are drawn alternately; splitting this into two loops would change the sample
    // values.
    for (int i = 0; i < 40; ++i) {
        tables.qratings[i] = static_cast<uint8_t>(random.range(1, 34));
        tables.rratings[i] = static_cast<uint8_t>(random.range(1, 34));
    }
    // A livery is a few base colours with shades of them, as painted cars are.
    for (int team = 0; team < 20; ++team) {
        // The base starts a row of 16 palette colours, from 32 to 208. Shades add 4 to 15, so they
        // stay in that row and never pass 223.
        int base = 32 + 16 * random.range(0, 11);
        for (int slot = 0; slot < 16; ++slot) {
            // Slots 0, 3, 6, 9, 12 and 15 take any colour; the other ten take shades of the base.
            int colour = slot % 3 == 0 ? random.range(0, 255) : base + random.range(4, 15);
            tables.colours[16 * team + slot] = static_cast<uint8_t>(colour);
        }
    }
    return tables;
}

std::vector<uint8_t> buildgameimage(GameVersion build, const GameTablesData& tables) {
    bool first = build == GameVersion::first;
    const GameTableOffsets& at = first ? firstbuildoffsets : secondbuildoffsets;
    std::vector<uint8_t> image(first ? firstbuildsize : secondbuildsize);
    // Each build has its own seed, so the filler differs between them but repeats from run to run.
    Random random{first ? 0x6770ull : 0x6771ull};
    // The filler goes in first because it covers the whole image; the tables then overwrite their
    // places.
    for (uint8_t& byte : image)
        byte = static_cast<uint8_t>(random.next() >> 56);
    std::memcpy(&image[at.drivernumbers], tables.drivernumbers, 40);
    // Two-byte values are written one by one as little-endian, whatever the host's byte order; the
    // other tables are single bytes and can be copied whole.
    for (int team = 0; team < 20; ++team)
        writele16(&image[at.performance + 2 * team], tables.performance[team]);
    std::memcpy(&image[at.qratings], tables.qratings, 40);
    std::memcpy(&image[at.rratings], tables.rratings, 40);
    std::memcpy(&image[at.colours], tables.colours, 320);
    return image;
}

std::vector<uint8_t> samplenamefile() {
    // 40 fields of 24 bytes make 960, and 20 of 13 make 260. The zero fill pads and ends each
    // shorter name.
    std::vector<uint8_t> bytes(1220, 0);
    for (int number = 1; number <= 40; ++number) {
        // Number 1 picks first name 5 and surname 3, giving "Fenno Quarrington" at offset 0.
        std::string name = std::string(firstnames[(number * 5) % 8]) + " " +
                           surnames[(number * 3 + number / 8) % 5];
        std::memcpy(&bytes[(number - 1) * 24], name.data(), std::min<size_t>(name.size(), 24));
    }
    for (int team = 0; team < 20; ++team)
        std::memcpy(&bytes[960 + 13 * team], teamnames[team], std::strlen(teamnames[team]));
    return bytes;
}

bool writesamplegame(const std::string& dir, GameVersion build, std::string& error) {
    // Stops at the first failure, so error names that file; if the name file fails, gp.exe is
    // already written.
    return writefile(dir + "/gp.exe", buildgameimage(build, sampletables()), error) &&
           writefile(dir + "/" + samplenamefilename, samplenamefile(), error);
}
