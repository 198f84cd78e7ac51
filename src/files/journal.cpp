// The save's journal, its lock, and the roll-back of a save cut short.
#include "files/journal.h"

#include "core/teamtable.h"
#include "files/byteorder.h"
#include "files/fileio.h"
#include "files/gametables.h"
#include "files/settings.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// "PADOJNL" and the layout's version: 2 keeps each range's new bytes beside
// its old ones.
constexpr uint8_t magic[8] = {'P', 'A', 'D', 'O', 'J', 'N', 'L', 2};
// Magic, whole length, entry count.
constexpr std::size_t headersize = 16;
// File, size before, size after, stretch count.
constexpr std::size_t entrysize = 1 + 8 + 8 + 4;
// Offset, old length, new length.
constexpr std::size_t stretchsize = 8 + 4 + 4;
constexpr std::size_t checksumsize = 4;

constexpr std::array<uint32_t, 256> crctable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

// CRC-32 as zlib and PNG compute it.
uint32_t crc32(const uint8_t* bytes, std::size_t size) {
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = crctable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Reads the journal whole: none when there is no such name at all, unknown
// when the directory could not tell whether there is one.
enum class Found { none, read, unreadable, unknown };

Found readjournalfile(std::vector<uint8_t>& bytes) {
    FileFacts facts;
    std::FILE* file = fileopen(journalname, "rb", facts);
    if (!file) {
        // Something that cannot be opened, or a link that leads nowhere, is
        // still something there.
        switch (entryat(journalname)) {
        case Entry::none:
            return Found::none;
        case Entry::found:
            return Found::unreadable;
        case Entry::unreadable:
            return Found::unknown;
        }
    }
    // No save wrote it: it is not read at all, however large it claims to be.
    if (facts.size_bytes > maxjournalsize) {
        fileclose(file);
        return Found::unreadable;
    }
    bytes.resize(static_cast<std::size_t>(facts.size_bytes));
    bool read = fileread(file, bytes.data(), bytes.size());
    fileclose(file);
    return read ? Found::read : Found::unreadable;
}

// Reads a regular file whole, when it is no larger than limit: false when it
// cannot be read or is larger (no file that large can fit a journal).
bool readbounded(const std::string& path, int64_t limit, std::vector<uint8_t>& bytes) {
    FileFacts facts;
    std::FILE* file = fileopen(path.c_str(), "rb", facts);
    if (!file)
        return false;
    bool read = facts.size_bytes <= limit;
    if (read) {
        bytes.resize(static_cast<std::size_t>(facts.size_bytes));
        read = fileread(file, bytes.data(), bytes.size());
    }
    fileclose(file);
    return read;
}

// Each byte of the file in the stretch's range (as far as the file reaches)
// is the old byte or the new one.
bool stretchholds(const JournalStretch& stretch, const std::vector<uint8_t>& file) {
    std::size_t from = static_cast<std::size_t>(stretch.offset);
    std::size_t length = std::max(stretch.bytes.size(), stretch.after.size());
    for (std::size_t i = 0; i < length && from + i < file.size(); ++i) {
        uint8_t now = file[from + i];
        bool old = i < stretch.bytes.size() && stretch.bytes[i] == now;
        bool written = i < stretch.after.size() && stretch.after[i] == now;
        if (!old && !written)
            return false;
    }
    return true;
}

// The handle on "gp.exe" that holds the save lock, and how.
std::FILE* lockfile = nullptr;
LockKind lockkind = LockKind::shared;

// A lock held elsewhere is held for a load or a save, each a matter of
// milliseconds: it is tried again for this long before it counts as busy.
constexpr auto briefwait = std::chrono::seconds(2);

LockResult lockbriefly(std::FILE* file, LockKind kind) {
    auto until = std::chrono::steady_clock::now() + briefwait;
    for (;;) {
        LockResult result = filelock(file, kind, false);
        if (result != LockResult::busy || std::chrono::steady_clock::now() >= until)
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Whether an earlier save left something to deal with: its journal, or a
// backup begun. A directory that cannot tell is looked at as if it had.
bool leftbehind() {
    return entryat(journalname) != Entry::none || entryat(backuptempname) != Entry::none;
}

// Deals with what an earlier save left, with the lock held: the backup
// begun, then the journal.
Recovery recover(const std::string& game, bool searchsettings) {
    // Only a save makes it, and never leaves it behind when it ends.
    bool backupcut = fileremove(backuptempname);
    std::vector<uint8_t> bytes;
    switch (readjournalfile(bytes)) {
    case Found::none:
        return backupcut ? Recovery::interrupted : Recovery::none;
    case Found::unreadable:
        return Recovery::leftalone;
    case Found::unknown:
        return Recovery::unreadable;
    case Found::read:
        break;
    }
    Journal journal;
    switch (decodejournal(bytes, journal)) {
    case JournalBytes::incomplete:
        // Its save never got to the files.
        if (fileremove(journalname))
            syncdirectory();
        return Recovery::interrupted;
    case JournalBytes::unusable:
        return Recovery::leftalone;
    case JournalBytes::complete:
        break;
    }
    std::string settings;
    bool exists = false;
    std::vector<uint8_t> gamebytes;
    std::vector<uint8_t> settingsbytes;
    // A settings file the save made is removed whatever it holds: it is not
    // read.
    bool made = std::any_of(journal.entries.begin(), journal.entries.end(), [](auto& entry) {
        return entry.file == JournalFile::settings && entry.sizebefore < 0;
    });
    if (!settingspath(settings, exists, searchsettings))
        return Recovery::leftalone;
    bool read = exists && !made;
    if (!readbounded(game, secondbuildsize, gamebytes) ||
        (read && !readbounded(settings, maxjournalsize, settingsbytes)) ||
        !journalfits(journal, gamebytes, read ? &settingsbytes : nullptr))
        return Recovery::leftalone;
    if (!putback(journal, game, settings))
        return Recovery::notundone;
    // Both files are the old ones again; a journal that cannot be removed
    // is rolled back again, to no effect, at the next start.
    if (fileremove(journalname))
        syncdirectory();
    return Recovery::interrupted;
}

} // namespace

int64_t largestjournaledsettings() {
    // A save's journal: the game's entry with its six ranges, old and new,
    // and the settings file's entry with its one range, the old bytes
    // beside the 20 records.
    int64_t game = 0;
    for (const GameSpan& span : gamespans(secondbuildoffsets))
        game += 2 * static_cast<int64_t>(span.size);
    int64_t fixed =
        static_cast<int64_t>(headersize + 2 * entrysize + 7 * stretchsize + checksumsize);
    return maxjournalsize - fixed - game - static_cast<int64_t>(sizeof(TeamTable));
}

std::vector<uint8_t> encodejournal(const Journal& journal) {
    std::vector<uint8_t> out(magic, magic + sizeof magic);
    appendle(out, 0, 4);
    appendle(out, journal.entries.size(), 4);
    for (const JournalEntry& entry : journal.entries) {
        appendle(out, static_cast<uint8_t>(entry.file), 1);
        appendle(out, static_cast<uint64_t>(entry.sizebefore), 8);
        appendle(out, static_cast<uint64_t>(entry.sizeafter), 8);
        appendle(out, entry.stretches.size(), 4);
        for (const JournalStretch& stretch : entry.stretches) {
            appendle(out, static_cast<uint64_t>(stretch.offset), 8);
            appendle(out, stretch.bytes.size(), 4);
            appendle(out, stretch.after.size(), 4);
            out.insert(out.end(), stretch.bytes.begin(), stretch.bytes.end());
            out.insert(out.end(), stretch.after.begin(), stretch.after.end());
        }
    }
    uint64_t length = out.size() + checksumsize;
    writele(&out[8], length, 4);
    appendle(out, crc32(out.data(), out.size()), 4);
    return out;
}

JournalBytes decodejournal(const std::vector<uint8_t>& bytes, Journal& journal) {
    journal.entries.clear();
    std::size_t size = bytes.size();
    // A save writes the whole journal before it goes on: anything short of
    // that, or what is no journal at all, tells of a save that stopped there.
    // A journal of another layout (an older pado's) is whole or not, but not
    // one this program can check against the files: it is left alone.
    if (size >= sizeof magic && std::memcmp(bytes.data(), magic, sizeof magic - 1) == 0 &&
        bytes[sizeof magic - 1] != magic[sizeof magic - 1])
        return JournalBytes::unusable;
    if (size < headersize + checksumsize || std::memcmp(bytes.data(), magic, sizeof magic) != 0 ||
        readle(&bytes[8], 4) != size ||
        crc32(bytes.data(), size - checksumsize) != readle(&bytes[size - checksumsize], 4))
        return JournalBytes::incomplete;

    std::size_t end = size - checksumsize;
    std::size_t at = headersize;
    uint64_t entries = readle(&bytes[12], 4);
    for (uint64_t e = 0; e < entries; ++e) {
        if (end - at < entrysize)
            return JournalBytes::unusable;
        JournalEntry entry;
        uint8_t file = bytes[at];
        if (file != static_cast<uint8_t>(JournalFile::settings) &&
            file != static_cast<uint8_t>(JournalFile::game))
            return JournalBytes::unusable;
        entry.file = static_cast<JournalFile>(file);
        entry.sizebefore = static_cast<int64_t>(readle(&bytes[at + 1], 8));
        entry.sizeafter = static_cast<int64_t>(readle(&bytes[at + 9], 8));
        uint64_t stretches = readle(&bytes[at + 17], 4);
        at += entrysize;
        if (entry.sizebefore < -1 || entry.sizeafter < 0)
            return JournalBytes::unusable;
        for (uint64_t s = 0; s < stretches; ++s) {
            if (end - at < stretchsize)
                return JournalBytes::unusable;
            JournalStretch stretch;
            stretch.offset = static_cast<int64_t>(readle(&bytes[at], 8));
            uint64_t length = readle(&bytes[at + 8], 4);
            uint64_t afterlength = readle(&bytes[at + 12], 4);
            at += stretchsize;
            if (stretch.offset < 0 || end - at < length || end - at - length < afterlength)
                return JournalBytes::unusable;
            auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
            stretch.bytes.assign(from, from + static_cast<std::ptrdiff_t>(length));
            from += static_cast<std::ptrdiff_t>(length);
            stretch.after.assign(from, from + static_cast<std::ptrdiff_t>(afterlength));
            at += length + afterlength;
            entry.stretches.push_back(std::move(stretch));
        }
        journal.entries.push_back(std::move(entry));
    }
    if (at != end) {
        journal.entries.clear();
        return JournalBytes::unusable;
    }
    return JournalBytes::complete;
}

bool journalfits(const Journal& journal, const std::vector<uint8_t>& game,
                 const std::vector<uint8_t>* settings) {
    int64_t gpsize = static_cast<int64_t>(game.size());
    if (journal.entries.size() != 2 || (gpsize != firstbuildsize && gpsize != secondbuildsize))
        return false;
    std::array<GameSpan, 6> spans =
        gamespans(gpsize == firstbuildsize ? firstbuildoffsets : secondbuildoffsets);
    int games = 0;
    int settingsentries = 0;
    for (const JournalEntry& entry : journal.entries) {
        if (entry.file == JournalFile::game) {
            // Exactly the ranges a save of this build writes, old and new.
            ++games;
            if (entry.sizebefore != gpsize || entry.sizeafter != gpsize ||
                entry.stretches.size() != spans.size())
                return false;
            for (std::size_t i = 0; i < spans.size(); ++i) {
                const JournalStretch& stretch = entry.stretches[i];
                if (stretch.offset != spans[i].offset || stretch.bytes.size() != spans[i].size ||
                    stretch.after.size() != spans[i].size || !stretchholds(stretch, game))
                    return false;
            }
            continue;
        }
        // The settings file: its whole old content and the records written
        // over it from the start. In place, the file grows or shrinks only
        // between its two sizes; one the save made is there or not, up to
        // its full size.
        ++settingsentries;
        if (entry.stretches.size() != 1)
            return false;
        const JournalStretch& stretch = entry.stretches[0];
        std::size_t oldsize = entry.sizebefore < 0 ? 0 : static_cast<std::size_t>(entry.sizebefore);
        if (entry.sizeafter != static_cast<int64_t>(sizeof(TeamTable)) || stretch.offset != 0 ||
            stretch.bytes.size() != oldsize || stretch.after.size() != sizeof(TeamTable))
            return false;
        // One the save made may hold anything, or be gone again.
        if (entry.sizebefore < 0)
            continue;
        int64_t size = settings ? static_cast<int64_t>(settings->size()) : -1;
        int64_t low = entry.sizebefore < 0 ? -1 : std::min(entry.sizebefore, entry.sizeafter);
        int64_t high = std::max(entry.sizebefore, entry.sizeafter);
        if (size < low || size > high || (settings && !stretchholds(stretch, *settings)))
            return false;
    }
    return games == 1 && settingsentries == 1;
}

bool takesavelock() {
    if (lockfile && lockkind == LockKind::exclusive)
        return true;
    std::FILE* file = lockfile ? lockfile : fileopen(gamepath.c_str(), "rb");
    lockfile = nullptr;
    // No game to lock: the save fails on it anyway.
    if (!file)
        return true;
    LockResult result = lockbriefly(file, LockKind::exclusive);
    if (result == LockResult::taken) {
        lockfile = file;
        lockkind = LockKind::exclusive;
        return true;
    }
    fileclose(file);
    return result != LockResult::busy;
}

bool savelockheld() {
    return lockfile != nullptr;
}

void releasesavelock() {
    // Closing the handle releases the lock.
    fileclose(lockfile);
}

Recovery recoverinterruptedsave(bool wait) {
    std::string game = "gp.exe";
    int64_t size_bytes = 0;
    auto lock = [wait](std::FILE* file, LockKind kind) {
        return wait ? filelock(file, kind, true) : lockbriefly(file, kind);
    };
    if (!lockfile && findfile("gp.exe", game, size_bytes)) {
        if (std::FILE* file = fileopen(game.c_str(), "rb")) {
            LockResult result = lock(file, LockKind::shared);
            if (result == LockResult::busy) {
                fileclose(file);
                return Recovery::busy;
            }
            if (result == LockResult::taken) {
                lockfile = file;
                lockkind = LockKind::shared;
            } else {
                fileclose(file);
            }
        }
    }
    if (lockfile && lockkind == LockKind::shared) {
        // No save runs while the lock is held shared, so what is there now
        // stays: with nothing left behind there is nothing to do.
        if (!leftbehind())
            return Recovery::none;
        LockResult result = lock(lockfile, LockKind::exclusive);
        if (result == LockResult::taken) {
            lockkind = LockKind::exclusive;
        } else {
            // The shared lock went first, whatever came of the change.
            fileclose(lockfile);
            if (result == LockResult::busy)
                return Recovery::busy;
        }
    }
    return recover(game, true);
}

Recovery recoverunderlock() {
    return recover(gamepath, false);
}

bool putback(const Journal& journal, const std::string& gamepath, const std::string& settingspath) {
    bool done = true;
    bool removed = false;
    for (const JournalEntry& entry : journal.entries) {
        const std::string& path = entry.file == JournalFile::game ? gamepath : settingspath;
        if (entry.sizebefore < 0) {
            // The save made this file: it goes again.
            std::string target;
            bool exists = false;
            if (!resolvepath(path, target, exists))
                done = false;
            else if (exists && fileremove(target))
                removed = true;
            else if (exists)
                done = false;
            continue;
        }
        FileFacts facts;
        std::FILE* file = fileopen(path.c_str(), "r+b", facts);
        if (!file) {
            done = false;
            continue;
        }
        bool written = true;
        for (const JournalStretch& stretch : entry.stretches)
            written = written && fileseek(file, stretch.offset) &&
                      filewrite(file, stretch.bytes.data(), stretch.bytes.size());
        if (written && facts.size_bytes != entry.sizebefore)
            written = filetruncate(file, entry.sizebefore);
        written = written && filesync(file);
        done = fileclose(file) && written && done;
    }
    if (removed && !syncdirectory())
        done = false;
    return done;
}

bool writejournal(const Journal& journal, bool& createdenied) {
    std::vector<uint8_t> bytes = encodejournal(journal);
    // Only a settings file far larger than any pado writes makes one this
    // long; the next start would not read it, so the save goes on without.
    if (static_cast<int64_t>(bytes.size()) > maxjournalsize) {
        createdenied = true;
        return false;
    }
    std::FILE* file = filecreate(journalname, createdenied);
    if (!file)
        return false;
    bool written = filewrite(file, bytes.data(), bytes.size()) && filesync(file);
    written = fileclose(file) && written;
    // Its name too is on the disk before either file is touched.
    written = written && syncdirectory();
    if (!written)
        fileremove(journalname);
    return written;
}
