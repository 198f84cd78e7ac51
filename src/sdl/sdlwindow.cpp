// The window of the SDL backend: opening it at its start-up size with pado's
// icon, the title, full screen, and the 320 x 200 screen scaled into it at
// the 4:3 shape of a monitor.
#include "sdl/sdlwindow.h"
#include "desktop/desktop.h"
#include "desktop/desktopstate.h"
#include "desktop/icon.h"
#include "screen/services.h"
#include "sdl/windowicon.h"
#include "sdl/windowsize.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

SDL_Window* window = nullptr;
bool stale = false;

namespace {

// The icon has been given to the window opened last.
bool icontried = false;

// The window's size and place outside full screen, as it was when it went
// to full screen: what a desktop start remembers of a window closed there.
WindowPlace windowed;

// A remembered place is used when its top edge, where the title bar is
// grabbed, shows for at least this much on some display.
constexpr int graspable_px = 64;

bool onscreen(const WindowPlace& place) {
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayUsableBounds(i, &bounds) != 0)
            continue;
        int left = std::max(place.x, bounds.x);
        int right = std::min(place.x + place.width, bounds.x + bounds.w);
        if (right - left >= graspable_px && place.y >= bounds.y && place.y < bounds.y + bounds.h)
            return true;
    }
    return false;
}

// Where the last desktop start left its window, when that is still on a
// screen and at least the smallest window.
WindowPlace rememberedplace() {
    if (!desktopstart())
        return {};
    WindowPlace place = readdesktopstate(statefilepath()).window;
    if (!place.known || place.width < 320 || place.height < 240 || place.width > 65536 ||
        place.height > 65536 || !onscreen(place))
        return {};
    return place;
}

// The place of the window's frame on X11, where a window manager puts the
// frame of a new window at the place asked for; elsewhere (Windows) SDL
// places the inside, as it tells it.
WindowPlace frameplace(WindowPlace place) {
    int top = 0, left = 0;
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0 &&
        SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
        place.x -= left;
        place.y -= top;
    }
    return place;
}

// Writes the window's place into the state file as it closes.
void rememberplace() {
    if (!desktopstart() || !window)
        return;
    WindowPlace place;
    place.known = true;
    place.fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (place.fullscreen && windowed.known) {
        place.x = windowed.x;
        place.y = windowed.y;
        place.width = windowed.width;
        place.height = windowed.height;
    } else {
        SDL_GetWindowPosition(window, &place.x, &place.y);
        SDL_GetWindowSize(window, &place.width, &place.height);
        place = frameplace(place);
    }
    std::string path = statefilepath();
    DesktopState state = readdesktopstate(path);
    state.window = place;
    writedesktopstate(path, state);
}

} // namespace

