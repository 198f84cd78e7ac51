// The desktop program's start beyond the command line: whether a console
// shows its output, its message boxes, and the file dialog that finds the
// game. Only the desktop program has these; the scripted harness and
// pado-table do not.
#pragma once

#include <string>

// The program was started from the desktop and no console shows its output
// (a menu entry, Explorer, --choose): every message a console would show is
// also put in a message box. Set by main before start-up.
void setdesktopstart();

// Shows text in a message box titled "pado" and waits until it is closed.
// Writes the text to standard error when no box can be shown.
void showmessagebox(const std::string& text);

// Asks for the name file in the system's file dialog, titled "Choose the
// name file in your game's directory". Fills path (UTF-8) and returns true
// when a file was chosen; false when the user cancelled, or when the system
// has no dialog (the user has then been told how to start from a terminal).
bool choosenamefile(std::string& path);
