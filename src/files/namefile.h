// The name file: team names and driver names by driver number, read once at
// start-up and never written.
#pragma once

#include "core/exitcode.h"

#include <string>

constexpr long driverrecordsize = 24;
constexpr long teamrecordsize = 13;
constexpr long teamnamesoffset = 40 * driverrecordsize;

// Fills team names and the names of occupied seats from the file at path,
// printing a line feed per team as its drivers are read unless quiet. 0; 6
// when the file cannot be opened; 7 when a read or positioning fails or a
// seat's number is negative, with namefile left open for exitwithcode to
// close.
ExitCode readnames(const std::string& path, bool quiet = false);
// Start-up's step: keeps the path for the exit messages and reads the names;
// ends the program through exitwithcode on failure.
void readnamefile(const char* path);
