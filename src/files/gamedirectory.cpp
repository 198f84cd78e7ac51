// The working directory.
#include "files/gamedirectory.h"

#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path frompath(const std::string& path) {
    // A path built straight from std::string would be read in the system's narrow encoding, on
    // Windows a code page; char8_t marks the bytes as UTF-8.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string topath(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

} // namespace

std::string currentdirectory() {
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    return error ? std::string() : topath(here);
}

bool changedirectory(const std::string& path) {
    std::error_code error;
    // The working directory belongs to the whole process, so relative names opened later resolve
    // against the new one.
    std::filesystem::current_path(frompath(path), error);
    return !error;
}

std::string directoryof(const std::string& path) {
    std::filesystem::path parent = frompath(path).parent_path();
    return parent.empty() ? std::string(".") : topath(parent);
}

std::string filenameof(const std::string& path) {
    // Empty for a path that ends in a slash.
    return topath(frompath(path).filename());
}
