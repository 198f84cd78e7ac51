// The window's icon on Windows: the small icon of the title bar and the big
// one of Alt+Tab, each at the size the display asks for, from the program's
// own icon resource, whose drawn sizes Windows picks from rather than
// scaling one image.
#include "sdl/windowicon.h"

#include <SDL_syswm.h>

#include <windows.h>

bool setwindowicons(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS)
        return false;
    HINSTANCE program = GetModuleHandleW(nullptr);
    // Resource 1 is the icon (pado.rc.in). Shared icons are never freed.
    HANDLE small =
        LoadImageW(program, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    HANDLE big = LoadImageW(program, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                            GetSystemMetrics(SM_CYICON), LR_SHARED);
    if (!small || !big)
        return false;
    HWND handle = info.info.win.window;
    SendMessageW(handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    SendMessageW(handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    return true;
}
