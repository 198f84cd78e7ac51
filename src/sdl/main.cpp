// The editor in its window.
//
//   pado NAMEFILE    edits the game in the working directory
//   pado --choose    asks for the name file in a file dialog (the desktop start)
//   pado --choose NAMEFILE
//                    opens the game of that name file as a desktop start
//                    (the menu entry's "open with"), with the dialog if it
//                    is not one; a folder opens its game, or the dialog there
//   pado --help      tells how to use it
//   pado --version
//
// On Windows the same code is two programs: pado.com for the Command Prompt,
// as above, and pado.exe for the desktop, which has no console and starts
// as --choose without an argument.
#include "core/commandline.h"
#include "core/startup.h"
#include "desktop/console.h"
#include "desktop/desktop.h"
#include "desktop/desktopgame.h"
#include "desktop/desktopstate.h"
#include "files/fileio.h"
#include "files/gamedirectory.h"
#include "files/pathtext.h"
#include "screen/services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The name file's full path, for the list of games opened last.
std::string fullpath(const std::string& namefile) {
    return pathtext(textpath(currentdirectory()) / textpath(namefile));
}

// The box after a name file that would not load: what start-up prints for
// it, and why.
std::string loadfailure(ExitCode code, const std::string& message) {
    constexpr const char* choose =
        "Choose the game's name file, the file of team and driver names (usually ending in .nam).";
    switch (code) {
    case exitnameopen:
        return message + "\n\nIt cannot be opened. " + choose;
    case exitnameread:
        return message +
               "\n\nIt is too short for this game's team and driver names, or could not "
               "be read. " +
               choose;
    case exitgameopen:
        return message + "\n\nThe directory searched: " + currentdirectory();
    default:
        return message;
    }
}

// The game of a desktop start, or of Ctrl+O (gameopen: a game is open, and
// stays open unless another loads): the name file given (dropped on the
// program, or opened with it from the desktop) when it is one in a game's
// directory, else the one chosen in the file dialog, asked for until a name
// file is chosen in a directory that holds the game. A folder given opens
// its game when it holds gp.exe and one name file, else the dialog there.
// That directory becomes the working directory, and, from a desktop start,
// the game goes first in the list of the last ones opened once it has loaded.
// A name file that does not load gets a box and the dialog again, as does
// any game that does not load while another is open. Chosen once there is a
// game; else the dialog was cancelled or there is none (and the user was
// told), and the working directory is as it was.
DialogResult choosegame(std::string given, std::string& namefile, bool gameopen) {
    std::string before = currentdirectory();
    // A terminal start never reads or writes the state file: its dialog
    // opens in the game's directory.
    bool remember = desktopstart();
    std::string statefile = remember ? statefilepath() : "";
    std::string startfolder = before;
    if (remember) {
        DesktopState state = readdesktopstate(statefile);
        // The dialog opens where the last game was, and after a box about a
        // directory, in that directory.
        startfolder = state.games.empty() ? "" : directoryof(state.games.front());
    }
    for (;;) {
        std::string path = given;
        given.clear();
        std::string folder, folderfile;
        if (givenfolder(path, folder, folderfile)) {
            path = folderfile;
            startfolder = folder;
        }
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
        std::string message;
        ExitCode loaded = tryloading(namefile, message);
        // The first game failing in its gp.exe or pado.dta goes on to
        // start-up, which ends with that failure's message and status as a
        // command line does.
        if (loaded == exitnameopen || loaded == exitnameread || (loaded != exitok && gameopen)) {
            showmessagebox(loadfailure(loaded, message));
            continue;
        }
        if (loaded == exitok && remember) {
            // Read again: another window may have written it meanwhile.
            DesktopState state = readdesktopstate(statefile);
            addrecentgame(state, fullpath(namefile));
            writedesktopstate(statefile, state);
        }
        return DialogResult::chosen;
    }
}

// Ctrl+O: once the changed table is saved or let go (the close question),
// the dialog offers another game, and pado starts again on it, as it was
// started: from the desktop, or as a command line in the game's directory.
// Cancelling the question or the dialog, or a game that does not load,
// keeps this game open as it was.
void openanothergame() {
    if (!readytoleave())
        return;
    std::string namefile;
    if (choosegame("", namefile, true) != DialogResult::chosen)
        return;
    std::string path = fullpath(namefile);
    // The window's place is remembered as it closes.
    closegraph();
    if (desktopstart())
        restartwith({"--choose", path});
    else
        restartwith({namefile});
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
        switch (choosegame(arguments.size() == 3 ? arguments[2] : "", namefile, false)) {
        case DialogResult::chosen:
            break;
        case DialogResult::cancelled:
            return 0;
        case DialogResult::unavailable:
            return 1;
        }
        arguments = {arguments[0], namefile};
    }
    setopenhandler(openanothergame);
    keepconsoleopen();
    std::vector<char*> startarguments;
    for (std::string& argument : arguments)
        startarguments.push_back(argument.data());
    startarguments.push_back(nullptr);
    startup(static_cast<int>(arguments.size()), startarguments.data());
}
