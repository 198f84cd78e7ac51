// The window's icon at every drawn size on X11. SDL gives a window one image,
// which window managers scale down for the title bar and blur; the
// _NET_WM_ICON property holds any number of sizes, and each desktop takes
// the one it shows, sharp at 16 pixels as at 256.
#include "desktop/icon.h"
#include "sdl/windowicon.h"

#include <SDL_syswm.h>

#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

bool setwindowicons(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    // Width, height, then the pixels as ARGB, each in a long of Xlib's
    // format 32 whatever a long's size.
    std::vector<unsigned long> data;
    for (int size : iconsizes) {
        std::vector<uint8_t> pixels = drawicon(size);
        data.push_back(static_cast<unsigned long>(size));
        data.push_back(static_cast<unsigned long>(size));
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            data.push_back(static_cast<unsigned long>(pixels[i + 3]) << 24 |
                           static_cast<unsigned long>(pixels[i]) << 16 |
                           static_cast<unsigned long>(pixels[i + 1]) << 8 | pixels[i + 2]);
        }
    }
    Display* display = info.info.x11.display;
    Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    XChangeProperty(display, info.info.x11.window, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
    XFlush(display);
    return true;
}
