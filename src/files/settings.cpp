// Load and save of the settings file.
#include "files/settings.h"

#include "core/teamtable.h"
#include "files/byteorder.h"
#include "files/fileio.h"
#include "files/gametables.h"
#include "screen/services.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include "files/widetext_windows.h"
#include <windows.h>
#endif

namespace {

// The name the directory search found the settings file under at start-up;
// a save writes the file under that name.
std::string settingsname = "pado.dta";

ExitCode readformat100() {
    std::FILE* numbers = fileopen(gamepath.c_str(), "rb");
    if (!numbers)
        return exitgameopen;
    ExitCode result = exitok;
    if (!fileseek(numbers, gameoffsets.drivernumbers)) {
        result = exitgameseek;
    } else {
        for (TeamRecord& team : teamtable) {
            if (!fileread(numbers, team.drivernumber, 2)) {
                result = exitgameread;
                break;
            }
        }
    }
    fileclose(numbers);
    if (result != exitok)
        return result;

    for (int i = 0; i < gameteamcount; ++i) {
        uint8_t record[83];
        if (!fileread(gamefile, record, sizeof record))
            return exitsettingsread;
        TeamRecord& team = teamtable[i];
        std::memcpy(team.teamname, record, 13);
        team.performance = readle16(record + 13);
        std::memcpy(team.drivername[0], record + 15, 24);
        std::memcpy(team.drivername[1], record + 39, 24);
        team.qrating[0] = static_cast<int8_t>(record[63]);
        team.rrating[0] = static_cast<int8_t>(record[64]);
        team.qrating[1] = static_cast<int8_t>(record[65]);
        team.rrating[1] = static_cast<int8_t>(record[66]);
        std::memcpy(team.livery, record + 67, 16);
    }
    return exitok;
}

bool writerecords(std::FILE* file) {
    for (const TeamRecord& team : teamtable)
        if (!filewrite(file, &team, sizeof team))
            return false;
    return true;
}

// The old file's first bytes and its size, for putting it back.
struct OldSettings {
    uint8_t bytes[format130size];
    std::size_t count;
    int64_t size_bytes;
};

ExitCode restore(std::FILE*& file, const OldSettings& old) {
    if (fileseek(file, 0) && filewrite(file, old.bytes, old.count) &&
        filetruncate(file, old.size_bytes))
        filesync(file);
    fileclose(file);
    return exitsettingswrite;
}

// Rewrites the existing file through its own name, which keeps everything
// about it (owner, mode, other links). After a failed step the bytes it held
// are put back, so it is the old file or the new one whole.
ExitCode rewriteinplace(const std::string& path) {
    FileFacts facts;
    std::FILE* file = fileopen(path.c_str(), "r+b", facts);
    if (!file)
        return exitsettingswrite;
    static OldSettings old;
    old.size_bytes = facts.size_bytes;
    old.count = static_cast<std::size_t>(std::min<int64_t>(facts.size_bytes, format130size));
    if (!facts.ownerwritable || !fileread(file, old.bytes, old.count)) {
        fileclose(file);
        return exitsettingswrite;
    }
    if (!fileseek(file, 0) || !writerecords(file) || !filetruncate(file, format130size) ||
        !filesync(file))
        return restore(file, old);
    return fileclose(file) ? exitok : exitsettingswrite;
}

enum class Replaced { done, failed, notpossible };

// Writes the table to the temporary file and puts it in the old one's place
// in one step, so even a save cut off midway leaves the old file or the new.
// Only where the result is the same as a rewrite: the directory takes the new
// file, and it gets the old one's owner, group and mode.
Replaced replacewhole(const std::string& path, const std::string& temppath, bool exists,
                      const FileFacts& old) {
    bool denied = false;
    std::FILE* file = filecreate(temppath, denied);
    if (!file)
        return Replaced::notpossible;
    if (exists && !filecopyowner(file, old)) {
        fileclose(file);
        fileremove(temppath);
        return Replaced::notpossible;
    }
#ifdef _WIN32
    // A hidden or system file stays one.
    DWORD attributes =
        exists ? GetFileAttributesW(widetext(path).c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES)
        if (DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            SetFileAttributesW(widetext(temppath).c_str(), kept);
#endif
    if (!writerecords(file) || !filesync(file) || !fileclose(file)) {
        fileclose(file);
        fileremove(temppath);
        return Replaced::failed;
    }
    if (!filereplace(temppath, path)) {
        fileremove(temppath);
        return Replaced::notpossible;
    }
    return Replaced::done;
}

// The file a save writes, and what it is now. Only a regular file is ever
// written: a device, FIFO or directory under the name stays exactly as it
// is. Nor is a file marked read-only, even where the system would let us (as
// it lets root).
bool settingstarget(std::string& path, bool& exists, FileFacts& old) {
    return resolvepath(settingsname, path, exists) &&
           (!exists || (pathfacts(path, old) && old.regular && old.ownerwritable));
}

} // namespace

ExitCode readsettings(SettingsFormat format) {
    if (format == settingsformat100)
        return readformat100();
    for (TeamRecord& team : teamtable)
        if (!fileread(gamefile, &team, sizeof team))
            return exitsettingsread;
    return exitok;
}

ExitCode loadgamedata() {
    if (ExitCode result = identifygame())
        return result;

    std::string found;
    int64_t size_bytes = 0;
    bool present = findfile("pado.dta", found, size_bytes);
    settingsname = present ? found : "pado.dta";
    SettingsFormat format = settingsunused;
    if (present && size_bytes == format100size)
        format = settingsformat100;
    else if (present && size_bytes == format130size)
        format = settingsformat130;

    if (present && format == settingsunused) {
        std::printf("PADO.DTA corrupt, proceeding with defaults from GP.EXE.\n");
        std::printf("Press <ENTER>");
        std::fflush(stdout);
        // Started from the desktop, no console shows the prompt: a message
        // box asks for the confirmation instead.
        if (!desktopmessage("PADO.DTA corrupt, proceeding with defaults from GP.EXE."))
            getch();
    } else if (format != settingsunused) {
        gamefile = fileopen(found.c_str(), "rb");
        if (gamefile) {
            if (ExitCode result = readsettings(format))
                return result;
            fileclose(gamefile);
            return exitok;
        }
    }
    return readgametables();
}

bool settingswritable() {
    std::string path;
    bool exists = false;
    FileFacts old;
    return settingstarget(path, exists, old);
}

ExitCode writesettings() {
    std::string path;
    bool exists = false;
    FileFacts old;
    if (!settingstarget(path, exists, old))
        return exitsettingswrite;
    // One fixed name, so a save cut off before its rename leaves at most one
    // such file, which the next save clears away.
    std::string temppath = path + ".tmp";
    fileremove(temppath);
    if (!exists || old.links == 1) {
        Replaced replaced = replacewhole(path, temppath, exists, old);
        if (replaced == Replaced::done)
            return exitok;
        if (replaced == Replaced::failed || !exists)
            return exitsettingswrite;
    }
    return rewriteinplace(path);
}
