// How the page's save reaches a game folder. The folder cannot be written in
// place range by range: the editor saves into its own copies of the files,
// and the folder then gets them whole, with a journal written first as the
// desktop's save does, in the format the desktop's start-up rolls back.
#pragma once

#include "files/journal.h"

#include <cstdint>
#include <map>
#include <string>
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

// The folder's side: each call moves one whole file, and returns once the
// browser has done it.
enum class FolderRead { found, missing, unreadable };
struct FolderAccess {
    // The file's bytes; unreadable when it is there but cannot be read now
    // (another program's writer holds it).
    FolderRead (*read)(const std::string& name, std::vector<uint8_t>& bytes) = nullptr;
    // Writes the file whole, made when missing: false leaves it as it was.
    bool (*write)(const std::string& name, const std::vector<uint8_t>& bytes) = nullptr;
    // Removes it; a file that is not there counts as removed.
    bool (*remove)(const std::string& name) = nullptr;
};

// The files of a folder by name, as the page knows them: what it loaded,
// changed by each write that succeeded.
using FolderFiles = std::map<std::string, std::vector<uint8_t>>;

// Makes the folder hold files (every file of the editor's directory), as a
// save writes a disk: when gp.exe or pado.dta change, a journal first, then
// the other files, pado.dta, gp.exe, then the journal removed; a journal the
// folder held and files no longer hold is removed once the rest is written.
// held follows each write that succeeded. "" when all of it was done; else
// the file that could not be written, and the folder holds what it held
// before (the files written put back, and the journal removed, or left for
// the next opening to roll back when that failed too).
std::string writefolder(FolderFiles& held, const FolderFiles& files, const FolderAccess& access);

// True when the folder's gp.exe or pado.dta are not what held has for them:
// another program wrote them. A file that cannot be read now is taken as
// unchanged (its write will fail). With take, held takes them as they are.
bool folderchanged(FolderFiles& held, const FolderAccess& access, bool take);
