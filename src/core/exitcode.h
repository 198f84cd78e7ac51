// Result codes of the file operations, which are also the process's exit status.
#pragma once

#include <cstdint>

using ExitCode = int16_t;

constexpr ExitCode exitok = 0;
// "gp.exe" missing, of an unknown size, or not openable.
constexpr ExitCode exitgameopen = 1;
constexpr ExitCode exitgameseek = 2;
constexpr ExitCode exitgameread = 3;
constexpr ExitCode exitusage = 4;
constexpr ExitCode exitgamewrite = 5;
constexpr ExitCode exitnameopen = 6;
constexpr ExitCode exitnameread = 7;
constexpr ExitCode exitsettingsread = 8;
constexpr ExitCode exitsettingswrite = 9;
