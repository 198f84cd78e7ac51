// A desktop start: the command line of a program without a console, the
// name file it is given, chosen in the file dialog or dropped on the
// program, and what that must not be, and a folder given in its place.
#pragma once

#include <string>
#include <vector>

// True when path (UTF-8) is one of the game's own files rather than a name
// file: gp.exe, gp.bak, pado.dta or pado.jnl by its name in any case of
// letters, or the same file as one of those in its directory under another
// name (a link, or the same file reached another way).
bool gameownfile(const std::string& path);

// The box's text for such a file, naming it by its name.
std::string gameownfilemessage(const std::string& path);

// A folder given in place of a name file (opened with pado from the file
// manager, dropped on the program): true when path (UTF-8) names a
// directory, with folder its full path and namefile the full path of the
// game's name file there, the one file whose name ends in .nam (in any case
// of letters) beside a gp.exe; namefile is empty when the folder holds no
// gp.exe, or no such file or several, and the dialog is to open there.
bool givenfolder(const std::string& path, std::string& folder, std::string& namefile);

// The command line of a start without a console (pado.exe on Windows, started
// from the desktop every time): without an argument it asks for the name
// file, and a name file dropped on the program, which leaves the working
// directory elsewhere, is opened as --choose NAMEFILE so that the game's
// directory comes with it. A bare name file in a working directory that holds
// gp.exe (a shortcut's start) stays as it is, as on the command line; so does
// anything but a single name file or folder.
std::vector<std::string> desktoparguments(std::vector<std::string> arguments);
