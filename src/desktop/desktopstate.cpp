// The state file of the desktop program. One item a line:
//
//   pado state 1
//   window X Y WIDTH HEIGHT FULLSCREEN
//   game PATH
//
// with the games the last opened first. Paths may hold any character but a
// line break; a path with one is not remembered.
#include "desktop/desktopstate.h"

#include "files/pathtext.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace {

constexpr const char* header = "pado state 1";
// Far above eight paths and a window line; a larger file is not ours.
constexpr std::uintmax_t largeststate_bytes = 64 * 1024;

// A whole decimal number within the window's plausible range, and nothing else.
bool readnumber(std::istringstream& words, int& value) {
    std::string word;
    if (!(words >> word) || word.empty() || word.size() > 7)
        return false;
    size_t start = word[0] == '-' ? 1 : 0;
    if (start == word.size())
        return false;
    for (size_t i = start; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9')
            return false;
    }
    value = std::stoi(word);
    return true;
}

bool parsewindow(const std::string& rest, WindowPlace& place) {
    std::istringstream words(rest);
    int fullscreen = 0;
    if (!readnumber(words, place.x) || !readnumber(words, place.y) ||
        !readnumber(words, place.width) || !readnumber(words, place.height) ||
        !readnumber(words, fullscreen))
        return false;
    std::string extra;
    if (words >> extra)
        return false;
    if (place.width < 1 || place.height < 1 || (fullscreen != 0 && fullscreen != 1))
        return false;
    place.fullscreen = fullscreen == 1;
    place.known = true;
    return true;
}

} // namespace

DesktopState parsedesktopstate(const std::string& text) {
    DesktopState state;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != header)
        return {};
    bool windowseen = false;
    while (std::getline(lines, line)) {
        if (line.rfind("window ", 0) == 0 && !windowseen) {
            windowseen = true;
            if (!parsewindow(line.substr(7), state.window))
                return {};
        } else if (line.rfind("game ", 0) == 0 && line.size() > 5 &&
                   state.games.size() < rememberedgames) {
            state.games.push_back(line.substr(5));
        } else {
            return {};
        }
    }
    // A file cut short ends without its last line break.
    if (!text.empty() && text.back() != '\n')
        return {};
    return state;
}

std::string formatdesktopstate(const DesktopState& state) {
    std::string text = std::string(header) + "\n";
    const WindowPlace& place = state.window;
    if (place.known) {
        char line[128];
        std::snprintf(line, sizeof line, "window %d %d %d %d %d\n", place.x, place.y, place.width,
                      place.height, place.fullscreen ? 1 : 0);
        text += line;
    }
    for (size_t i = 0; i < state.games.size() && i < rememberedgames; ++i)
        text += "game " + state.games[i] + "\n";
    return text;
}

void addrecentgame(DesktopState& state, const std::string& path) {
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos)
        return;
    std::erase(state.games, path);
    state.games.insert(state.games.begin(), path);
    if (state.games.size() > rememberedgames)
        state.games.resize(rememberedgames);
}

DesktopState readdesktopstate(const std::string& path) {
    if (path.empty())
        return {};
    std::error_code error;
    std::filesystem::path file = textpath(path);
    if (!std::filesystem::is_regular_file(file, error) ||
        std::filesystem::file_size(file, error) > largeststate_bytes || error)
        return {};
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof())
        return {};
    return parsedesktopstate(text.str());
}

bool writedesktopstate(const std::string& path, const DesktopState& state) {
    if (path.empty())
        return false;
    std::error_code error;
    std::filesystem::path file = textpath(path);
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return false;
    std::filesystem::path temporary = file;
    // Two editors closing at once each write a file of their own; the later
    // rename wins whole.
    temporary += ".new" + std::to_string(std::random_device{}());
    std::string text = formatdesktopstate(state);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}
