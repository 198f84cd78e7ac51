// Load and save of the settings file.
#include "files/settings.h"

#include "core/teamtable.h"
#include "files/byteorder.h"
#include "files/fileio.h"
#include "files/gametables.h"
#include "files/journal.h"
#include "screen/services.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

std::string settingsname = "pado.dta";

namespace {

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

ExitCode loadgamedata(bool quiet) {
    if (ExitCode result = identifygame(quiet))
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

    if (present && format == settingsunused && !quiet) {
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

bool settingspath(std::string& path, bool& exists, bool search) {
    if (search) {
        std::string found;
        int64_t size_bytes = 0;
        settingsname = findfile("pado.dta", found, size_bytes) ? found : "pado.dta";
    }
    return resolvepath(settingsname, path, exists);
}

ExitCode opensettingsforsave(SettingsSave& save) {
    FileFacts old;
    if (!settingstarget(save.path, save.exists, old))
        return exitsettingswrite;
    if (!save.exists)
        return exitok;
    // Checked again on the handle that is written: the file may have been
    // swapped since.
    FileFacts facts;
    save.file = fileopen(save.path.c_str(), "r+b", facts);
    if (!save.file)
        return exitsettingswrite;
    // Its old bytes could not be put back: it is never written over.
    if (facts.size_bytes > largestjournaledsettings()) {
        save.oversize = facts.size_bytes;
        fileclose(save.file);
        return exitsettingswrite;
    }
    save.before.resize(static_cast<std::size_t>(facts.size_bytes));
    if (!facts.ownerwritable || !fileread(save.file, save.before.data(), save.before.size())) {
        fileclose(save.file);
        return exitsettingswrite;
    }
    return exitok;
}

ExitCode writesettingsrecords(SettingsSave& save) {
    if (!save.exists) {
        bool denied = false;
        save.file = filecreate(save.path, denied);
        if (!save.file)
            return exitsettingswrite;
        save.created = true;
    } else if (!fileseek(save.file, 0)) {
        return exitsettingswrite;
    }
    if (!writerecords(save.file) || !filetruncate(save.file, format130size) || !filesync(save.file))
        return exitsettingswrite;
    return exitok;
}

JournalEntry settingsjournalentry(const SettingsSave& save) {
    JournalEntry entry;
    entry.file = JournalFile::settings;
    entry.sizeafter = format130size;
    // The whole old file (the save overwrites its first 2360 bytes and cuts
    // off the rest), and the records the save writes over it.
    if (save.exists)
        entry.sizebefore = static_cast<int64_t>(save.before.size());
    const uint8_t* records = reinterpret_cast<const uint8_t*>(teamtable);
    entry.stretches.push_back(
        {0, save.before, std::vector<uint8_t>(records, records + sizeof teamtable)});
    return entry;
}

ExitCode writesettings() {
    SettingsSave save;
    if (ExitCode result = opensettingsforsave(save))
        return result;
    ExitCode result = writesettingsrecords(save);
    if (!fileclose(save.file) && result == exitok)
        result = exitsettingswrite;
    if (result != exitok) {
        // What the file held goes back, or the file made goes again.
        Journal old;
        old.entries.push_back(settingsjournalentry(save));
        putback(old, gamepath, save.path);
    }
    return result;
}
