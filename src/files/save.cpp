// The save command.
#include "files/save.h"

#include "core/teamtable.h"
#include "files/fileio.h"
#include "files/gametables.h"
#include "files/journal.h"
#include "files/settings.h"
#include "screen/services.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

int8_t duplicatenumber() {
    // One mark for every value a signed byte can hold, so numbers a damaged
    // file gave (negative ones included) are compared like any other.
    bool marked[256] = {};
    for (const TeamRecord& team : teamtable) {
        for (int8_t number : team.drivernumber) {
            if (number == 0)
                continue;
            uint8_t mark = static_cast<uint8_t>(number);
            if (marked[mark])
                return number;
            marked[mark] = true;
        }
    }
    return 0;
}

int16_t duplicatenumbers() {
    return duplicatenumber() != 0 ? 1 : 0;
}

namespace {

// Of the settings file, its size and as many bytes as any settings file has,
// and one more, are kept to compare.
constexpr std::size_t settingskept = format130size + 1;

// The files as this program last saw them: loaded, or written by its last
// save. A save compares them with what it finds before it writes anything.
struct KnownFiles {
    bool known = false;
    bool settingsexist = false;
    int64_t settingssize = 0;
    std::vector<uint8_t> settings;
    std::vector<uint8_t> game[6];
};
KnownFiles knownfiles;
SaveCopy savecopy;

bool sameasknown(const SettingsSave& settings, const GameRanges& ranges) {
    const std::vector<uint8_t>& before = settings.before;
    std::size_t kept = std::min(before.size(), settingskept);
    if (settings.exists != knownfiles.settingsexist ||
        static_cast<int64_t>(before.size()) != knownfiles.settingssize ||
        !std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(kept),
                    knownfiles.settings.begin(), knownfiles.settings.end()))
        return false;
    for (int i = 0; i < 6; ++i) {
        const std::vector<uint8_t>& game = knownfiles.game[i];
        if (game.size() != ranges[i].size ||
            !std::equal(game.begin(), game.end(), ranges[i].before))
            return false;
    }
    return true;
}

void knowsaved(const Journal& journal) {
    knownfiles.settingsexist = true;
    for (const JournalEntry& entry : journal.entries) {
        if (entry.file == JournalFile::settings) {
            knownfiles.settings = entry.stretches[0].after;
            knownfiles.settingssize = entry.sizeafter;
            continue;
        }
        for (int i = 0; i < 6; ++i)
            knownfiles.game[i] = entry.stretches[static_cast<std::size_t>(i)].after;
    }
}

SaveOutcome writefailed(const char* file, ExitCode code) {
    SaveOutcome outcome;
    outcome.result = SaveResult::writefailed;
    outcome.failedfile = file;
    outcome.code = code;
    return outcome;
}

SaveOutcome refused(SaveResult result) {
    SaveOutcome outcome;
    outcome.result = result;
    return outcome;
}

