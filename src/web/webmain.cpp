// The editor in a web page. The page puts the game's files into the
// instance's memory file system, makes their directory the working directory
// and starts the module with the editor's command line:
//
//   NAMEFILE                 edits the game in the working directory
//   --sample first|second    writes the synthetic game there first and edits it
#include "core/keys.h"
#include "core/startup.h"
#include "core/windowtitle.h"
#include "files/journal.h"
#include "samplegame.h"
#include "web/folderjournal.h"
#include "web/web.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Asked by the page before it is left: unsaved changes make it ask the user.
extern "C" EMSCRIPTEN_KEEPALIVE int webunsaved() {
    return tablechanged() ? 1 : 0;
}

namespace {

// Through stdio: the streams of <fstream> would more than double the module.
bool readwhole(const char* path, std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    bytes.clear();
    uint8_t chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    bool read = !std::ferror(file);
    std::fclose(file);
    return read;
}

} // namespace

// Asked by the page before it writes a save into a game folder: the journal of
// the files the folder holds (/journal/game-before, /journal/settings-before,
// absent when the folder has none) against what the save made of them
// (/journal/game-after, /journal/settings-after), written as
// /journal/pado.jnl. 1 when it was written.
extern "C" EMSCRIPTEN_KEEPALIVE int webfolderjournal() {
    FolderVersions versions;
    versions.settingsexisted = readwhole("/journal/settings-before", versions.settingsbefore);
    Journal journal;
    if (!readwhole("/journal/game-before", versions.gamebefore) ||
        !readwhole("/journal/game-after", versions.gameafter) ||
        !readwhole("/journal/settings-after", versions.settingsafter) ||
        !folderjournal(versions, journal))
        return 0;
    std::vector<uint8_t> bytes = encodejournal(journal);
    std::FILE* file = std::fopen("/journal/pado.jnl", "wb");
    if (!file)
        return 0;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written ? 1 : 0;
}

int main(int argc, char** argv) {
    // Ctrl+O and F1 as the page has them.
    setopenhandler(webopengame);
    setkeylist(pagekeylist);
    if (argc == 3 && std::strcmp(argv[1], "--sample") == 0) {
        GameVersion build =
            std::strcmp(argv[2], "second") == 0 ? GameVersion::second : GameVersion::first;
        std::string error;
        if (!writesamplegame(".", build, error)) {
            std::printf("%s\n", error.c_str());
            return 1;
        }
        // The browser gets its turn between making the game and loading it.
        webnexttask();
        char program[] = "pado";
        char namefile[] = "names.nam";
        char* arguments[] = {program, namefile, nullptr};
        startup(2, arguments);
    }
    startup(argc, argv);
}