#ifdef PADO_TIMING
// The timing build (pado-timing, built by bench/ only; the editor itself is
// never built with it) writes timestamps to standard error for the
// whole-process figures: start to the first frame on screen, each accepted
// press to the frame presented after it, and each wait as asked and as taken.
namespace {

long long epochmicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
long long microsecondsbetween(BackendClock::time_point from, BackendClock::time_point to) {
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

// Read while the program's static data is set up, before main runs.
const long long initialisedat = epochmicroseconds();
const BackendClock::time_point initialised = BackendClock::now();
bool presentedonce = false;
bool pressopen = false;
BackendClock::time_point pressedat;

void timepresent(BackendClock::time_point began, const char* format, int width, int height) {
    BackendClock::time_point done = BackendClock::now();
    if (!presentedonce) {
        presentedonce = true;
        std::fprintf(stderr, "timing init %lld\n", initialisedat);
        std::fprintf(stderr, "timing first-present %lld %lld\n", epochmicroseconds(),
                     microsecondsbetween(initialised, done));
        std::fprintf(stderr, "timing surface %dx%d %s\n", width, height, format);
    }
    if (pressopen) {
        pressopen = false;
        std::fprintf(stderr, "timing press-to-frame %lld present %lld\n",
                     microsecondsbetween(pressedat, done), microsecondsbetween(began, done));
    }
}

} // namespace

void timepress() {
    pressopen = true;
    pressedat = BackendClock::now();
}

void timedelay(int requested_ms, BackendClock::time_point began) {
    std::fprintf(stderr, "timing delay %d %lld\n", requested_ms,
                 microsecondsbetween(began, BackendClock::now()));
}

void timeaudio(bool opened) {
    std::fprintf(stderr, "timing audio %s %lld\n", opened ? "opened" : "none",
                 microsecondsbetween(initialised, BackendClock::now()));
}
#else
void timepress() {}
void timedelay(int, BackendClock::time_point) {}
void timeaudio(bool) {}
#endif

namespace {

// What settitle last asked for, kept for a window opened after it.
std::string title = "PADO";
// Why the display could not be opened, taken before SDL_Quit forgets it.
std::string openfailure;

// The screen is scaled on the processor straight into the window's own
// surface, which SDL hands to the display system as it is (on X11 a shared
// memory image). A 3D renderer would take that work off the processor, but
// loading its driver costs more than all the rest of the start-up, and
// without a graphics card (a software 3D driver) each frame costs several
// times more than this.
//
// Each screen pixel is enlarged by whole factors, the smallest at least as
// large as the screen's area in the window, and that image is resampled
// linearly to the area. Every screen pixel thus keeps a sharp interior and
// the rows stay even when the vertical scale is fractional, as it mostly is
// with pixels 1.2 times taller than wide: only the output columns and rows
// that straddle two screen pixels blend them.

std::vector<Tap> columntaps;
std::vector<Tap> rowtaps;
// Every screen row already scaled to the output width, in the surface's format.
std::vector<uint32_t> widerows;

// Mixes two pixels byte by byte, weight 256ths of the second.
inline uint32_t blend(uint32_t first, uint32_t second, uint32_t weight) {
    uint32_t keep = 256 - weight;
    uint32_t oddbytes =
        ((first & 0x00ff00ffu) * keep + (second & 0x00ff00ffu) * weight) >> 8 & 0x00ff00ffu;
    uint32_t evenbytes =
        (((first >> 8) & 0x00ff00ffu) * keep + ((second >> 8) & 0x00ff00ffu) * weight) &
        0xff00ff00u;
    return oddbytes | evenbytes;
}

// True when every component of the format is one whole byte of a 32-bit
// pixel, so that blend mixes the components whatever their order.
bool wholebytes(const SDL_PixelFormat* format) {
    auto byte = [](Uint32 mask, Uint8 shift, Uint8 loss) {
        return mask == 0 || (loss == 0 && shift % 8 == 0 && (mask >> shift) == 0xff);
    };
    return format->BytesPerPixel == 4 && format->Rmask != 0 &&
           byte(format->Rmask, format->Rshift, format->Rloss) &&
           byte(format->Gmask, format->Gshift, format->Gloss) &&
           byte(format->Bmask, format->Bshift, format->Bloss) &&
           byte(format->Amask, format->Ashift, format->Aloss);
}

// Converts the framebuffer through the palette and scales it into width x
// height pixels of 32 bits at origin, rows pitch bytes apart.
void scale(uint8_t* origin, int pitch, const SDL_PixelFormat* format, int width, int height) {
    if (columntaps.size() != static_cast<size_t>(width) ||
        rowtaps.size() != static_cast<size_t>(height)) {
        columntaps = tapsfor(width, screenwidth);
        rowtaps = tapsfor(height, screenheight);
        widerows.assign(static_cast<size_t>(screenheight) * static_cast<size_t>(width), 0);
    }
    const uint8_t* pixels = screenpixels();
    const uint8_t* palette = screenpalette();
    uint32_t colours[256];
    for (int colour = 0; colour < 256; ++colour) {
        Uint8 levels[3];
        for (int component = 0; component < 3; ++component) {
            unsigned level = std::min<unsigned>(palette[colour * 3 + component], 63);
            levels[component] = static_cast<Uint8>((level * 255 + 31) / 63);
        }
        colours[colour] = SDL_MapRGB(format, levels[0], levels[1], levels[2]);
    }
    for (int y = 0; y < screenheight; ++y) {
        const uint8_t* source = pixels + y * screenwidth;
        uint32_t* wide = &widerows[static_cast<size_t>(y) * static_cast<size_t>(width)];
        for (int x = 0; x < width; ++x) {
            const Tap& tap = columntaps[static_cast<size_t>(x)];
            uint32_t first = colours[source[tap.first]];
            wide[x] = tap.weight ? blend(first, colours[source[tap.second]], tap.weight) : first;
        }
    }
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(origin + static_cast<ptrdiff_t>(y) * pitch);
        const Tap& tap = rowtaps[static_cast<size_t>(y)];
        const uint32_t* first = &widerows[static_cast<size_t>(tap.first) * width];
        if (tap.weight == 0) {
            std::memcpy(row, first, static_cast<size_t>(width) * sizeof(uint32_t));
            continue;
        }
        const uint32_t* second = &widerows[static_cast<size_t>(tap.second) * width];
        for (int x = 0; x < width; ++x)
            row[x] = blend(first[x], second[x], tap.weight);
    }
}

} // namespace

