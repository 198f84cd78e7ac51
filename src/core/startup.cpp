// Start-up and exit.
#include "core/startup.h"

#include "core/eventloop.h"
#include "core/keys.h"
#include "core/windowtitle.h"
#include "files/fileio.h"
#include "files/gamedirectory.h"
#include "files/gametables.h"
#include "files/journal.h"
#include "files/namefile.h"
#include "files/settings.h"
#include "screen/carview.h"
#include "screen/layout.h"
#include "screen/services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* versiontext = "1.3";

bool exitasks = false;

constexpr const char* taglines[4] = {
    "Believe it.",
    "Deregister NOW!",
    "I feel like killing myself.",
    "Happy birthday Tolvane!",
};

// The window's close button, Alt+F4 or the session ending. An unchanged
// table closes at once; changes are never dropped without asking. A save
// that is refused or fails keeps the editor open, its title saying why.
void quitfromwindow() {
    if (readytoleave())
        exitwithcode(exitok);
}

// Ctrl+S: a press on "W".
void savefromkeyboard() {
    titleforsave(savegamedata());
}

// Chosen by the hundredths of the clock at exit, 25 to a line.
const char* tagline(int hundredths) {
    return taglines[(hundredths / 25) & 3];
}

// The line exitwithcode prints after the banner for a code ("" for none).
const char* exitmessage(ExitCode code) {
    switch (code) {
    case exitgameopen:
        return "Can't open file gp.exe\n";
    case exitgameseek:
    case exitgameread:
        return "Error reading file gp.exe\n";
    case exitusage:
        return "Usage: PADO filename_of_name_file\n";
    case exitnameopen:
        return "Can't open file %s\n";
    case exitnameread:
        return "Error reading file %s\n";
    case exitsettingsread:
        return "Error reading file pado.dta\n";
    default:
        return "";
    }
}

// Started from the desktop, no console shows why the program ended: every
// line the console has for the failure goes into a message box as well (for
// a game of no known size the line its identification printed before the
// banner), and for a missing game the directory that was searched.
void tellstartedfromdesktop(ExitCode code) {
    char text[1024];
    std::snprintf(text, sizeof text, exitmessage(code), namefilepath.c_str());
    std::string message = text;
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    if (code == exitgameopen && gameofunknownsize)
        message = std::string(unknownversionline) + "\n" + message;
    if (code == exitgameopen)
        message += "\n\nThe directory searched: " + currentdirectory();
    desktopmessage(message.c_str());
}

// What a load changes beyond the files it reads.
struct LoadedGame {
    TeamTable table;
    GameVersion version;
    GameTableOffsets offsets;
    std::string gamepath;
    std::string settingsname;
    std::string namefilepath;
};

LoadedGame keeploadedgame() {
    LoadedGame kept{};
    std::memcpy(kept.table, teamtable, sizeof teamtable);
    kept.version = gameversion;
    kept.offsets = gameoffsets;
    kept.gamepath = gamepath;
    kept.settingsname = settingsname;
    kept.namefilepath = namefilepath;
    return kept;
}

void putbackloadedgame(const LoadedGame& kept) {
    std::memcpy(teamtable, kept.table, sizeof teamtable);
    gameversion = kept.version;
    gameoffsets = kept.offsets;
    gamepath = kept.gamepath;
    settingsname = kept.settingsname;
    namefilepath = kept.namefilepath;
}

} // namespace

ExitCode tryloading(const std::string& path, std::string& message) {
    LoadedGame kept = keeploadedgame();
    // Both handles are closed between the load and a save.
    std::FILE* opengame = gamefile;
    std::FILE* opennames = namefile;
    gamefile = nullptr;
    namefile = nullptr;
    ExitCode result = loadgamedata(true);
    if (result == exitok)
        result = readnames(path, true);
    // A failed step leaves its file open for exitwithcode; nothing ends here.
    if (gamefile)
        fileclose(gamefile);
    if (namefile)
        fileclose(namefile);
    gamefile = opengame;
    namefile = opennames;
    message.clear();
    if (result != exitok) {
        char text[1024];
        std::snprintf(text, sizeof text, exitmessage(result), path.c_str());
        message = text;
        // identifygame's own line, which the quiet load leaves out.
        if (result == exitgameopen && gameofunknownsize)
            message = std::string(unknownversionline) + "\n" + message;
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
    }
    putbackloadedgame(kept);
    return result;
}

bool readytoleave() {
    if (!tablechanged())
        return true;
    switch (askbeforeclosing()) {
    case CloseChoice::discard:
        return true;
    case CloseChoice::save: {
        SaveOutcome outcome = savegamedata();
        titleforsave(outcome);
        // The user asked to leave and stays: a box tells why in full, where
        // the title bar may cut the title short. Declining to overwrite
        // another program's files was the user's own answer, just given.
        if (outcome.result != SaveResult::saved && outcome.result != SaveResult::changedelsewhere)
            showfailure(savefailuretext(outcome).c_str());
        return outcome.result == SaveResult::saved;
    }
    case CloseChoice::cancel:
        break;
    }
    return false;
}

void setexitasks(bool asks) {
    exitasks = asks;
}

void leavebyexit() {
    if (exitasks && !readytoleave())
        return;
    exitwithcode(exitok);
}

void exitwithcode(ExitCode code) {
    hidemouse();
    closegraph();
    int hundredths = gettime();

    std::printf("PADO v%s\n", versiontext);
    std::printf("Team and driver editor for Formula One Grand Prix\n");
    std::printf("%s\n", tagline(hundredths));

    std::printf(exitmessage(code), namefilepath.c_str());
    if (*exitmessage(code))
        tellstartedfromdesktop(code);
    switch (code) {
    case exitgameseek:
    case exitgameread:
    case exitsettingsread:
        fileclose(gamefile);
        break;
    case exitnameread:
        fileclose(namefile);
        break;
    default:
        break;
    }
    std::exit(code);
}

void startup(int argc, char** argv) {
    if (argc != 2)
        exitwithcode(exitusage);
    // A save running in another program is waited for, and what an earlier
    // one left is rolled back, before anything is loaded; no save begins
    // until the table is loaded.
    Recovery earlier = recoverinterruptedsave(true);
    if (ExitCode result = loadgamedata())
        exitwithcode(result);
    readnamefile(argv[1]);
    bool gameagrees = gameholdstable();
    rememberfiles();
    releasesavelock();
    starttitle(earlier, gameagrees);
    opengraphics();
    loadpalette();
    drawscreen();
    setquithandler(quitfromwindow);
    setsavehandler(savefromkeyboard);
    setkeyhandler(answerkey);
    initmouse();
    eventloop();
}
