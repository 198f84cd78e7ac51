// What the desktop program remembers between starts: the games opened last
// and where its window was. Kept in one small text file (statefilepath in
// desktop.h); pado-headless and pado-table never read or write it, and it
// never changes what a command line does.
#pragma once

#include <string>
#include <vector>

// The window's size and place in the desktop's pixels when it last closed,
// as it was outside full screen, and whether it was in full screen.
struct WindowPlace {
    bool known = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool fullscreen = false;
};

struct DesktopState {
    // The name files' full paths, the last one opened first.
    std::vector<std::string> games;
    WindowPlace window;
};

// At most this many games are remembered.
constexpr size_t rememberedgames = 8;

// The file's text to the state; a text that is not wholly a state file of
// this version (damaged, cut short, another format) gives the empty state.
DesktopState parsedesktopstate(const std::string& text);
std::string formatdesktopstate(const DesktopState& state);
// Puts path first among the games, once, keeping at most rememberedgames.
void addrecentgame(DesktopState& state, const std::string& path);

// The state in the file at path (UTF-8); the empty state when it is missing,
// unreadable, larger than any state file or damaged.
DesktopState readdesktopstate(const std::string& path);
// Writes the state whole or not at all: a temporary file beside path renamed
// over it, the directory made when missing. False on any failure, which
// leaves the old file as it was; callers say nothing of it.
bool writedesktopstate(const std::string& path, const DesktopState& state);
