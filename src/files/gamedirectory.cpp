// The working directory.
#include "files/gamedirectory.h"

#include "files/pathtext.h"

#include <filesystem>
#include <system_error>

namespace {

// Spelled in lower case, since gamefilename lowers only the name it is given before comparing.
constexpr const char* gamefiles[] = {"gp.exe", "gp.bak", "pado.dta", "pado.jnl"};

} // namespace

std::string currentdirectory() {
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    return error ? std::string() : pathtext(here);
}

bool changedirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::current_path(textpath(path), error);
    return !error;
}

std::string directoryof(const std::string& path) {
    std::filesystem::path parent = textpath(path).parent_path();
    // A bare "gp.exe" has an empty parent, which names no directory to the file system; "." does.
    return parent.empty() ? std::string(".") : pathtext(parent);
}

std::string filenameof(const std::string& path) {
    return pathtext(textpath(path).filename());
}

bool gamefilename(const std::string& name) {
    std::string lower = name;
    // Only ASCII letters are folded, whatever the locale: "GP.Exe" becomes "gp.exe", and the bytes
    // of other UTF-8 letters stay as they are.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const char* own : gamefiles)
        if (lower == own)
            return true;
    return false;
}

bool gamefileof(const std::string& path, const std::string& directory) {
    std::filesystem::path file = textpath(path);
    std::filesystem::path game = textpath(directory);
    std::error_code error;
    std::filesystem::path parent = file.parent_path();
    // The directories are compared, not the files, so a file still to be created counts too. A
    // failed comparison gives false and leaves the decision to the search below.
    if (gamefilename(filenameof(path)) &&
        std::filesystem::equivalent(parent.empty() ? "." : parent, game, error))
        return true;
    // Each of the game's files that exists, found by name in any case, is
    // compared with the file by identity: a hard link or a symbolic link
    // to one is that file.
    std::filesystem::directory_iterator entries(game, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (!gamefilename(pathtext(entries->path().filename())))
            continue;
        // Kept apart from error, which the loop tests: a comparison that fails, as when file does
        // not exist, must not end the search.
        std::error_code compared;
        if (std::filesystem::equivalent(entries->path(), file, compared))
            return true;
    }
    return false;
}
