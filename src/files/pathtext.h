// Paths as text: every path in the program is a std::string of UTF-8, on
// every system, and passes to and from std::filesystem only through these
// two, never through its narrow conversions, which on Windows read and
// write the system's code page.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path textpath(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string pathtext(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
