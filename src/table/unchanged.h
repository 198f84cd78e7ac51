// Whether a save would change anything: the bytes the editor's save would
// write into pado.dta and gp.exe, compared with what the files hold now, so
// that an import that changes nothing writes nothing.
#pragma once

#include "core/teamtable.h"
#include "files/save.h"

// What a save of a table would write, against the files as they are now.
struct SaveWrites {
    // No settings file: the save makes one.
    bool settingsmissing = false;
    // The settings file does not hold the whole table as it stands.
    bool settings = false;
    // A stretch of gp.exe that the save writes holds other bytes.
    bool game = false;
    // No gp.bak: a save makes one, of the game as it is before.
    bool backup = false;
};
SaveWrites savewrites(const TeamTable& table);

// True when the settings file (under the name the load found) already holds
// the whole team table as it stands, and every stretch of gp.exe that the
// save writes already holds what the save would write there. False when
// either differs, is missing, or cannot be read.
bool savechangesnothing();

// What a save (savefiles) would refuse before its first write, found without
// writing anything: the settings file that cannot be made (the directory
// takes no new file) or written, the
// game that cannot be written (marked read-only, another size), each opened
// as the save opens it, and a journal an earlier save left in the way. Called
// with the save lock held, after the start's recovery, so a journal still
// there is one the recovery left alone. The outcome savefiles would end
// with, or saved when it would go on to write.
SaveOutcome savecheck();
