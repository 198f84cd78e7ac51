// What the system's half of the file layer (fileio_posix.cpp,
// fileio_windows.cpp) shares with the seam in fileio.cpp; nothing else
// includes it.
#pragma once

#include "files/fileio.h"

namespace fileseam {

// Counts one operation; true when the test seam says this one fails. Every
// operation that can fail calls it first.
bool injectedfailure();
// Requests to put a file or the directory on disk, and calls of
// syncdirectory, as fileflushcount and directorysynccount tell them.
extern int flushes;
extern int directorysyncs;
// False while tests ask that flushes reach no disk (setdiskflushes).
extern bool diskflushes;
// The test seam's watch (setfilewatch), or nullptr.
extern FileWatch* watch;
// Looks through the current directory for name in any case of letters,
// uncounted.
Entry searchentry(const char* name);

} // namespace fileseam
