// The working directory.
#include "files/gamedirectory.h"

#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path frompath(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string topath(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

constexpr const char* gamefiles[] = {"gp.exe", "gp.bak", "pado.dta", "pado.jnl"};

} // namespace

std::string currentdirectory() {
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    return error ? std::string() : topath(here);
}

bool changedirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::current_path(frompath(path), error);
    return !error;
}

std::string directoryof(const std::string& path) {
    std::filesystem::path parent = frompath(path).parent_path();
    return parent.empty() ? std::string(".") : topath(parent);
}

std::string filenameof(const std::string& path) {
    return topath(frompath(path).filename());
}

bool gamefilename(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const char* own : gamefiles)
        if (lower == own)
            return true;
    return false;
}

bool gamefileof(const std::string& path, const std::string& directory) {
    std::filesystem::path file = frompath(path);
    std::filesystem::path game = frompath(directory);
    std::error_code error;
    std::filesystem::path parent = file.parent_path();
    if (gamefilename(filenameof(path)) &&
        std::filesystem::equivalent(parent.empty() ? "." : parent, game, error))
        return true;
    // Each of the game's files that exists, found by name in any case, is
    // compared with the file by identity: a hard link or a symbolic link
    // to one is that file.
    std::filesystem::directory_iterator entries(game, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (!gamefilename(topath(entries->path().filename())))
            continue;
        std::error_code compared;
        if (std::filesystem::equivalent(entries->path(), file, compared))
            return true;
    }
    return false;
}
