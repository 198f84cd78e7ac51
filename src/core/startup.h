// Start-up from the command line to the running event loop, and the one way
// the program ends.
#pragma once

#include "core/exitcode.h"

// Runs the editor with its command line; never returns.
[[noreturn]] void startup(int argc, char** argv);

// Closes the display, prints the banner, the tagline and the code's message,
// closes the handle the failure left open, and ends the process with code as
// its status. Called by start-up for every failure and by the "X" region.
[[noreturn]] void exitwithcode(ExitCode code);

// The line exitwithcode prints after the banner for a code ("" for none).
const char* exitmessage(ExitCode code);
// Chosen by the hundredths of the clock at exit, 25 to a line.
const char* tagline(int hundredths);
