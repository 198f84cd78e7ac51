// The save command.
#include "files/save.h"

#include "core/teamtable.h"
#include "files/fileio.h"
#include "files/gametables.h"
#include "files/journal.h"
#include "files/settings.h"
#include "screen/services.h"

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

SaveOutcome writefailed(const char* file, ExitCode code) {
    SaveOutcome outcome;
    outcome.result = SaveResult::writefailed;
    outcome.failedfile = file;
    outcome.code = code;
    return outcome;
}

// The save with the lock held.
SaveOutcome savelocked() {
    SaveOutcome outcome;
    Recovery earlier = recoverunderlock();
    if (earlier == Recovery::leftalone || earlier == Recovery::notundone) {
        outcome.result = SaveResult::journalleft;
        return outcome;
    }
    SettingsSave settings;
    if (ExitCode result = opensettingsforsave(settings))
        return writefailed("pado.dta", result);
    static GameRanges ranges;
    std::FILE* game = nullptr;
    if (ExitCode result = opengameforsave(game, ranges)) {
        fileclose(settings.file);
        return writefailed("gp.exe", result);
    }
    // Before anything is written, and only for a save that can write both
    // files; without one the save goes on, and says so.
    bool nobackup = backupgame() == Backup::notmade;
    Journal journal;
    journal.entries.push_back(settingsjournalentry(settings));
    journal.entries.push_back(gamejournalentry(ranges));
    bool denied = false;
    bool journaled = writejournal(journal, denied);
    if (!journaled && !denied) {
        fileclose(settings.file);
        fileclose(game);
        return writefailed(journalname, exitsettingswrite);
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
    fail("pado.dta", writesettingsrecords(settings));
    if (failed.empty())
        fail("gp.exe", writegameranges(game, ranges));
    if (failed.empty() && settings.created && !syncdirectory())
        fail("pado.dta", exitsettingswrite);
    if (!fileclose(settings.file))
        fail("pado.dta", exitsettingswrite);
    if (!fileclose(game))
        fail("gp.exe", exitgamewrite);
    if (failed.empty() && journaled && !fileremove(journalname))
        fail(journalname, exitsettingswrite);
    if (!failed.empty()) {
        // Both files get their old bytes back. The journal goes only once
        // that is done; else the next start rolls back with it.
        if (putback(journal, gamepath, settings.path) && journaled && fileremove(journalname))
            syncdirectory();
        return writefailed(failed.c_str(), code);
    }
    // The journal's removal on the disk: saved for good. A failure here
    // leaves both files whole and new.
    if (journaled)
        syncdirectory();
    outcome.nobackup = nobackup;
    outcome.notcrashsafe = !journaled;
    return outcome;
}

} // namespace

SaveOutcome savefiles() {
    if (!settingswritable())
        return writefailed("pado.dta", exitsettingswrite);
    bool ownlock = !savelockheld();
    if (!takesavelock()) {
        SaveOutcome outcome;
        outcome.result = SaveResult::busy;
        return outcome;
    }
    SaveOutcome outcome = savelocked();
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
    if (outcome.result != SaveResult::saved) {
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
