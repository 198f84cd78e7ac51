// The desktop program's start beyond the command line: whether a console
// shows its output, its message boxes and questions, the file dialog that
// finds the game, where its remembered state lives, and starting it again on
// another game. Only the desktop program has these; the scripted harness and
// pado-table do not.
#pragma once

#include <string>
#include <vector>

// The program was started from the desktop and no console shows its output
// (a menu entry, Explorer, --choose): every message a console would show is
// also put in a message box. Set by main before start-up.
void setdesktopstart();
// True once setdesktopstart was called: the window opens where the last
// desktop start left it, and is remembered when it closes.
bool desktopstart();

// The icon of a box: failures carry the error icon, a question that can lose
// work the warning icon.
enum class BoxIcon { information, warning, error };

// A message box or question titled "pado". buttons are the labels in the
// order the platform shows them, left to right (one "OK" when empty);
// returnbutton is the one Return chooses, escapebutton the one Escape or
// closing the box chooses. On Linux the desktop's dialog tool lays out the
// GNOME order itself (extra buttons, then escapebutton, then the rightmost
// other one), which the caller's order must already follow.
struct BoxRequest {
    BoxIcon icon = BoxIcon::error;
    std::string text;
    // A second paragraph under the text, such as what an answer loses.
    std::string detail;
    std::vector<std::string> buttons;
    int returnbutton = 0;
    int escapebutton = 0;
};

// Shows the box and waits for an answer: with the desktop's own dialog tool
// where there is one (systembox), else SDL's box with the text wrapped to fit
// the screen, in the editor's window when it is open. Returns the index of
// the button chosen; escapebutton when no box could be shown (the text then
// goes to standard error).
int showbox(const BoxRequest& box);

// Shows the box with the system's own dialog tool: on Linux zenity, else
// kdialog, started without a shell, over the window parent (an X11 window id,
// 0 for none). Returns the index of the button chosen, or -1 when no tool
// could show it (the caller then shows its own). Windows has none beyond
// SDL's box, which there is the system's task dialog.
int systembox(const BoxRequest& box, unsigned long parent);

// Called about ten times a second while a dialog of another program (zenity,
// kdialog) is open over the editor: keeps the editor's window answering the
// window manager and drawn, and drops what was typed or clicked into it
// meanwhile.
void whiledialogopen();

// Shows text in an error box titled "pado" and waits until it is closed.
// Writes the text to standard error when no box can be shown.
void showmessagebox(const std::string& text);

// How a file dialog ended: a file chosen, cancelled by the user, or no
// dialog to be shown.
enum class DialogResult { chosen, cancelled, unavailable };

// Asks for the name file in the system's file dialog, titled "Choose the
// name file in your game's directory", opening in startfolder when it is not
// empty. Fills path (UTF-8) when a file was chosen. Unavailable when the
// system has no dialog: the user has then been told, in a box or on standard
// error, how to start pado from a terminal.
DialogResult choosenamefile(std::string& path, const std::string& startfolder);

// The file that keeps what the desktop program remembers between starts:
// $XDG_STATE_HOME/pado/state (~/.local/state/pado/state by default) on Linux,
// %LOCALAPPDATA%\pado\state on Windows. Empty when the system tells no place.
std::string statefilepath();

// Ends this process and starts pado again with arguments after the
// program's name ("--choose" and the name file's full path, as a desktop
// start with that file; or a bare name file in the working directory, as a
// command line), the same program in the same working directory. Called once
// the display is closed; returns only when the new start could not be made.
void restartwith(const std::vector<std::string>& arguments);
