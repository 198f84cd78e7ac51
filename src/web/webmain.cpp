// The editor in a web page. The page puts the game's files into the
// instance's memory file system, makes their directory the working directory
// and starts the module with the editor's command line:
//
//   NAMEFILE                 edits the game in the working directory
//   --sample first|second    writes the synthetic game there first and edits it
#include "core/keys.h"
#include "core/startup.h"
#include "core/windowtitle.h"
#include "sample/samplegame.h"
#include "web/web.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <string>

// Asked by the page before it is left: unsaved changes make it ask the user.
extern "C" EMSCRIPTEN_KEEPALIVE int webunsaved() {
    return tablechanged() ? 1 : 0;
}

int main(int argc, char** argv) {
    // Ctrl+O and F1 as the page has them.
    setopenhandler(webopengame);
    setkeylist(pagekeylist.c_str());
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
        webfilesloaded();
        char program[] = "pado";
        char namefile[] = "names.nam";
        char* arguments[] = {program, namefile, nullptr};
        startup(2, arguments);
    }
    webfilesloaded();
    startup(argc, argv);
}
