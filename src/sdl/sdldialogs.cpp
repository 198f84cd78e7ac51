// The message boxes of the SDL backend: start-up messages when no console
// shows them, the key list, and the questions before a window with unsaved
// edits closes and before a save over another program's files. Each goes to
// the desktop's own dialog tool where there is one, else to SDL's box.
#include "desktop/boxtext.h"
#include "desktop/desktop.h"
#include "screen/services.h"
#include "sdl/sdlwindow.h"

#include <SDL_syswm.h>

#include <cstdio>
#include <vector>

namespace {

bool fromdesktop = false;

// SDL's box on X11 is as wide as its longest line; about sixty characters
// keeps it well inside the smallest screen anyone runs a desktop on.
constexpr size_t boxcolumns = 60;

// The editor's window as the desktop's dialog tool names a parent: its X11
// window id, 0 when there is no window or it is not on X11.
unsigned long parentwindow() {
    if (!window)
        return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info))
        return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11)
        return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

Uint32 sdlicon(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::error:
        return SDL_MESSAGEBOX_ERROR;
    case BoxIcon::warning:
        return SDL_MESSAGEBOX_WARNING;
    case BoxIcon::information:
        break;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}

// SDL's own box: the system's task dialog on Windows, a plain X11 window
// elsewhere, which does not wrap; the text is wrapped for it here.
int sdlbox(const BoxRequest& box, const std::vector<std::string>& labels) {
    std::string text = box.text;
    if (!box.detail.empty())
        text += "\n\n" + box.detail;
#ifndef _WIN32
    text = wraptext(text, boxcolumns);
#endif
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < labels.size(); ++i) {
        Uint32 flags = 0;
        if (static_cast<int>(i) == box.returnbutton)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (static_cast<int>(i) == box.escapebutton)
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back({flags, static_cast<int>(i), labels[i].c_str()});
    }
    SDL_MessageBoxData data{};
    data.flags = sdlicon(box.icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    // SDL shows a box without the video system started; in the editor's
    // window, the box belongs to it.
    data.window = window;
    data.title = "pado";
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int chosen = -1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
        std::fprintf(stderr, "pado: %s\n", text.c_str());
        return box.escapebutton;
    }
    // Closing the box by its title bar answers as Escape does.
    if (chosen < 0 || chosen >= static_cast<int>(labels.size()))
        return box.escapebutton;
    return chosen;
}

} // namespace

void setdesktopstart() {
    fromdesktop = true;
}

bool desktopstart() {
    return fromdesktop;
}

void whiledialogopen() {
    if (!window)
        return;
    SDL_PumpEvents();
    // Input meant for the dialog, or given the window while the dialog is
    // open, is not the editor's.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    // A second close asked for while the question is open is the same one.
    SDL_FlushEvent(SDL_QUIT);
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) {
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            stale = true;
    }
    if (stale)
        present();
}

int showbox(const BoxRequest& request) {
    BoxRequest box = request;
    if (box.buttons.empty()) {
        box.buttons = {"OK"};
        box.returnbutton = 0;
        box.escapebutton = 0;
    }
    int chosen = systembox(box, parentwindow());
    if (chosen < 0 || chosen >= static_cast<int>(box.buttons.size()))
        chosen = sdlbox(box, box.buttons);
    // The box took the input: a press or release in it must not reach the
    // screen behind it, and the window needs drawing again. The press that
    // asked for it ended meanwhile, though its release was dropped with the
    // rest: held on, it would ask again at once.
    if (window) {
        stale = true;
        releaseinput();
    }
    return chosen;
}

void showmessagebox(const std::string& text) {
    BoxRequest box;
    box.icon = BoxIcon::error;
    box.text = text;
    showbox(box);
}

bool desktopmessage(const char* text) {
    if (!fromdesktop)
        return false;
    showmessagebox(text);
    return true;
}

void showbox(const char* text) {
    BoxRequest box;
    box.icon = BoxIcon::information;
    box.text = text;
    showbox(box);
    // The box took the input and covered the window.
    stale = true;
}

void showfailure(const char* text) {
    showmessagebox(text);
}

CloseChoice askbeforeclosing() {
    // Return saves and Escape cancels on both systems; the buttons stand in
    // the order of each desktop's own programs.
    BoxRequest box;
    box.icon = BoxIcon::warning;
    box.text = "Save the changed team table to gp.exe and pado.dta?";
    box.detail = "Your changes will be lost if you don't save them.";
#ifdef _WIN32
    const CloseChoice answers[] = {CloseChoice::save, CloseChoice::discard, CloseChoice::cancel};
    box.buttons = {"Save", "Don't save", "Cancel"};
    box.returnbutton = 0;
    box.escapebutton = 2;
#else
    const CloseChoice answers[] = {CloseChoice::discard, CloseChoice::cancel, CloseChoice::save};
    box.buttons = {"Don't save", "Cancel", "Save"};
    box.returnbutton = 2;
    box.escapebutton = 1;
#endif
    // A box that cannot be shown answers Escape's cancel: nothing is lost.
    return answers[showbox(box)];
}

OverwriteChoice askoverwrite() {
    // Escape, and a box that cannot be shown, keep what the other program
    // saved; nothing is the default but Cancel.
    BoxRequest box;
    box.icon = BoxIcon::warning;
    box.text = "gp.exe and pado.dta were changed by another program since pado loaded them.";
    box.detail = "Overwrite them with this table? What the other program saved will be lost.";
#ifdef _WIN32
    const OverwriteChoice answers[] = {OverwriteChoice::overwrite, OverwriteChoice::cancel};
    box.buttons = {"Overwrite", "Cancel"};
    box.returnbutton = 1;
    box.escapebutton = 1;
#else
    const OverwriteChoice answers[] = {OverwriteChoice::cancel, OverwriteChoice::overwrite};
    box.buttons = {"Cancel", "Overwrite"};
    box.returnbutton = 0;
    box.escapebutton = 0;
#endif
    return answers[showbox(box)];
}
