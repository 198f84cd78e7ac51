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
// What the window shows; it opens with the plain title.
std::string shown = "PADO";

void show(const std::string& title) {
    if (title == shown)
        return;
    shown = title;
    settitle(shown.c_str());
}

bool sametable(const TeamTable& a, const TeamTable& b) {
    return std::memcmp(a, b, sizeof(TeamTable)) == 0;
}

} // namespace

void starttitle() {
    std::memcpy(savedtable, teamtable, sizeof teamtable);
    std::memcpy(lasttable, teamtable, sizeof teamtable);
    show("PADO");
}

void titleforsave(const SaveOutcome& outcome) {
    if (outcome.result == SaveResult::saved)
        std::memcpy(savedtable, teamtable, sizeof teamtable);
    std::memcpy(lasttable, teamtable, sizeof teamtable);
    show(savetitle(outcome, timeofday()));
}

void updatetitle() {
    // Only a change of the table replaces a save's outcome: selecting
    // another team or a slot leaves it readable.
    if (sametable(teamtable, lasttable))
        return;
    std::memcpy(lasttable, teamtable, sizeof teamtable);
    show(sametable(teamtable, savedtable) ? "PADO" : "PADO *");
}

bool tablechanged() {
    return !sametable(teamtable, savedtable);
}

std::string savetitle(const SaveOutcome& outcome, TimeOfDay time) {
    char text[80];
    switch (outcome.result) {
    case SaveResult::saved:
        std::snprintf(text, sizeof text, "PADO - saved %02d:%02d:%02d", time.hours, time.minutes,
                      time.seconds);
        return text;
    case SaveResult::duplicate:
        std::snprintf(text, sizeof text, "PADO - not saved: two seats have driver number %d",
                      outcome.sharednumber);
        return text;
    case SaveResult::writefailed:
        break;
    }
    return "PADO - not saved: cannot write " + outcome.failedfile;
}
