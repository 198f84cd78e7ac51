// The desktop start on Windows: the system's common item dialog (the Open
// dialog of Explorer's own programs) through COM, the place of the state
// file, and a new start on another game.
#include "desktop/console.h"
#include "desktop/desktop.h"
#include "files/widetext_windows.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shobjidl.h>

#include <cstdlib>
#include <string>

namespace {

// Releases a COM interface when the scope ends.
template <typename Interface> struct Held {
    Interface* pointer = nullptr;
    ~Held() {
        if (pointer)
            pointer->Release();
    }
};

DialogResult opendialog(std::string& path, const std::string& startfolder) {
    Held<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog.pointer))))
        return DialogResult::unavailable;
    const COMDLG_FILTERSPEC filters[] = {
        {L"Name files (*.nam)", L"*.nam"},
        {L"All files (*.*)", L"*.*"},
    };
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.pointer->GetOptions(&options);
    // Only a file of the file system will do (not a library or a search),
    // and one that is there.
    dialog.pointer->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST |
                               FOS_PATHMUSTEXIST);
    dialog.pointer->SetTitle(L"Choose the name file in your game's directory");
    dialog.pointer->SetFileTypes(2, filters);
    dialog.pointer->SetFileTypeIndex(1);
    // The folder of the last game, or the one just refused; the dialog's own
    // memory of folders comes second to it.
    if (!startfolder.empty()) {
        Held<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(widetext(startfolder).c_str(), nullptr,
                                                  IID_PPV_ARGS(&folder.pointer))))
            dialog.pointer->SetFolder(folder.pointer);
    }
    HRESULT shown = dialog.pointer->Show(nullptr);
    // The Return that closed the dialog leaves its character behind in the
    // thread's queue; the message box that may follow would take it as its
    // own Return and close unread.
    MSG leftover;
    while (PeekMessageW(&leftover, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED))
        return DialogResult::cancelled;
    if (FAILED(shown))
        return DialogResult::unavailable;
    Held<IShellItem> item;
    if (FAILED(dialog.pointer->GetResult(&item.pointer)))
        return DialogResult::unavailable;
    PWSTR name = nullptr;
    if (FAILED(item.pointer->GetDisplayName(SIGDN_FILESYSPATH, &name)))
        return DialogResult::unavailable;
    path = utf8text(name);
    CoTaskMemFree(name);
    return DialogResult::chosen;
}

} // namespace

DialogResult choosenamefile(std::string& path, const std::string& startfolder) {
    // The dialog runs on this thread, before any window of pado's own.
    HRESULT initialized =
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    DialogResult result = opendialog(path, startfolder);
    if (SUCCEEDED(initialized))
        CoUninitialize();
    if (result == DialogResult::unavailable)
        showmessagebox("pado could not open the system's file dialog.\n\n"
                       "Start pado from a Command Prompt instead: change to the game's directory, "
                       "the one that holds gp.exe, and give pado the name file:\n\n"
                       "    cd C:\\GAMES\\GP\n"
                       "    pado names.nam");
    return result;
}

int systembox(const BoxRequest&, unsigned long) {
    // SDL's box is the system's own task dialog here.
    return -1;
}

std::string statefilepath() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (!local || !*local)
        return "";
    return utf8text(local) + "\\pado\\state";
}

namespace {

// One argument of a command line as the C runtime splits it again: quoted,
// with the backslashes before a quote doubled.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

} // namespace

void restartwith(const std::vector<std::string>& arguments) {
    wchar_t program[32768];
    DWORD length = GetModuleFileNameW(nullptr, program, 32768);
    if (length == 0 || length >= 32768)
        return;
    std::wstring commandline = quoted(program);
    for (const std::string& argument : arguments)
        commandline += L" " + quoted(widetext(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program, commandline.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return;
    CloseHandle(process.hThread);
    // The console program's new start shares the Command Prompt's console,
    // which waits for this process: it waits in turn, and ends as the new
    // start does.
    DWORD status = 0;
    if (consoleprogram() && WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    ExitProcess(status);
}
