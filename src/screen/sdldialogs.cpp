// The message boxes of the SDL backend: start-up messages when no console
// shows them, the key list, and the question before a window with unsaved
// edits closes.
#include "screen/desktop.h"
#include "screen/sdlwindow.h"
#include "screen/services.h"

#include <cstdio>

namespace {

bool fromdesktop = false;

} // namespace

void setdesktopstart() {
    fromdesktop = true;
}

void showmessagebox(const std::string& text) {
    // SDL shows a box without the video system started; in the editor's
    // window, the box belongs to it.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "pado", text.c_str(), window) != 0)
        std::fprintf(stderr, "pado: %s\n", text.c_str());
}

bool desktopmessage(const char* text) {
    if (!fromdesktop)
        return false;
    showmessagebox(text);
    return true;
}

void showbox(const char* text) {
    showmessagebox(text);
    // The box took the input and covered the window.
    stale = true;
}

CloseChoice askbeforeclosing() {
    // Return saves and Escape cancels, as in the desktop's own dialogs.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "Save"},
        {0, 1, "Don't save"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "Cancel"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = window;
    box.title = "pado";
    box.message = "Save the changed team table to gp.exe and pado.dta?";
    box.numbuttons = 3;
    box.buttons = buttons;
    int chosen = -1;
    // A box that cannot be shown keeps the editor open: nothing is lost.
    if (SDL_ShowMessageBox(&box, &chosen) != 0)
        return CloseChoice::cancel;
    // The box took the input: a press or release in it must not reach the
    // screen behind it, and the window needs drawing again.
    stale = true;
    switch (chosen) {
    case 0:
        return CloseChoice::save;
    case 1:
        return CloseChoice::discard;
    default:
        return CloseChoice::cancel;
    }
}

OverwriteChoice askoverwrite() {
    // Escape keeps what the other program saved; nothing is the default.
    const SDL_MessageBoxButtonData buttons[] = {
        {0, 0, "Overwrite"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "Cancel"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = window;
    box.title = "pado";
    box.message = "gp.exe and pado.dta were changed by another program since pado loaded them.";
    box.numbuttons = 2;
    box.buttons = buttons;
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0)
        return OverwriteChoice::cancel;
    stale = true;
    return chosen == 0 ? OverwriteChoice::overwrite : OverwriteChoice::cancel;
}
