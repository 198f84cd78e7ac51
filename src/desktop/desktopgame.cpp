// A desktop start: its command line, and the checks on its name file. A save
// writes the names it read into pado.dta, so reading gp.exe as the name file
// would store its bytes as names; such a file is refused before anything is
// loaded.
#include "desktop/desktopgame.h"

#include "files/fileio.h"
#include "files/gamedirectory.h"
#include "files/pathtext.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr const char* ownfiles[] = {"gp.exe", "gp.bak", "pado.dta", "pado.jnl"};

std::string lowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool ownname(const std::string& name) {
    std::string lower = lowercase(name);
    for (const char* own : ownfiles) {
        if (lower == own)
            return true;
    }
    return false;
}

std::string nameof(const std::filesystem::path& path) {
    return pathtext(path.filename());
}

} // namespace

bool gameownfile(const std::string& path) {
    std::filesystem::path file = textpath(path);
    if (ownname(nameof(file)))
        return true;
    // The game's files are found by name in any case, as the load finds
    // them; each that exists is compared with the chosen file by identity.
    std::filesystem::path directory = file.parent_path();
    if (directory.empty())
        directory = ".";
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (!ownname(nameof(entries->path())))
            continue;
        std::error_code compared;
        if (std::filesystem::equivalent(entries->path(), file, compared))
            return true;
    }
    return false;
}

bool givenfolder(const std::string& path, std::string& folder, std::string& namefile) {
    std::error_code error;
    std::filesystem::path directory = textpath(path);
    if (path.empty() || !std::filesystem::is_directory(directory, error))
        return false;
    std::filesystem::path full = std::filesystem::absolute(directory, error);
    if (error)
        return false;
    // "~/gp/" and "~/gp" alike.
    full = full.lexically_normal();
    if (!full.has_filename() && full.has_parent_path() && full != full.root_path())
        full = full.parent_path();
    folder = pathtext(full);
    namefile.clear();
    bool game = false;
    int names = 0;
    std::filesystem::path found;
    std::filesystem::directory_iterator entries(full, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::error_code kind;
        if (!entries->is_regular_file(kind))
            continue;
        std::string name = lowercase(nameof(entries->path()));
        if (name == "gp.exe")
            game = true;
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".nam") == 0) {
            ++names;
            found = entries->path();
        }
    }
    if (!error && game && names == 1) {
        namefile = pathtext(found);
    }
    return true;
}

std::string gameownfilemessage(const std::string& path) {
    return nameof(textpath(path)) +
           " is one of the game's own files. Choose the name file, the file of team and "
           "driver names (usually ending in .nam).";
}

std::vector<std::string> desktoparguments(std::vector<std::string> arguments) {
    if (arguments.size() == 1) {
        arguments.push_back("--choose");
        return arguments;
    }
    if (arguments.size() != 2 || arguments[1].rfind("--", 0) == 0)
        return arguments;
    std::string found;
    int64_t size_bytes = 0;
    std::string folder, namefile;
    if (!gameownfile(arguments[1]) && !givenfolder(arguments[1], folder, namefile) &&
        directoryof(arguments[1]) == "." && findfile("gp.exe", found, size_bytes))
        return arguments;
    arguments.insert(arguments.begin() + 1, "--choose");
    return arguments;
}
