// Set-up of the scripted backend that pado-headless and the in-process tests
// run on: virtual time, scripted presses and keys, a trace of the calls.
#pragma once

#include <string>

// Reads the script; false (with the reason in error) when it cannot be read
// or has a line it does not understand. An empty script path means no events.
bool headlessload(const std::string& scriptpath, std::string& error);
// Calls are traced to this file when set; the screen is written to the PNG
// at closegraph and when the script ends.
bool headlesstrace(const std::string& tracepath);
void headlessscreen(const std::string& screenpath);
// Behaves as a start from the desktop: each message box is written to
// standard error as "message box <<TEXT>>" (for in-process tests).
void headlessdesktopstart();
