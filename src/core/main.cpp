// The editor in its window.
//
//   pado NAMEFILE    edits the game in the working directory
//   pado --choose    asks for the name file in a file dialog (the desktop start)
//   pado --choose NAMEFILE
//                    opens the game of that name file as a desktop start
//                    (the menu entry's "open with"), with the dialog if it
//                    is not one
//   pado --help      tells how to use it
//   pado --version
//
// On Windows the same code is two programs: pado.com for the Command Prompt,
// as above, and pado.exe for the desktop, which has no console and starts
// as --choose without an argument.
#include "core/commandline.h"
#include "core/startup.h"
#include "files/fileio.h"
#include "files/gamedirectory.h"
#include "screen/console.h"
#include "screen/desktop.h"
#include "screen/desktopgame.h"
#include "screen/desktopstate.h"
#include "screen/services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* helptext =
    "Usage: pado NAMEFILE\n"
    "       pado --choose [NAMEFILE]\n"
    "Edits the team and driver data of Formula One Grand Prix: per team the two\n"
    "driver numbers, the performance value and the car's colours, per driver the\n"
    "Q and R ratings. Run it in the game's directory, the one holding gp.exe,\n"
    "with the game's name file (the file of team and driver names used with the\n"
    "game) as its argument. --choose asks for the name file in a file dialog and\n"
    "takes its directory as the game's (--choose NAMEFILE takes that file's).\n"
    "Click \"W\" to save (gp.exe and pado.dta), \"X\" to leave without saving.\n"
    "See man pado.\n"
    "\n"
    "  --choose   choose the name file in a file dialog, or open the one given\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

std::filesystem::path pathof(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The name file's full path, for the list of games opened last.
std::string fullpath(const std::string& namefile) {
    std::u8string full = (pathof(currentdirectory()) / pathof(namefile)).u8string();
    return std::string(full.begin(), full.end());
}

// The game of a desktop start: the name file given (dropped on the program,
// or opened with it from the desktop) when it is one in a game's directory,
// else the one chosen in the file dialog, asked for until a name file is
// chosen in a directory that holds the game. That directory becomes the
// working directory, and the game goes first in the list of the last ones
// opened. Chosen once there is a game; else the dialog was cancelled or there
// is none (and the user was told), and the working directory is as it was.
DialogResult choosegame(std::string given, std::string& namefile) {
    std::string before = currentdirectory();
    std::string statefile = statefilepath();
    DesktopState state = readdesktopstate(statefile);
    // The dialog opens where the last game was, and after a box about a
    // directory, in that directory.
    std::string startfolder = state.games.empty() ? "" : directoryof(state.games.front());
    for (;;) {
        std::string path = given;
        given.clear();
        if (path.empty()) {
            DialogResult chosen = choosenamefile(path, startfolder);
            if (chosen != DialogResult::chosen) {
                if (!before.empty())
                    changedirectory(before);
                return chosen;
            }
        }
        std::string directory = directoryof(path);
        if (gameownfile(path)) {
            showmessagebox(gameownfilemessage(path));
            startfolder = directory;
            continue;
        }
        std::string found;
        int64_t size_bytes = 0;
        if (!changedirectory(directory)) {
            showmessagebox("The directory " + directory + " cannot be opened.");
            continue;
        }
        startfolder = currentdirectory();
        if (!findfile("gp.exe", found, size_bytes)) {
            showmessagebox("There is no gp.exe in " + currentdirectory() +
                           ".\n\nChoose the name file in the game's directory, the one that "
                           "holds gp.exe.");
            continue;
        }
        namefile = filenameof(path);
        // Read again: another window may have written it meanwhile.
        state = readdesktopstate(statefile);
        addrecentgame(state, fullpath(namefile));
        writedesktopstate(statefile, state);
        return DialogResult::chosen;
    }
}

// Ctrl+O: once the changed table is saved or let go (the close question),
// the dialog offers another game, and pado starts again on it. Cancelling
// the question or the dialog keeps this game open as it was.
void openanothergame() {
    if (!readytoleave())
        return;
    std::string namefile;
    if (choosegame("", namefile) != DialogResult::chosen)
        return;
    std::string path = fullpath(namefile);
    // The window's place is remembered as it closes.
    closegraph();
    restartwith(path);
    showmessagebox("pado could not start again on " + path + ".");
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments = commandline(argc, argv);
    if (arguments.size() == 2 && arguments[1] == "--help") {
        std::fputs(helptext, stdout);
        return 0;
    }
    if (arguments.size() == 2 && arguments[1] == "--version") {
        std::printf("pado %s\n", PADO_VERSION);
        return 0;
    }
    if (!consoleprogram()) {
        setdesktopstart();
        arguments = desktoparguments(arguments);
    }
    // --choose, with the file the desktop opens pado with, if any.
    if ((arguments.size() == 2 || arguments.size() == 3) && arguments[1] == "--choose") {
        setdesktopstart();
        std::string namefile;
        // Cancelling the dialog is the user's answer; no dialog to ask with
        // is a failure, told already.
        switch (choosegame(arguments.size() == 3 ? arguments[2] : "", namefile)) {
        case DialogResult::chosen:
            break;
        case DialogResult::cancelled:
            return 0;
        case DialogResult::unavailable:
            return 1;
        }
        arguments = {arguments[0], namefile};
    }
    if (desktopstart())
        setopenhandler(openanothergame);
    keepconsoleopen();
    std::vector<char*> startarguments;
    for (std::string& argument : arguments)
        startarguments.push_back(argument.data());
    startarguments.push_back(nullptr);
    startup(static_cast<int>(arguments.size()), startarguments.data());
}
