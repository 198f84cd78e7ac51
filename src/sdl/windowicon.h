// The window's icon at the sizes the desktop shows it, for the SDL backend;
// one file per system (windowicon_linux.cpp, windowicon_windows.cpp).
#pragma once

#include <SDL.h>

// Every size the icon is drawn at for a desktop, as the menus' icons are.
constexpr int iconsizes[] = {16, 24, 32, 48, 64, 128, 256};

// Gives the window its icon at every size the system keeps for a window
// (X11's _NET_WM_ICON; Windows' small and big icons from the program's own
// resource). False when the window is on another system (Wayland), which
// is then left to SDL's one image.
bool setwindowicons(SDL_Window* window);
