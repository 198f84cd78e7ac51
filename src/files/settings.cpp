// Load and save of the settings file.
#include "files/settings.h"

#include "core/teamtable.h"
#include "files/byteorder.h"
#include "files/fileio.h"
#include "files/gametables.h"
#include "screen/services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The name the directory search found the settings file under at start-up;
// a save writes the file under that name.
std::string settingsname = "pado.dta";

#ifdef _WIN32
// The name as found. A link in its place would be replaced by the saved file;
// the file it names stays as it was.
std::string settingspath() {
    return settingsname;
}
#else
// A symbolic link is followed, so the save replaces the file the link names.
std::string settingspath() {
    std::string path = settingsname;
    if (char* target = realpath(path.c_str(), nullptr)) {
        path = target;
        std::free(target);
    }
    return path;
}
#endif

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

// A failed save must leave no temporary file behind.
ExitCode abandon(std::FILE*& file, const std::string& temppath) {
    fileclose(file);
    fileremove(temppath);
    return exitsettingswrite;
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
    int32_t size_bytes = 0;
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

ExitCode writesettings() {
    std::string path = settingspath();
#ifdef _WIN32
    DWORD old = GetFileAttributesA(path.c_str());
    bool replacing = old != INVALID_FILE_ATTRIBUTES;
    // A file marked read-only refuses the save. The system would refuse to
    // open or replace it, but not every implementation of it does (Wine run
    // by root does not).
    if (replacing && (old & FILE_ATTRIBUTE_READONLY))
        return exitsettingswrite;
#else
    struct stat old;
    bool replacing = stat(path.c_str(), &old) == 0;
#endif
    // A settings file the user may not write stays as it is, although the
    // directory would let us replace it.
    if (replacing) {
        std::FILE* probe = fileopen(path.c_str(), "r+b");
        if (!probe || !fileclose(probe))
            return exitsettingswrite;
    }

    std::string temppath;
    std::FILE* file = filecreatetemp(path, temppath);
    if (!file)
        return exitsettingswrite;
#ifdef _WIN32
    // A hidden or system file stays one; its access rights, like those of
    // any new file, come from the directory.
    if (DWORD kept = replacing ? old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) : 0)
        SetFileAttributesA(temppath.c_str(), kept);
#else
    if (replacing) {
        fchmod(fileno(file), old.st_mode & 07777);
        // Keeps the owner where the system lets us (it does for root).
        if (fchown(fileno(file), old.st_uid, old.st_gid) != 0) {
        }
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fileno(file), 0666 & ~mask);
    }
#endif

    for (const TeamRecord& team : teamtable)
        if (!filewrite(file, &team, sizeof team))
            return abandon(file, temppath);
    if (!filesync(file) || !fileclose(file))
        return abandon(file, temppath);
    if (!filereplace(temppath, path)) {
        fileremove(temppath);
        return exitsettingswrite;
    }
    return exitok;
}
