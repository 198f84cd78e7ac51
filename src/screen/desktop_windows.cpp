// The file dialog of a desktop start on Windows: the system's common item
// dialog (the Open dialog of Explorer's own programs), through COM.
#include "files/widetext_windows.h"
#include "screen/desktop.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shobjidl.h>

namespace {

enum class DialogResult { chosen, cancelled, unavailable };

// Releases a COM interface when the scope ends.
template <typename Interface> struct Held {
    Interface* pointer = nullptr;
    ~Held() {
        if (pointer)
            pointer->Release();
    }
};

DialogResult opendialog(std::string& path) {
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

bool choosenamefile(std::string& path) {
    // The dialog runs on this thread, before any window of pado's own.
    HRESULT initialized =
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    DialogResult result = opendialog(path);
    if (SUCCEEDED(initialized))
        CoUninitialize();
    if (result == DialogResult::chosen)
        return true;
    if (result == DialogResult::unavailable)
        showmessagebox("pado could not open the system's file dialog.\n\n"
                       "Start pado from a Command Prompt instead: change to the game's directory, "
                       "the one that holds gp.exe, and give pado the name file:\n\n"
                       "    cd C:\\GAMES\\GP\n"
                       "    pado names.nam");
    return false;
}
