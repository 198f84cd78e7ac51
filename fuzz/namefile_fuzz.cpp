// Fuzzes the name-file reader: the first 40 bytes of the input are the driver
// numbers of the 20 teams' seats, the rest is the name file. After each input
// the result and every byte of the team table are checked against what the
// reader must have done: each seat's record read by its number, the team names
// from offset 960, and nothing else touched.
#include "fuzzsupport.h"

#include "core/teamtable.h"
#include "files/fileio.h"
#include "files/namefile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr const char* filename = "names.nam";

// A field the reader fills from the file at offset, of width bytes, into the
// table at tableoffset.
struct Read {
    long offset;
    std::size_t width;
    std::size_t tableoffset;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enterprivatedirectory(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    int8_t numbers[2 * teamcount] = {};
    std::size_t numbercount = std::min(size, sizeof numbers);
    std::memcpy(numbers, data, numbercount);
    const uint8_t* file = data + numbercount;
    const long filesize = static_cast<long>(size - numbercount);
    putfile(filename, file, static_cast<std::size_t>(filesize));

    filltablewithpattern();
    for (int team = 0; team < teamcount; ++team) {
        teamtable[team].drivernumber[0] = numbers[2 * team];
        teamtable[team].drivernumber[1] = numbers[2 * team + 1];
    }
    std::vector<uint8_t> before = currenttable();

    ExitCode result = readnames(filename);
    // On success the reader has closed its handle; on failure it leaves it
    // for the exit path to close.
    FUZZ_CHECK(result != exitok || namefile == nullptr);
    fileclose(namefile);
    std::vector<uint8_t> after = currenttable();

    // The reads the reader must make, in its order, up to the first that
    // cannot succeed: a negative number fails before any read.
    std::vector<Read> reads;
    bool negative = false;
    for (int team = 0; team < teamcount && !negative; ++team) {
        for (int seat = 0; seat < 2 && !negative; ++seat) {
            int8_t number = numbers[2 * team + seat];
            if (number < 0)
                negative = true;
            else if (number > 0)
                reads.push_back({(number - 1) * driverrecordsize, driverrecordsize,
                                 fieldat(team, offsetof(TeamRecord, drivername) + 24 * seat)});
        }
    }
    if (!negative)
        for (int team = 0; team < teamcount; ++team)
            reads.push_back({teamnamesoffset + team * teamrecordsize, teamrecordsize,
                             fieldat(team, offsetof(TeamRecord, teamname))});

    std::vector<uint8_t> expected = before;
    bool failed = negative;
    for (const Read& read : reads) {
        long available = std::clamp<long>(filesize - read.offset, 0, static_cast<long>(read.width));
        if (available < static_cast<long>(read.width)) {
            // A short read fails; what it did fetch may or may not be in the
            // field, but nothing beyond the end of the file is.
            failed = true;
            for (std::size_t k = 0; k < read.width; ++k) {
                std::size_t at = read.tableoffset + k;
                bool fromfile =
                    static_cast<long>(k) < available && after[at] == file[read.offset + k];
                FUZZ_CHECK(after[at] == before[at] || fromfile);
                expected[at] = after[at];
            }
            break;
        }
        std::memcpy(&expected[read.tableoffset], file + read.offset, read.width);
    }

    FUZZ_CHECK(result == (failed ? exitnameread : exitok));
    FUZZ_CHECK(after == expected);
    return 0;
}
