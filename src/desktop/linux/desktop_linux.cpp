// The file dialog of a desktop start on Linux and the other free desktops:
// the desktop portal's file chooser over D-Bus, which every current desktop
// answers in its own style; else zenity (GNOME's dialogs) or kdialog (KDE's).
// Also the place of the state file and a new start of the same program.
#include "desktop/linux/desktop_linux.h"

#include "desktop/desktop.h"
#include "desktop/linux/dialogprograms.h"
#include "desktop/linux/portal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

std::vector<FileDialog> dialogorder(std::uint32_t version, bool folder, const char* desktop) {
    if (version == 0)
        return {FileDialog::zenity, FileDialog::kdialog};
    if (!folder || version >= 4)
        return {FileDialog::portal, FileDialog::zenity, FileDialog::kdialog};
    if (desktop && std::strstr(desktop, "KDE"))
        return {FileDialog::kdialog, FileDialog::portal, FileDialog::zenity};
    return {FileDialog::zenity, FileDialog::portal, FileDialog::kdialog};
}

int systembox(const BoxRequest& box, unsigned long parent) {
    if (box.buttons.empty())
        return -1;
    int chosen = zenitybox(box, parent);
    if (chosen < 0)
        chosen = kdialogbox(box, parent);
    return chosen;
}

DialogResult choosenamefile(std::string& path, const std::string& startfolder) {
    DBusConnection* bus = opensessionbus();
    dbus_uint32_t version = bus ? portalversion(bus) : 0;
    for (FileDialog dialog :
         dialogorder(version, !startfolder.empty(), std::getenv("XDG_CURRENT_DESKTOP"))) {
        DialogResult result = dialog == FileDialog::portal   ? portaldialog(bus, path, startfolder)
                              : dialog == FileDialog::zenity ? zenitydialog(path, startfolder)
                                                             : kdialogdialog(path, startfolder);
        if (result == DialogResult::unavailable)
            continue;
        if (bus)
            closebus(bus);
        return result;
    }
    if (bus)
        closebus(bus);
    showmessagebox("pado found no file dialog on this desktop (neither the desktop portal, "
                   "zenity nor kdialog).\n\n"
                   "Start pado from a terminal instead: change to the game's directory, the one "
                   "that holds gp.exe, and give pado the name file:\n\n"
                   "    cd ~/dos/gp\n"
                   "    pado names.nam");
    return DialogResult::unavailable;
}

std::string statefilepath() {
    // An XDG directory that is not absolute is to be ignored.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/pado/state";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/pado/state";
    return "";
}

void restartwith(const std::vector<std::string>& arguments) {
    // The same program, by the kernel's own link to it: the name it was
    // started by may not be on the PATH, or may name another build by now.
    // The launcher's start-up notice was answered by the first window.
    unsetenv("DESKTOP_STARTUP_ID");
    std::vector<char*> words = {const_cast<char*>("pado")};
    for (const std::string& argument : arguments)
        words.push_back(const_cast<char*>(argument.c_str()));
    words.push_back(nullptr);
    execv("/proc/self/exe", words.data());
}
