// The settings file "pado.dta", which keeps the whole team table between
// runs, and the start-up decision of where the table comes from.
#pragma once

#include "core/exitcode.h"
#include "files/journal.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using SettingsFormat = int16_t;
constexpr SettingsFormat settingsunused = 0;
// 18 records of 83 bytes, without driver numbers.
constexpr SettingsFormat settingsformat100 = 100;
// The 20 team records as they lie in memory.
constexpr SettingsFormat settingsformat130 = 130;

constexpr int32_t format100size = 18 * 83;
constexpr int32_t format130size = 20 * 118;

// Identifies the game, then fills the table from the settings file when one of
// a known size is there, else from the game. 0, or the code to end with.
// quiet prints nothing and asks nothing: a settings file of an unknown size
// is passed over for the game's table, as after the question.
ExitCode loadgamedata(bool quiet = false);
// The name the directory search found the settings file under at the load;
// a save writes the file under that name.
extern std::string settingsname;
// Reads the open settings file (gamefile) of that format: 0; 8 when it is
// short; for format 100 also 1, 2 or 3 from the game's driver numbers.
ExitCode readsettings(SettingsFormat format);
// Writes the whole table as a format-130 file, in place (or as a new file
// where there was none), which keeps every link, the owner, group, mode and
// ACL: 0, or 9 with the old file (or none) put back as it was. A file that is
// not regular, or is marked read-only, is refused before anything is written.
// The save itself uses the steps below, with its journal in between.
ExitCode writesettings();
// False when writesettings would refuse at once: a name that leads nowhere, a
// file that is not regular, or one marked read-only.
bool settingswritable();
// The file a save of the settings writes (a symbolic link followed), and
// whether it exists now; with search, found in the directory first, as the
// load finds it, else under the name the load found. False when the name
// leads nowhere.
bool settingspath(std::string& path, bool& exists, bool search);

// The settings file during a save: where it is written, whether it existed,
// what it held, and the handle it is written through.
struct SettingsSave {
    std::string path;
    bool exists = false;
    std::vector<uint8_t> before;
    std::FILE* file = nullptr;
    // Made by this save (there was none).
    bool created = false;
    // The size of a file refused for being larger than any journal keeps
    // (largestjournaledsettings), which is then not read at all; else -1.
    int64_t oversize = -1;
};
// Opens the existing file for writing and reads it whole: 0, or 9 (then
// nothing is open). Refuses what writesettings refuses, and a file larger
// than a journal can keep.
ExitCode opensettingsforsave(SettingsSave& save);
// Writes the 20 records from the start (making the file where there was
// none), cuts it to 2360 bytes and flushes it: 0, or 9. Leaves it open.
ExitCode writesettingsrecords(SettingsSave& save);
// What the journal holds to put the file back.
JournalEntry settingsjournalentry(const SettingsSave& save);
