// The console of the desktop program beyond the key wait of start-up: on
// Windows, a console window that was opened for pado alone stays until the
// user has read the last message, and pado.exe has no console at all.
#pragma once

// Called once, first thing in main. On Windows, when the program's console
// was made for it alone (started from Explorer, a shortcut or by dropping a
// file on it, so no shell is there to show the output afterwards) and its
// standard output goes to that console, every exit then says "Press any key
// to close" on the console and waits for a key, so the banner and the reason
// for the exit can be read before the window closes. Started from a Command
// Prompt, with its output redirected, or on other systems, nothing changes.
void keepconsoleopen();

// False for a program built without a console: pado.exe on Windows, a
// desktop program of the GUI subsystem that Explorer starts without a
// console window, beside pado.com, the console program a Command Prompt
// finds first. True for the console program and on other systems.
bool consoleprogram();
