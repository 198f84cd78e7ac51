// The save's bytes against the files'.
#include "table/unchanged.h"

#include "core/teamtable.h"
#include "files/fileio.h"
#include "files/gametables.h"
#include "files/journal.h"
#include "files/settings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// The bytes of offset..offset+size of an open file; false when it is shorter.
bool readrange(std::FILE* file, int32_t offset, std::vector<uint8_t>& bytes, std::size_t size) {
    // Sizes the buffer first, so it holds size bytes even when the read falls short; callers must
    // go by the result, not by the length.
    bytes.resize(size);
    return std::fseek(file, offset, SEEK_SET) == 0 &&
           std::fread(bytes.data(), 1, size, file) == size;
}

// Sets missing before any other test, so the caller can tell an absent file from one that differs,
// has another size or cannot be opened, which all return false too.
bool settingsunchanged(const TeamTable& table, bool& missing) {
    std::string found;
    int64_t size_bytes = 0;
    missing = !findfile("pado.dta", found, size_bytes);
    // A longer file has to be turned away here, since the comparison below reads only its first
    // format130size bytes.
    if (missing || size_bytes != format130size)
        return false;
    std::FILE* file = std::fopen(found.c_str(), "rb");
    if (!file)
        return false;
    std::vector<uint8_t> bytes;
    // The table's memory is compared as it lies, so this relies on TeamTable having the file's
    // exact byte layout.
    bool same = readrange(file, 0, bytes, format130size) &&
                std::memcmp(bytes.data(), table, format130size) == 0;
    std::fclose(file);
    return same;
}

// Whether the game's directory takes a new file, as a first save's pado.dta.
// Windows keeps no such right on a directory that the save could see.
bool directorytakesnewfile() {
#ifdef _WIN32
    return true;
#else
    return access(".", W_OK | X_OK) == 0;
#endif
}

} // namespace

SaveWrites savewrites(const TeamTable& table) {
    SaveWrites writes;
    writes.settings = !settingsunchanged(table, writes.settingsmissing);
    writes.game = gameholds(table) != GameHolds::everything;
    writes.backup = !anyentry("gp.bak");
    return writes;
}

bool savechangesnothing() {
    SaveWrites writes = savewrites(teamtable);
    // A missing gp.bak alone does not count as a change.
    return !writes.settings && !writes.game;
}

SaveOutcome savecheck() {
    SaveOutcome outcome;
    auto refused = [&](const char* file, ExitCode code) {
        outcome.result = SaveResult::writefailed;
        outcome.failedfile = file;
        outcome.code = code;
        return outcome;
    };
    // In the order the save makes them, so the first refusal is the same.
    if (!settingswritable())
        return refused("pado.dta", exitsettingswrite);
    if (anyentry(journalname)) {
        outcome.result = SaveResult::journalleft;
        return outcome;
    }
    SettingsSave settings;
    if (ExitCode result = opensettingsforsave(settings)) {
        if (settings.oversize < 0)
            return refused("pado.dta", result);
        outcome.result = SaveResult::settingstoolarge;
        outcome.settingssize = settings.oversize;
        outcome.code = result;
        return outcome;
    }
    fileclose(settings.file);
    static GameRanges ranges;
    std::FILE* game = nullptr;
    if (ExitCode result = opengameforsave(game, ranges))
        return refused("gp.exe", result);
    fileclose(game);
    if (!settings.exists && !directorytakesnewfile())
        return refused("pado.dta", exitsettingswrite);
    return outcome;
}
