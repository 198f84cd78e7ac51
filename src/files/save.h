// The save command behind "W": the duplicate test, both files, and the tones
// that tell the user how it went.
#pragma once

#include "core/exitcode.h"

#include <cstdint>
#include <string>

// 1 when two seats of the 20 teams carry the same nonzero driver number.
int16_t duplicatenumbers();
// The first nonzero driver number found on a second seat, going through the
// teams and their seats in order; 0 when every number is on one seat only.
int8_t duplicatenumber();
// Writes the settings file and then the game's tables, as "W" does once the
// duplicate test has passed: 0, or the code of the failed write (9 for the
// settings file; 1, 2 or 5 for the game; 5 for a backup "gp.bak" begun but
// not completed, before anything else is written), with failedfile naming
// the file that could not be written. Plays no tone.
ExitCode savefiles(std::string& failedfile);

// How one save ended, for telling the user besides the tones.
enum class SaveResult { saved, duplicate, writefailed };
struct SaveOutcome {
    SaveResult result = SaveResult::saved;
    // The number two seats share, when refused for it.
    int8_t sharednumber = 0;
    // The file that could not be written, when a write failed.
    std::string failedfile;
};

// Refuses duplicates with the double tone; otherwise writes the settings file
// and then the game's tables, answering with the high or the low tone.
SaveOutcome savegamedata();
