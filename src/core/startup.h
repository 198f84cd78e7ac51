// Start-up from the command line to the running event loop, and the one way
// the program ends.
#pragma once

#include "core/exitcode.h"

#include <string>

// Runs the editor with its command line; never returns.
[[noreturn]] void startup(int argc, char** argv);

// Closes the display, prints the banner, the tagline and the code's message,
// closes the handle the failure left open, and ends the process with code as
// its status. Called by start-up for every failure and by the "X" region.
[[noreturn]] void exitwithcode(ExitCode code);

// Before a desktop start opens a game (the first, or another with Ctrl+O):
// loads the game in the working directory and the name file at path as
// start-up would, printing and asking nothing, then puts the table, the
// game's and the files' names and the handles back as they were, so that
// a game already open is left as it is. 0, or the code start-up would end
// with; message is then what start-up would print for it.
ExitCode tryloading(const std::string& path, std::string& message);

// Before the window closes or another game is opened: true when the table is
// unchanged, or the user, asked (askbeforeclosing), let the changes go or
// saved them; false when the user cancelled or the save failed, the title
// then saying why.
bool readytoleave();

// "X": leaves without saving. Where what was saved leaves this program's
// files for another place (the web page's game folder or downloads), an
// edit whose save did not get there is easily taken for saved, so "X" asks
// first, as the window's close button does (readytoleave). Set by the web
// page's start; the desktop's "X" leaves at once.
void setexitasks(bool asks);
void leavebyexit();
