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
