// The game's directory: the working directory that "gp.exe", "pado.dta" and
// a name file without a directory are taken from. Paths are UTF-8 on every
// system.
#pragma once

#include <string>

// The working directory as a full path; empty when it cannot be told.
std::string currentdirectory();
// Makes path the working directory; false when it cannot be entered.
bool changedirectory(const std::string& path);
// The directory part of a file's path ("." for a bare name) and its last part.
std::string directoryof(const std::string& path);
std::string filenameof(const std::string& path);

// True when name (a file's last path part) is that of one of the game's own
// files, which only the game and the save write: gp.exe, gp.bak, pado.dta or
// pado.jnl, in any case of letters as the load finds them.
bool gamefilename(const std::string& name);
// True when path names one of the game's own files of the game in
// directory: by its name when it lies in that directory (whether or not it
// exists yet), or as the same file as one of them under another name or
// link, wherever it lies.
bool gamefileof(const std::string& path, const std::string& directory);
