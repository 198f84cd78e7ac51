// What the fuzz targets share: a private working directory on tmpfs, a team
// table filled with a pattern, and the check that stops the run when an
// invariant does not hold.
#pragma once

#include "core/teamtable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Call from LLVMFuzzerInitialize. Makes the paths on the command line absolute
// (and sends crash reports to the directory the run started in, unless told
// otherwise), then moves into a new directory under /dev/shm that is removed
// again at exit. Standard output goes to /dev/null: the loaders print lines
// for a person at the console, which the fuzzer has no use for.
void enterprivatedirectory(int* argc, char*** argv);
// The private directory's absolute path.
const char* privatedirectory();

// Replaces the file's whole content, or removes the file for nullptr.
// Aborts when it cannot: every later check would be about the wrong file.
void putfile(const char* name, const uint8_t* data, std::size_t size);
inline void putfile(const char* name, const std::vector<uint8_t>& bytes) {
    putfile(name, bytes.data(), bytes.size());
}
void removefile(const char* name);

[[noreturn]] void invariantfailed(const char* condition, const char* file, int line);
#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? static_cast<void>(0) : invariantfailed(#condition, __FILE__, __LINE__))

// A byte for every offset of the table that no loader would put there by
// chance, so bytes a loader left alone can be told from bytes it wrote.
uint8_t patternbyte(std::size_t offset);
// The team table filled with patternbyte, as bytes.
std::vector<uint8_t> patterntable();
// Puts the pattern into the team table.
void filltablewithpattern();
// The team table as it is now.
std::vector<uint8_t> currenttable();

// Offsets of a record's fields in the table's bytes.
constexpr std::size_t fieldat(int team, std::size_t fieldoffset) {
    return static_cast<std::size_t>(team) * sizeof(TeamRecord) + fieldoffset;
}
