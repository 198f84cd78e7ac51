// The program's command line as UTF-8 on every system, and a console that
// shows UTF-8 text as such.
#pragma once

#include <string>
#include <vector>

// The arguments, the program's name first, in UTF-8. Windows hands the
// narrow argv over in the ANSI code page, which cannot spell every file name
// (C:\Users\Łukasz\...), so there they come from the wide command line; a
// console that shows the standard output or error is also switched to UTF-8
// until the program ends, so that a printed path shows right. Output to a
// file or a pipe is bytes as before. Called first thing in main.
std::vector<std::string> commandline(int argc, char** argv);
