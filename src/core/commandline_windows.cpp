// The command line on Windows, from its UTF-16 form, and the console's code
// page for the program's UTF-8 output.
#include "core/commandline.h"
#include "files/widetext_windows.h"

#include <cstdio>
#include <cstdlib>

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace {

UINT savedcodepage = 0;

// The console belongs to whoever started the program as well (a Command
// Prompt keeps it): its code page is put back when the program ends, after
// everything the program wrote has reached it.
void restorecodepage() {
    std::fflush(stdout);
    std::fflush(stderr);
    SetConsoleOutputCP(savedcodepage);
}

void useutf8console() {
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) &&
        !GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode))
        return;
    savedcodepage = GetConsoleOutputCP();
    if (savedcodepage == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8))
        return;
    std::atexit(restorecodepage);
}

} // namespace

std::vector<std::string> commandline(int argc, char** argv) {
    useutf8console();
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8text(wide[i]));
    LocalFree(wide);
    return arguments;
}
