// The save command.
#include "files/save.h"

#include "core/teamtable.h"
#include "files/gametables.h"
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

ExitCode savefiles(std::string& failedfile) {
    failedfile.clear();
    // The backup is made before any file is written, so a save that cannot
    // make one changes nothing; and only for a save that gets as far as the
    // game.
    if (!settingswritable()) {
        failedfile = "pado.dta";
        return exitsettingswrite;
    }
    if (ExitCode result = backupgame()) {
        failedfile = "gp.bak";
        return result;
    }
    if (ExitCode result = writesettings()) {
        failedfile = "pado.dta";
        return result;
    }
    if (ExitCode result = writegametables()) {
        failedfile = "gp.exe";
        return result;
    }
    return exitok;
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
    if (savefiles(outcome.failedfile) != exitok) {
        sound(100);
        delay(500);
        nosound();
        outcome.result = SaveResult::writefailed;
    } else {
        sound(600);
        delay(100);
        nosound();
    }
    return outcome;
}