// The save's invariants, which every change here must keep (the same list
// stands in doc/ARCHITECTURE.md):
//
// 1. One save at a time, and no load beside it: a save holds the lock on gp.exe
//    exclusive from before it reads the files until it has ended; a load holds
//    it shared, and only while it loads.
// 2. What an earlier save left is settled first: a backup begun (gp.bak.tmp) is
//    removed, a journal cut short is removed, a whole journal that fits these
//    files is rolled back; one that does not fit, or cannot be read or rolled
//    back, refuses every save until it is gone.
// 3. Every check that can refuse the save comes before its first write. Each file
//    is checked on the handle that is written (a regular file, not marked
//    read-only; gp.exe of the build identified at start-up; pado.dta no larger
//    than a journal keeps); in the editor, both must be as it loaded or last
//    wrote them, unless the user chose to overwrite.
// 4. A backup is whole or absent under its name: written as gp.bak.tmp, flushed,
//    then renamed gp.bak, never over an existing one; an existing backup is never
//    touched.
// 5. Nothing of gp.exe or pado.dta is written before a flushed journal holds its
//    old bytes: the journal, with both files' sizes and the old and new bytes of
//    every range the save writes, is written and flushed, and its name put on
//    the disk, first.
// 6. A journal is applied only when it is whole (its length and CRC-32 hold) and
//    fits these files: laid out as this build's save writes one, each file's size
//    between its sizes before and after, every byte of every range either its
//    old byte or its new one. A whole journal that does not fit is never
//    applied and never removed; one cut short belongs to a save that never
//    reached the files, and is removed.
// 7. Both files are written in place, pado.dta first, and each is flushed before
//    the journal is removed; a pado.dta the save made has its name on the disk
//    by then too.
// 8. The journal's removal, put on the disk, is the commit: before it, a crash
//    leaves both files to be rolled back to the old ones at the next start;
//    after it, both are the new ones.
// 9. After a failed write only the files the save wrote get their old bytes back
//    (gp.exe only once its write began), and the journal goes only when that is
//    done; otherwise it stays, and the next start rolls back with it.
// 10. A directory that takes no new file takes no journal: a first save, which
//     must make pado.dta, is refused before either file is touched; a later one
//     goes on in place and says that it was not crash-safe.
// 11. Where the files stand in for a copy elsewhere (the page's game folder), the
//     save is done only once the copy holds both files too.
//
// The save with the lock held.
SaveOutcome savelocked(bool overwrite) {
    SaveOutcome outcome;
    Recovery earlier = recoverunderlock();
    if (earlier == Recovery::unreadable)
        return refused(SaveResult::directoryunreadable);
    if (earlier == Recovery::leftalone || earlier == Recovery::notundone)
        return refused(SaveResult::journalleft);
    SettingsSave settings;
    if (ExitCode result = opensettingsforsave(settings)) {
        if (settings.oversize < 0)
            return writefailed("pado.dta", result);
        outcome = refused(SaveResult::settingstoolarge);
        outcome.settingssize = settings.oversize;
        outcome.code = result;
        return outcome;
    }
    static GameRanges ranges;
    std::FILE* game = nullptr;
    if (ExitCode result = opengameforsave(game, ranges)) {
        fileclose(settings.file);
        return writefailed("gp.exe", result);
    }
    auto closeboth = [&] {
        fileclose(settings.file);
        fileclose(game);
    };
    // What another program saved since is never overwritten unasked, here
    // or where the files are copied to.
    bool changedhere = knownfiles.known && !sameasknown(settings, ranges);
    bool changedthere = savecopy.changedthere && savecopy.changedthere(overwrite);
    if (!overwrite && (changedhere || changedthere)) {
        closeboth();
        return refused(SaveResult::changedelsewhere);
    }
    // Before anything else is written, and only for a save that can write
    // both; without one the save goes on, and says so. A directory that
    // cannot be read to look for one refuses the save.
    Backup backup = backupgame();
    if (backup == Backup::unreadable) {
        closeboth();
        return refused(SaveResult::directoryunreadable);
    }
    Journal journal;
    journal.entries.push_back(settingsjournalentry(settings));
    journal.entries.push_back(gamejournalentry(ranges));
    bool denied = false;
    bool journaled = writejournal(journal, denied);
    if (!journaled && !denied) {
        closeboth();
        return writefailed(journalname, exitsettingswrite);
    }
    // A directory that took no journal takes no new pado.dta either (nor a
    // backup): a first save is refused before either file is touched. A
    // later one goes on in place, and says so.
    if (!journaled && !settings.exists) {
        closeboth();
        return writefailed("pado.dta", exitsettingswrite);
    }
    // Both files in place, the settings file first; a file the save made has
    // its name on the disk too.
    std::string failed;
    ExitCode code = exitok;
    auto fail = [&](const char* file, ExitCode result) {
        if (failed.empty() && result != exitok) {
            failed = file;
            code = result;
        }
    };
    // Whether a write reached the game, to be put back after a failure (the
    // settings file is written first, so it is whenever one is).
    bool gamewritten = false;
    fail("pado.dta", writesettingsrecords(settings));
    if (failed.empty()) {
        gamewritten = true;
        fail("gp.exe", writegameranges(game, ranges));
    }
    if (failed.empty() && settings.created && !syncdirectory())
        fail("pado.dta", exitsettingswrite);
    if (!fileclose(settings.file))
        fail("pado.dta", exitsettingswrite);
    if (!fileclose(game))
        fail("gp.exe", exitgamewrite);
    if (failed.empty() && journaled && !fileremove(journalname))
        fail(journalname, exitsettingswrite);
    if (!failed.empty()) {
        // The files written get their old bytes back. The journal goes only
        // once that is done; else the next start rolls back with it.
        Journal written;
        for (const JournalEntry& entry : journal.entries)
            if (entry.file == JournalFile::settings || gamewritten)
                written.entries.push_back(entry);
        bool putbackdone = putback(written, gamepath, settings.path);
        if (putbackdone && journaled && fileremove(journalname))
            syncdirectory();
        outcome = writefailed(failed.c_str(), code);
        outcome.putbackpending = !putbackdone && journaled;
        return outcome;
    }
    // The journal's removal on the disk: saved for good. A failure here
    // leaves both files whole and new.
    if (journaled)
        syncdirectory();
    // Saved here; saved only once the copy, too, holds both files.
    if (savecopy.copythere) {
        std::string failedthere;
        outcome.result = savecopy.copythere(failedthere);
        if (outcome.result == SaveResult::writefailed) {
            std::string lower = failedthere;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return writefailed(failedthere.c_str(),
                               lower == "gp.exe" ? exitgamewrite : exitsettingswrite);
        }
    }
    if (knownfiles.known)
        knowsaved(journal);
    outcome.nobackup = backup == Backup::notmade;
    outcome.notcrashsafe = !journaled;
    return outcome;
}

} // namespace

