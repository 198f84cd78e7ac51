// The window's title as the editor's one word to the user outside the screen:
// whether the team table holds unsaved changes, and how the last save went.
#pragma once

#include "files/journal.h"
#include "files/save.h"
#include "screen/services.h"

#include <string>

// Takes the team table as it stands as the saved one. Called by start-up
// once the name file has been read, before the event loop runs. Until the
// first edit the title tells what start-up found of an earlier save; when
// the game does not hold the table loaded (gameagrees false: a save cut off
// between the two files, a game copied back from its backup), the files
// differ from what is shown, and the title is "PADO *" until a save; else it
// is "PADO".
void starttitle(Recovery earlier = Recovery::none, bool gameagrees = true);
// The title start-up gives for what it found of an earlier save ("" for
// nothing to tell).
std::string recoverytitle(Recovery earlier);
// Tells how a save ended, until the next change of the table; a save that
// wrote both files makes the table as it stands the saved one.
void titleforsave(const SaveOutcome& outcome);
// The files a save offered (SaveResult::offered) were taken: the table as
// that save wrote it is the saved one. Called by the web page once the user
// has downloaded them.
void offeredtaken();
// Called by the event loop after each operation it runs: when the table
// changed, the title says whether it now differs from the saved one.
void updatetitle();

// True while the table differs from the one loaded or last saved in full.
bool tablechanged();

// Puts the title's state back to its program-start values: the plain title
// shown, no table loaded, saved or offered. The program itself never needs
// it; in-process tests call it between cases.
void resettitle();

// The title after a save, with the time it ended.
std::string savetitle(const SaveOutcome& outcome, TimeOfDay time);
// The text of a box about a save that did not write the files: the title's
// reason whole, as a sentence, which a title bar may cut short.
std::string savefailuretext(const SaveOutcome& outcome);
