// The save's journal and its lock. A save writes down, before it touches
// either file, everything needed to put "pado.dta" and "gp.exe" back as they
// were: their sizes and their old bytes in every range it writes. The
// journal is put on disk first, then both files are written in place, then
// the journal is removed. A journal found later belongs to a save that was
// cut short, and is rolled back: both files are the old ones again, whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One fixed name beside the game files.
constexpr const char* journalname = "pado.jnl";

// Which of the two files an entry of the journal puts back.
enum class JournalFile : uint8_t { settings = 1, game = 2 };

// One range of a file, from offset on: the bytes it held before the save,
// and the bytes the save writes there. Whatever point a save reached, each
// byte of the range is one or the other.
struct JournalStretch {
    int64_t offset = 0;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> after;
};

// One file as it was before the save: its size (-1 when there was no file,
// which the save then made), the size the save leaves it at, and its old
// bytes wherever the save writes or cuts off.
struct JournalEntry {
    JournalFile file = JournalFile::settings;
    int64_t sizebefore = -1;
    int64_t sizeafter = 0;
    std::vector<JournalStretch> stretches;
};

struct Journal {
    std::vector<JournalEntry> entries;
};

// No save writes a longer journal; a file under the name that is longer is
// never read, and never applied.
constexpr int64_t maxjournalsize = 64 * 1024;
// The largest settings file whose old bytes a save's journal can keep beside
// the game's ranges and the new records: a save refuses a larger one, which
// it could not put back.
int64_t largestjournaledsettings();

// The journal's bytes: a header, the entries and a CRC-32 of all before it.
std::vector<uint8_t> encodejournal(const Journal& journal);

// What a journal's bytes are.
enum class JournalBytes {
    // Whole, its checksum and sizes hold.
    complete,
    // Cut short, empty, or not a journal at all: the save that wrote it
    // never got to the files.
    incomplete,
    // Whole by its checksum, but not laid out as a save writes one.
    unusable,
};
JournalBytes decodejournal(const std::vector<uint8_t>& bytes, Journal& journal);

// Whether the journal belongs to these files, as they are now: it is laid out
// as a save of this build writes one (one entry for the game, whose size is
// that of a known build, with exactly the ranges a save writes; one for the
// settings file, with its whole old content and the 20 records written over
// it), the settings file's size (no file: nullptr) lies between its sizes
// before and after the save, and every byte in every range holds either the
// old byte or the one that save wrote. A settings file that the save made is
// not looked at: whatever a power cut left in it, the roll-back removes it. A journal copied from
// another game directory, or made by hand, fails the last test unless it describes these very
// bytes.
bool journalfits(const Journal& journal, const std::vector<uint8_t>& game,
                 const std::vector<uint8_t>* settings);

// What start-up (or a save, before it writes) found of an earlier save.
enum class Recovery {
    // Nothing left behind.
    none,
    // A save was cut short; both files are as they were before it (a journal
    // rolled back, or one that was incomplete removed).
    interrupted,
    // A save of another program is running now (only when not waiting).
    busy,
    // A journal that does not fit these files (another build of the game,
    // other sizes), or cannot be read: left alone, and no save is made until
    // it is removed.
    leftalone,
    // A journal that fits but could not be applied: left for the next start,
    // and no save is made meanwhile.
    notundone,
    // The directory could not be read to tell whether a journal is there:
    // nothing was done, and no save is made until it can be.
    unreadable,
};

// Start-up of pado and pado-table, before the load: takes the save lock on
// "gp.exe" shared, as a reader that writes nothing (waiting for a running
// save to end, or, without wait, for a short while only, then busy), and
// keeps it until releasesavelock. Any number of programs load at once so.
// Only when an earlier save left something (a journal, a backup cut short)
// is the lock taken exclusive, to deal with it, and then held so.
Recovery recoverinterruptedsave(bool wait);
// The same for a save that holds the lock, with the game found at start-up.
Recovery recoverunderlock();

// Takes the lock that keeps a save apart from every other save and load,
// exclusive (a no-op when this program holds it so; one held shared is
// made exclusive). Loads hold it only for a moment, so one held elsewhere is
// waited for a short while: false when it is still held then. A lock that
// cannot be taken for any other reason (a file system without locks) lets
// the save go on unlocked, as before.
bool takesavelock();
bool savelockheld();
void releasesavelock();

// Puts both files back as the journal says, and flushes them: true when all
// of it was done. The paths are those of the files a save writes.
bool putback(const Journal& journal, const std::string& gamepath, const std::string& settingspath);

// Writes the journal and puts it (with its name) on disk. False with
// createdenied when the directory takes no new file, or the journal would be
// longer than maxjournalsize (a settings file of a huge size); false
// otherwise when it could not be written (then it is removed again).
bool writejournal(const Journal& journal, bool& createdenied);
