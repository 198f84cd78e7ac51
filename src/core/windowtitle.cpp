// The window title.
#include "core/windowtitle.h"

#include "core/teamtable.h"

#include <cstdio>
#include <cstring>

namespace {

// The table as loaded (with the names) or as last written in full, and as it
// stood after the previous operation.
TeamTable savedtable;
TeamTable lasttable;
// The table as the last save that offered its files wrote it.
TeamTable offeredtable;
// What the window shows; it opens with the plain title.
std::string shown = "PADO";
// The game does not hold what was loaded, until a save writes both files.
bool filesdiffer = false;

// Skips the call to the window when the text is the one already shown, so updatetitle can ask for
// "PADO *" after each edit at no cost. This holds only while titles go through here, since shown
// is a copy and not read back from the window.
void show(const std::string& title) {
    if (title == shown)
        return;
    shown = title;
    settitle(shown.c_str());
}

// Compares all 2360 bytes, padding and reserved included, so names equal as strings but different
// after their terminating zero count as a change.
bool sametable(const TeamTable& a, const TeamTable& b) {
    return std::memcmp(a, b, sizeof(TeamTable)) == 0;
}

} // namespace

void starttitle(Recovery earlier, bool gameagrees) {
    std::memcpy(savedtable, teamtable, sizeof teamtable);
    // With both copies equal to the table, the first updatetitle after an operation that edits
    // nothing returns early and leaves the start-up title readable.
    std::memcpy(lasttable, teamtable, sizeof teamtable);
    filesdiffer = !gameagrees;
    std::string told = recoverytitle(earlier);
    // A recovery message hides the star, but filesdiffer stays set: the next edit shows "PADO *",
    // even one that brings the table back to savedtable.
    show(!told.empty() ? told : filesdiffer ? "PADO *" : "PADO");
}

std::string recoverytitle(Recovery earlier) {
    switch (earlier) {
    case Recovery::interrupted:
        return "PADO - the last save was interrupted; nothing was changed";
    case Recovery::leftalone:
        return "PADO - pado.jnl does not fit these files: no save until it is removed";
    case Recovery::notundone:
        return "PADO - the last save was interrupted and could not be undone; no save until it is";
    case Recovery::unreadable:
        return "PADO - cannot read the game's directory: no save until it can be";
    case Recovery::none:
    case Recovery::busy:
        break;
    }
    return "";
}

// An offered save leaves savedtable alone, so tablechanged can stay true until offeredtaken is
// called.
void titleforsave(const SaveOutcome& outcome) {
    if (outcome.result == SaveResult::saved) {
        std::memcpy(savedtable, teamtable, sizeof teamtable);
        filesdiffer = false;
    }
    if (outcome.result == SaveResult::offered)
        std::memcpy(offeredtable, teamtable, sizeof teamtable);
    // Done for failed saves too: otherwise an edit not yet seen by updatetitle would make its next
    // call replace the outcome with "PADO *".
    std::memcpy(lasttable, teamtable, sizeof teamtable);
    show(savetitle(outcome, timeofday()));
}

void offeredtaken() {
    // Copies what was offered, not teamtable, which may have been edited between the offer and the
    // download.
    std::memcpy(savedtable, offeredtable, sizeof offeredtable);
    filesdiffer = false;
    // A table edited since keeps its "PADO *".
    if (sametable(teamtable, offeredtable))
        show("PADO - downloaded gp.exe and pado.dta");
}

void updatetitle() {
    // Only a change of the table replaces a save's outcome: selecting
    // another team or a slot leaves it readable.
    if (sametable(teamtable, lasttable))
        return;
    std::memcpy(lasttable, teamtable, sizeof teamtable);
    // Stepping a performance from 40 to 41 gives "PADO *"; stepping it back to 40 gives "PADO"
    // again, unless filesdiffer holds the star.
    show(!filesdiffer && sametable(teamtable, savedtable) ? "PADO" : "PADO *");
}

// Looks at the table alone: a star due only to filesdiffer does not make readytoleave ask.
bool tablechanged() {
    return !sametable(teamtable, savedtable);
}

void resettitle() {
    std::memset(savedtable, 0, sizeof savedtable);
    std::memset(lasttable, 0, sizeof lasttable);
    std::memset(offeredtable, 0, sizeof offeredtable);
    shown = "PADO";
    filesdiffer = false;
}

std::string savetitle(const SaveOutcome& outcome, TimeOfDay time) {
    char text[80];
    switch (outcome.result) {
    case SaveResult::saved: {
        std::snprintf(text, sizeof text, "PADO - saved %02d:%02d:%02d", time.hours, time.minutes,
                      time.seconds);
        // The notes are added to a std::string because both can apply at once, and text would cut
        // them at 79 characters.
        std::string title = text;
        if (outcome.nobackup)
            title += " (no backup: cannot create gp.bak)";
        if (outcome.notcrashsafe)
            title += " (not crash-safe: cannot create a journal)";
        return title;
    }
    case SaveResult::duplicate:
        std::snprintf(text, sizeof text, "PADO - not saved: two seats have driver number %d",
                      outcome.sharednumber);
        return text;
    case SaveResult::busy:
        return "PADO - not saved: another save is in progress";
    case SaveResult::journalleft:
        return "PADO - not saved: pado.jnl from an unfinished save is in the way";
    case SaveResult::changedelsewhere:
        return "PADO - not saved: the files were changed by another program";
    case SaveResult::offered:
        return "PADO - ready: download gp.exe and pado.dta";
    case SaveResult::directoryunreadable:
        return "PADO - not saved: cannot read the game's directory";
    case SaveResult::settingstoolarge:
        return "PADO - not saved: pado.dta is " + std::to_string(outcome.settingssize) +
               " bytes, no settings file; move it away";
    case SaveResult::writefailed:
        break;
    }
    // Reached by writefailed, the one failure whose title names the file.
    std::string title = "PADO - not saved: cannot write " + outcome.failedfile;
    if (outcome.putbackpending)
        title += "; the next start puts both files back";
    return title;
}

std::string savefailuretext(const SaveOutcome& outcome) {
    // The zero time goes unseen, as only the title of a completed save prints it.
    std::string reason = savetitle(outcome, {0, 0, 0});
    const std::string prefix = "PADO - ";
    if (reason.compare(0, prefix.size(), prefix) == 0)
        reason.erase(0, prefix.size());
    // "PADO - not saved: another save is in progress" has lost its prefix by now, and its "n"
    // becomes "N" to open the sentence.
    if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z')
        reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    return reason + ".\n\npado stays open with your changes.";
}
