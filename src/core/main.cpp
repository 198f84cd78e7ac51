// The editor in its window.
//
//   pado NAMEFILE    edits the game in the working directory
//   pado --choose    asks for the name file in a file dialog (the desktop start)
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

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* helptext =
    "Usage: pado NAMEFILE\n"
    "       pado --choose\n"
    "Edits the team and driver data of Formula One Grand Prix: per team the two\n"
    "driver numbers, the performance value and the car's colours, per driver the\n"
    "Q and R ratings. Run it in the game's directory, the one holding gp.exe,\n"
    "with the game's name file (the file of team and driver names used with the\n"
    "game) as its argument. --choose asks for the name file in a file dialog and\n"
    "takes its directory as the game's. Click \"W\" to save (gp.exe and pado.dta),\n"
    "\"X\" to leave without saving. See man pado.\n"
    "\n"
    "  --choose   choose the name file in a file dialog\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

// Asks for the name file until one is chosen in a directory that holds the
// game; that directory becomes the working directory. False when the user
// cancelled.
bool choosegame(std::string& namefile) {
    for (;;) {
        std::string path;
        if (!choosenamefile(path))
            return false;
        std::string directory = directoryof(path);
        std::string found;
        int64_t size_bytes = 0;
        if (!changedirectory(directory)) {
            showmessagebox("The directory " + directory + " cannot be opened.");
            continue;
        }
        if (!findfile("gp.exe", found, size_bytes)) {
            showmessagebox("There is no gp.exe in " + currentdirectory() +
                           ".\n\nChoose the name file in the game's directory, the one that "
                           "holds gp.exe.");
            continue;
        }
        namefile = filenameof(path);
        return true;
    }
}

// A program without a console (pado.exe on Windows) is started from the
// desktop every time: without an argument it asks for the name file, and a
// name file dropped on it in Explorer, which leaves the working directory
// elsewhere, brings the game's directory with it.
void startwithoutconsole(std::vector<std::string>& arguments) {
    setdesktopstart();
    if (arguments.size() == 1) {
        arguments.push_back("--choose");
        return;
    }
    std::string found;
    int64_t size_bytes = 0;
    if (arguments.size() != 2 || findfile("gp.exe", found, size_bytes))
        return;
    std::string directory = directoryof(arguments[1]);
    if (directory != "." && changedirectory(directory))
        arguments[1] = filenameof(arguments[1]);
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
    if (!consoleprogram())
        startwithoutconsole(arguments);
    if (arguments.size() == 2 && arguments[1] == "--choose") {
        setdesktopstart();
        std::string namefile;
        if (!choosegame(namefile))
            return 0;
        arguments[1] = namefile;
    }
    keepconsoleopen();
    std::vector<char*> startarguments;
    for (std::string& argument : arguments)
        startarguments.push_back(argument.data());
    startarguments.push_back(nullptr);
    startup(static_cast<int>(arguments.size()), startarguments.data());
}
