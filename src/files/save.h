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

// How one save ended, for telling the user besides the tones.
enum class SaveResult {
    saved,
    // Two seats share a driver number: nothing written.
    duplicate,
    // A file could not be written: both are as they were before.
    writefailed,
    // Another save, of this program or another, is running: nothing written.
    busy,
    // A journal left by an earlier save cannot be rolled back (it does not
    // fit these files, or the roll-back failed): nothing written.
    journalleft,
    // Another program changed gp.exe or pado.dta since they were loaded or
    // last saved, and the user did not choose to overwrite: nothing written.
    changedelsewhere,
    // Both files written, and offered where the user takes them from (the
    // web page's downloads): saved once they are taken.
    offered,
    // The game's directory could not be read (for a journal left behind, or
    // for the backup): nothing written.
    directoryunreadable,
    // pado.dta is larger than any journal can keep, so it could not be put
    // back: nothing written.
    settingstoolarge,
};
struct SaveOutcome {
    SaveResult result = SaveResult::saved;
    // The number two seats share, when refused for it.
    int8_t sharednumber = 0;
    // The file that could not be written, when a write failed ("pado.dta",
    // "gp.exe" or "pado.jnl"), and the code of that failure (9 for the
    // settings file and the journal; 1, 2 or 5 for the game).
    std::string failedfile;
    ExitCode code = exitok;
    // Saved, but the backup "gp.bak" that this save was to make could not
    // be made.
    bool nobackup = false;
    // Saved, but in place without a journal: the directory takes no new file.
    bool notcrashsafe = false;
    // A write failed and putting the old bytes back failed too: the journal
    // stays, and the next start (or save) puts both files back with it.
    bool putbackpending = false;
    // The size of pado.dta, when refused for it.
    int64_t settingssize = 0;
};

// Where a save's files must go besides the files this program writes, when
// those only stand in for the game's own (the web page works on copies of
// the folder's files). Until setsavecopy, a save ends with both files here.
struct SaveCopy {
    // Called by the save before it writes, after its own check: true when
    // the files there are not those this program loaded or last wrote there
    // (another program changed them). With overwrite, takes them as they are.
    bool (*changedthere)(bool overwrite) = nullptr;
    // Called once both files here are saved: makes the files there the same,
    // as one all-or-nothing step. saved when it did, offered when the user
    // has yet to take them, writefailed with the file that could not be
    // written; the files here are then what they are there.
    SaveResult (*copythere)(std::string& failedfile) = nullptr;
};
void setsavecopy(const SaveCopy& copy);

// Writes the settings file and then the game's tables as one all-or-nothing
// step, as "W" does once the duplicate test has passed; plays no tone. Under
// the save lock: what an earlier save left is rolled back first; then every
// check that can refuse the save is made, before anything is written; then a
// journal of both files is put on disk, the backup is made when one is due,
// both files are written in place and flushed, and the journal is removed.
// After a failed write the files written get their old bytes back (from the
// journal at the next start, when that fails too); a file never written is
// never touched.
// Unless overwrite, a save finds the files as they were loaded or last
// saved (see rememberfiles), or writes nothing and ends changedelsewhere.
SaveOutcome savefiles(bool overwrite = false);

// Takes the files as they are now as the ones this program loaded: the
// settings file's bytes (or that there is none) and the game's bytes in the
// ranges a save writes. Called once the table is loaded, with the save lock
// held, by a program that keeps the table for a while before it saves (the
// editor). Until it is called, saves compare nothing.
void rememberfiles();

// Forgets what rememberfiles took, as at program start: saves compare
// nothing again. The program itself never needs it; in-process tests call it
// between cases.
void forgetfiles();

// Refuses duplicates with the double tone; otherwise saves, answering with
// the high tone when both files were written (or offered) and the low one
// when not. When another program changed the files since they were loaded,
// asks first (askoverwrite) whether to save over them.
SaveOutcome savegamedata();