bool tomouse(int windowx, int windowy, int16_t& x, int16_t& y) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    return mousewithin(screenplacement(width, height), windowx, windowy, x, y);
}

// Shows the framebuffer letterboxed in the window.
void present() {
    [[maybe_unused]] BackendClock::time_point began = BackendClock::now();
    stale = false;
    applycursor();
    // A new surface after every resize; SDL keeps it until the next one.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface)
        return;
    Placement screen = screenplacement(surface->w, surface->h);
    if (screen.width <= 0 || screen.height <= 0)
        return;

    SDL_Rect bars[2] = {};
    if (screen.left > 0) {
        bars[0] = {0, 0, screen.left, surface->h};
        bars[1] = {screen.left + screen.width, 0, surface->w - screen.left - screen.width,
                   surface->h};
    } else if (screen.top > 0) {
        bars[0] = {0, 0, surface->w, screen.top};
        bars[1] = {0, screen.top + screen.height, surface->w,
                   surface->h - screen.top - screen.height};
    }
    SDL_FillRects(surface, bars, 2, SDL_MapRGB(surface->format, 0, 0, 0));

    // Any other pixel format (rare: 16-bit displays) goes through a 32-bit
    // image that SDL converts.
    SDL_Surface* target = surface;
    SDL_Surface* converted = nullptr;
    if (!wholebytes(surface->format)) {
        converted = SDL_CreateRGBSurfaceWithFormat(0, screen.width, screen.height, 32,
                                                   SDL_PIXELFORMAT_RGB888);
        target = converted;
    }
    if (target && SDL_LockSurface(target) == 0) {
        auto* origin = static_cast<uint8_t*>(target->pixels);
        if (target == surface)
            origin += static_cast<ptrdiff_t>(screen.top) * surface->pitch + screen.left * 4;
        scale(origin, target->pitch, target->format, screen.width, screen.height);
        SDL_UnlockSurface(target);
    }
    if (converted) {
        SDL_Rect destination{screen.left, screen.top, screen.width, screen.height};
        SDL_BlitSurface(converted, nullptr, surface, &destination);
        SDL_FreeSurface(converted);
    }
    SDL_UpdateWindowSurface(window);
#ifdef PADO_TIMING
    timepresent(began, SDL_GetPixelFormatName(surface->format->format), surface->w, surface->h);
#endif
}

// Borderless full screen on the window's display, at the desktop's own mode,
// and back; present letterboxes the screen in whatever size results.
void togglefullscreen() {
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (!full) {
        windowed.known = true;
        SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(window, &windowed.width, &windowed.height);
        windowed = frameplace(windowed);
    }
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    stale = true;
}

QuietStandardError::QuietStandardError() {
    std::fflush(stderr);
    saved = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0)
        dup2(null, STDERR_FILENO);
    if (null >= 0)
        close(null);
}

QuietStandardError::~QuietStandardError() {
    if (saved < 0)
        return;
    dup2(saved, STDERR_FILENO);
    close(saved);
}