void setsavecopy(const SaveCopy& copy) {
    savecopy = copy;
}

void rememberfiles() {
    knownfiles = KnownFiles();
    std::string path;
    bool exists = false;
    if (!settingspath(path, exists, false))
        return;
    knownfiles.settingsexist = exists;
    FileFacts facts;
    if (exists) {
        // One that cannot be read cannot be saved over either (the save
        // refuses it): nothing to compare. Of one larger than any settings
        // file, its size and its start tell it.
        std::FILE* file = fileopen(path.c_str(), "rb", facts);
        if (!file)
            return;
        knownfiles.settingssize = facts.size_bytes;
        knownfiles.settings.resize(static_cast<std::size_t>(
            std::min(facts.size_bytes, static_cast<int64_t>(settingskept))));
        bool read = fileread(file, knownfiles.settings.data(), knownfiles.settings.size());
        fileclose(file);
        if (!read)
            return;
    }
    std::FILE* file = fileopen(gamepath.c_str(), "rb", facts);
    if (!file)
        return;
    std::array<GameSpan, 6> spans = gamespans(gameoffsets);
    bool read = true;
    for (int i = 0; i < 6 && read; ++i) {
        knownfiles.game[i].resize(spans[i].size);
        read = fileseek(file, spans[i].offset) &&
               fileread(file, knownfiles.game[i].data(), spans[i].size);
    }
    fileclose(file);
    knownfiles.known = read;
}

void forgetfiles() {
    knownfiles = KnownFiles();
}

SaveOutcome savefiles(bool overwrite) {
    if (!settingswritable())
        return writefailed("pado.dta", exitsettingswrite);
    bool ownlock = !savelockheld();
    if (!takesavelock()) {
        SaveOutcome outcome;
        outcome.result = SaveResult::busy;
        return outcome;
    }
    SaveOutcome outcome = savelocked(overwrite);
    if (ownlock)
        releasesavelock();
    return outcome;
}

SaveOutcome savegamedata() {
    SaveOutcome outcome;
    if (int8_t shared = duplicatenumber()) {
        sound(150);
        delay(100);
        nosound();
        delay(50);
        sound(200);
        delay(100);
        nosound();
        outcome.result = SaveResult::duplicate;
        outcome.sharednumber = shared;
        return outcome;
    }
    outcome = savefiles();
    if (outcome.result == SaveResult::changedelsewhere &&
        askoverwrite() == OverwriteChoice::overwrite)
        outcome = savefiles(true);
    if (outcome.result != SaveResult::saved && outcome.result != SaveResult::offered) {
        sound(100);
        delay(500);
        nosound();
    } else {
        sound(600);
        delay(100);
        nosound();
    }
    return outcome;
}
