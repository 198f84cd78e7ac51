// The journal the page writes into a game folder before it writes the files
// of a save there: the folder cannot be written in place range by range, so
// the page knows the files' bytes before and after and journals them as the
// desktop's save does, in the format the desktop's start-up rolls back.
#pragma once

#include "files/journal.h"

#include <cstdint>
#include <vector>

// Both versions of the two files a save writes. A settings file that was not
// there before has settingsexisted false.
struct FolderVersions {
    std::vector<uint8_t> gamebefore;
    std::vector<uint8_t> gameafter;
    bool settingsexisted = false;
    std::vector<uint8_t> settingsbefore;
    std::vector<uint8_t> settingsafter;
};

// The journal that puts both files back from after to before: false when the
// game changed size, which no save does, or is of no known build.
bool folderjournal(const FolderVersions& versions, Journal& journal);