namespace {

// SDL falls back to drivers that draw nowhere when no display is reachable;
// an editor in such a window would wait unseen for clicks that cannot come.
// They remain available when asked for by name (SDL_VIDEODRIVER).
bool nowheredriver(const char* driver) {
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0;
}

bool drawsnowhere(const char* driver) {
    if (!driver || SDL_GetHint(SDL_HINT_VIDEODRIVER))
        return false;
    return nowheredriver(driver);
}

// Why each driver that could show a window turned down the start, in SDL's
// words ("x11 not available; wayland not available"): when SDL falls back to
// a driver that draws nowhere, its own error no longer says.
std::string displayreasons() {
    QuietStandardError quiet;
    std::string reasons;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (!driver || nowheredriver(driver))
            continue;
        SDL_ClearError();
        if (SDL_VideoInit(driver) == 0) {
            SDL_VideoQuit();
            continue;
        }
        if (!reasons.empty())
            reasons += "; ";
        reasons += *SDL_GetError() ? SDL_GetError() : driver;
    }
    SDL_Quit();
    return reasons;
}

} // namespace

// The window's icon, drawn from the same source as the icons of the
// desktop's menus and of the Windows program, at every size where the system
// keeps several, else in one image. Drawing it takes several milliseconds,
// so it is set once the first frame is shown, not before.
void seticononce() {
    if (icontried || !window)
        return;
    icontried = true;
    if (setwindowicons(window))
        return;
    constexpr int size = 64;
    std::vector<uint8_t> pixels = drawicon(size);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), size, size, 32, size * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (!icon)
        return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

bool backendopen() {
    if (window)
        return true;
#ifdef _WIN32
    // The program has its own main, not SDL's; SDL must be told it may start.
    SDL_SetMainReady();
    // The manifest declares the program aware of each monitor's scale, as
    // the window scales its contents itself; SDL is told the same, so the
    // window's size and the mouse are in the display's own pixels.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#endif
    // An idle editor should let the screen saver run, and under a compositor
    // the window should not switch compositing off as a game would.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "PADO");
    openfailure.clear();
    bool opened = false;
    {
        QuietStandardError quiet;
        opened = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    if (!opened) {
        openfailure = SDL_GetError();
        if (openfailure.empty())
            openfailure = "the video system could not start";
        SDL_Quit();
        return false;
    }
    if (drawsnowhere(SDL_GetCurrentVideoDriver())) {
        SDL_Quit();
        openfailure = displayreasons();
        if (openfailure.empty())
            openfailure = "no video driver that shows a window";
        return false;
    }
    // On X11 the window's surface is to be the server's own shared image, not
    // a texture of a 3D renderer SDL would otherwise load for it (see
    // present). Other systems are left to SDL: Wayland has no surface of its
    // own and needs the renderer.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    // The window opens centred on the first display, so that display's
    // desktop sets its size; a desktop start's window opens where the last
    // one was left.
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = {};
    WindowSize size = startwindowsize(usable.w, usable.h);
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    WindowPlace place = rememberedplace();
    if (place.known) {
        x = place.x;
        y = place.y;
        size = {place.width, place.height};
    }
    windowed = {};
    window = SDL_CreateWindow(title.c_str(), x, y, size.width, size.height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        openfailure = SDL_GetError();
        SDL_Quit();
        return false;
    }
    if (!SDL_GetWindowSurface(window)) {
        openfailure = SDL_GetError();
        SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(window, 320, 240);
    if (place.known && place.fullscreen) {
        windowed = place;
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    // Keyboard text input is of no use here and may bring up an input method.
    SDL_StopTextInput();

    icontried = false;
    stale = true;
    resetinput();
    return true;
}

const char* backendfailure() {
    return openfailure.c_str();
}

void settitle(const char* text) {
    title = text;
    if (window)
        SDL_SetWindowTitle(window, title.c_str());
}

void backendclose() {
    if (!window)
        return;
    rememberplace();
    closeaudio();
    columntaps.clear();
    rowtaps.clear();
    widerows.clear();
    SDL_DestroyWindow(window);
    window = nullptr;
    // SDL stays initialised: the display is closed only to end the process.
    // On X11, SDL wakes its own waits by sending an event to the window over a
    // second connection; one sent for the last press may reach the server
    // after the window is gone, and SDL_Quit would then read the error back
    // and end the process with status 1 before the exit banner.
}

void backenddirty() {
    stale = true;
}
