// The console of the Windows program: the key wait of start-up, one key
// without echo, and the wait at exit in a console of the program's own.
#include "desktop/console.h"
#include "screen/services.h"

#include <cstdio>
#include <cstdlib>
#include <io.h>
#include <windows.h>
// Without the old names conio.h leaves "getch" to us.
#define NO_OLDNAMES
#include <conio.h>

void getch() {
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) {
        // Input from a file or a pipe: one byte, or nothing at its end.
        char byte = 0;
        _read(_fileno(stdin), &byte, 1);
        return;
    }
    // A key that sends two codes (the arrows, the function keys) is read
    // whole, so its second half is not left for whatever reads next.
    int key = _getch();
    if (key == 0 || key == 0xe0)
        _getch();
}

namespace {

// Shift, Ctrl, Alt and the lock keys alone do not count as the key asked for.
bool modifierkey(WORD key) {
    switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
        return true;
    default:
        return false;
    }
}

// Runs at exit, after the last message: the prompt goes to the console
// itself, never into the standard output, and the key is read from the
// console whatever the standard input is.
void waitbeforeclosing() {
    std::fflush(stdout);
    std::fflush(stderr);
    HANDLE output =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE)
        return;
    static const char prompt[] = "Press any key to close";
    DWORD written = 0;
    WriteConsoleA(output, prompt, sizeof prompt - 1, &written, nullptr);
    // Keys typed into the console while the editor ran must not close it
    // unread. Ctrl+C counts as a key here rather than ending the process.
    FlushConsoleInputBuffer(input);
    SetConsoleMode(input, 0);
    INPUT_RECORD record;
    DWORD count = 0;
    while (ReadConsoleInputW(input, &record, 1, &count) && count == 1) {
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            !modifierkey(record.Event.KeyEvent.wVirtualKeyCode))
            break;
    }
    WriteConsoleA(output, "\r\n", 2, &written, nullptr);
}

} // namespace

void keepconsoleopen() {
    // Started from a shell, the console holds the shell too; opened for this
    // program alone, it holds only this process and closes with it.
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1)
        return;
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
        return;
    std::atexit(waitbeforeclosing);
}

bool consoleprogram() {
    // pado.exe and pado.com are the same code linked for two subsystems; the
    // program's own header says which one this is.
    auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
    auto* dosheader = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dosheader->e_lfanew);
    return headers->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}
