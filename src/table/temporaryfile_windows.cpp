// The workbook's temporary file on Windows: in the directory GetTempPathW
// names (TMP, TEMP or the user's profile), by the names the C library opens.
// Its narrow calls take names in the ANSI code page, so a directory whose
// long name has characters outside it (a user name "Łukasz" under Western
// European settings) is given by its short name, which is plain ASCII.
#include "table/temporaryfile.h"

#include "files/widetext_windows.h"

#include <string>
#include <windows.h>

namespace {

// The name in the ANSI code page; false when a character has no place in it.
bool ansitext(const std::wstring& wide, std::string& narrow) {
    // A code page of UTF-8 holds every name, and takes no question of what
    // was lost.
    bool utf8 = GetACP() == CP_UTF8;
    DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lost = FALSE;
    int size = WideCharToMultiByte(CP_ACP, flags, wide.c_str(), -1, nullptr, 0, nullptr,
                                   utf8 ? nullptr : &lost);
    if (size <= 0 || lost)
        return false;
    narrow.assign(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide.c_str(), -1, narrow.data(), size, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(size) - 1);
    return true;
}

// The name of an existing file or directory as the C library opens it: its
// long name, or else its short one. False when neither will do.
bool openablename(const std::wstring& name, std::string& narrow) {
    if (ansitext(name, narrow))
        return true;
    DWORD size = GetShortPathNameW(name.c_str(), nullptr, 0);
    if (size == 0)
        return false;
    std::wstring shortname(size, L'\0');
    DWORD length = GetShortPathNameW(name.c_str(), shortname.data(), size);
    if (length == 0 || length >= size)
        return false;
    shortname.resize(length);
    return ansitext(shortname, narrow);
}

std::string windowserror(DWORD error) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length ? std::wstring(text, length) : L"";
    LocalFree(text);
    // The system's text ends in a full stop and a line end.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L'.' || message.back() == L' '))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : utf8text(message);
}

} // namespace

bool maketemporaryfile(TemporaryFile& file, std::string& reason) {
    wchar_t directory[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, directory);
    if (length == 0 || length > MAX_PATH) {
        reason = "no temporary folder: " + windowserror(GetLastError());
        return false;
    }
    // GetTempFileNameW makes the file, under a number of its own.
    wchar_t path[MAX_PATH + 1];
    if (GetTempFileNameW(directory, L"pdt", 0, path) == 0) {
        reason =
            "no temporary file in " + utf8text(directory) + ": " + windowserror(GetLastError());
        return false;
    }
    // The directory without its last backslash, which the C library's stat
    // refuses; a drive's root keeps it.
    std::wstring folder(directory, length);
    if (folder.size() > 3 && folder.back() == L'\\')
        folder.pop_back();
    if (!openablename(folder, file.directory) || !openablename(path, file.path)) {
        DeleteFileW(path);
        reason = "the temporary folder " + utf8text(folder) +
                 " has a name the workbook's library cannot open; set TMP to another folder";
        return false;
    }
    return true;
}
