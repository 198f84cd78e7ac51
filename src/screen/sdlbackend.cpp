// The desktop backend on SDL2: a resizable window, full screen on Alt+Enter
// or F11, that shows the 320 x 200 screen at the 4:3 shape of a monitor and
// carries the editor's title, the left mouse button as the DOS mouse driver
// reports it, a square wave on the sound card for the PC speaker, the wall
// clock, and a raw key read on the console.
#include "screen/services.h"
#include "screen/windowsize.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

#ifdef PADO_TIMING
// The timing build (pado-timing, built by bench/ only; the editor itself is
// never built with it) writes timestamps to standard error for the
// whole-process figures: start to the first frame on screen, each accepted
// press to the frame presented after it, and each wait as asked and as taken.
long long epochmicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
long long microsecondsbetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

// Read while the program's static data is set up, before main runs.
const long long initialisedat = epochmicroseconds();
const Clock::time_point initialised = Clock::now();
bool presentedonce = false;
bool pressopen = false;
Clock::time_point pressedat;

void timepress() {
    pressopen = true;
    pressedat = Clock::now();
}

void timepresent(Clock::time_point began, const char* format, int width, int height) {
    Clock::time_point done = Clock::now();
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

void timedelay(int requested_ms, Clock::time_point began) {
    std::fprintf(stderr, "timing delay %d %lld\n", requested_ms,
                 microsecondsbetween(began, Clock::now()));
}

void timeaudio(bool opened) {
    std::fprintf(stderr, "timing audio %s %lld\n", opened ? "opened" : "none",
                 microsecondsbetween(initialised, Clock::now()));
}
#else
void timepress() {}
void timedelay(int, Clock::time_point) {}
void timeaudio(bool) {}
#endif

// Longest idle wait of querypress until it has reported the button up: about one frame.
constexpr auto idleframe = std::chrono::milliseconds(16);
// Peak of the square wave: a modest level, a square wave sounds loud.
constexpr int16_t toneamplitude = 3000;

SDL_Window* window = nullptr;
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

// Where one output column (or row) takes its colour: two neighbouring screen
// columns (rows) and the weight of the second, in 256ths.
struct Tap {
    int first;
    int second;
    uint32_t weight;
};

std::vector<Tap> columntaps;
std::vector<Tap> rowtaps;
// Every screen row already scaled to the output width, in the surface's format.
std::vector<uint32_t> widerows;

// The window contents need presenting: the framebuffer changed or the window
// was exposed or resized.
bool stale = false;

CursorCounter cursor;
// What SDL_ShowCursor was last told, -1 before the first time.
int cursorshown = -1;

// The left button as the events left it, the press latched for the next
// query, and where the last accepted press was, in mouse units.
bool buttondown = false;
bool latched = false;
int16_t pressx = 0;
int16_t pressy = 0;
// What the last query answered; true before the first.
bool reporteddown = true;

bool quitrequested = false;

// The sound card is looked for once, after the first frame is shown; when
// one is there, its device is open only from a tone until shortly after the
// last: SDL keeps an open device's thread feeding it silence even while
// paused, which would wake an idle editor a hundred times a second.
bool audiotried = false;
bool audioavailable = false;
SDL_AudioDeviceID audiodevice = 0;
int audiorate = 0;
// When the last tone stopped; the device closes audiolinger later.
Clock::time_point silentsince;
constexpr auto audiolinger = std::chrono::milliseconds(500);
// Phase advance of the tone per sample, a full period being 2^32; 0 is silence.
std::atomic<uint32_t> tonestep{0};
uint32_t tonephase = 0;

// The screen's place inside an area: the largest 4:3 rectangle, centred.
struct Placement {
    int left;
    int top;
    int width;
    int height;
};

Placement place(int areawidth, int areaheight) {
    if (areawidth * 3 >= areaheight * 4) {
        int width = areaheight * 4 / 3;
        return {(areawidth - width) / 2, 0, width, areaheight};
    }
    int height = areawidth * 3 / 4;
    return {0, (areaheight - height) / 2, areawidth, height};
}

// Window coordinates to mouse units; false outside the screen (on the black
// bars), where a press must not land on the nearest edge.
bool tomouse(int windowx, int windowy, int16_t& x, int16_t& y) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    Placement screen = place(width, height);
    int dx = windowx - screen.left;
    int dy = windowy - screen.top;
    if (dx < 0 || dy < 0 || dx >= screen.width || dy >= screen.height)
        return false;
    x = static_cast<int16_t>(dx * mousewidth / screen.width);
    y = static_cast<int16_t>(dy * mouseheight / screen.height);
    return true;
}

// The taps of outputsize output pixels showing screensize screen pixels.
std::vector<Tap> tapsfor(int outputsize, int screensize) {
    int factor = std::max((outputsize + screensize - 1) / screensize, 1);
    int enlargedsize = screensize * factor;
    std::vector<Tap> taps(static_cast<size_t>(outputsize));
    for (int i = 0; i < outputsize; ++i) {
        // The linear filter blends the two enlarged pixels whose centres lie
        // on either side of the output pixel's centre.
        double centre = (i + 0.5) * enlargedsize / outputsize - 0.5;
        int left = static_cast<int>(std::floor(centre));
        auto weight = static_cast<uint32_t>(std::lround((centre - left) * 256));
        int first = std::clamp(left, 0, enlargedsize - 1) / factor;
        int second = std::clamp(left + 1, 0, enlargedsize - 1) / factor;
        if (weight >= 256) {
            first = second;
            weight = 0;
        }
        taps[static_cast<size_t>(i)] = {first, second, first == second ? 0 : weight};
    }
    return taps;
}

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

void applycursor() {
    int wanted = cursor.visible() ? SDL_ENABLE : SDL_DISABLE;
    if (wanted != cursorshown) {
        SDL_ShowCursor(wanted);
        cursorshown = wanted;
    }
}

// Shows the framebuffer letterboxed in the window.
void present() {
    [[maybe_unused]] Clock::time_point began = Clock::now();
    stale = false;
    applycursor();
    // A new surface after every resize; SDL keeps it until the next one.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface)
        return;
    Placement screen = place(surface->w, surface->h);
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

// Alt+Enter and F11, the desktop's usual keys for full screen. The editor
// reads no other key from the window.
bool fullscreenkey(const SDL_KeyboardEvent& key) {
    if (key.repeat)
        return false;
    SDL_Keycode code = key.keysym.sym;
    if (code == SDLK_F11)
        return true;
    return (code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT);
}

// Borderless full screen on the window's display, at the desktop's own mode,
// and back; present letterboxes the screen in whatever size results.
void togglefullscreen() {
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    stale = true;
}

// Applies one event. Presses latch only while the program is idle in
// querypress; during a delay the button just follows the events.
void handle(const SDL_Event& event, bool idle) {
    switch (event.type) {
    case SDL_QUIT:
        quitrequested = true;
        break;
    case SDL_KEYDOWN:
        if (fullscreenkey(event.key))
            togglefullscreen();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            stale = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The release may go to another window now; a button that stayed
            // down would keep repeating whatever it holds.
            buttondown = false;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            quitrequested = true;
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT &&
            tomouse(event.button.x, event.button.y, pressx, pressy)) {
            buttondown = true;
            if (idle) {
                latched = true;
                timepress();
            }
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            buttondown = false;
        break;
    }
}

// Handles the queued events. Fetching the events from the system is left to
// the caller (SDL_PumpEvents or a wait): SDL_PollEvent would fetch again for
// every event, which an idle editor would pay sixty times a second.
void handlequeued(bool idle) {
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        handle(event, idle);
}

void drainevents(bool idle) {
    SDL_PumpEvents();
    handlequeued(idle);
}

// Handles events until the deadline, or earlier once done() is true; with no
// deadline, until done() is true. The window is re-presented as soon as it is
// exposed or resized.
template <typename Condition>
void waitevents(std::optional<Clock::time_point> deadline, bool idle, Condition done) {
    for (;;) {
        if (stale)
            present();
        if (done())
            return;
        // Without a deadline the process sleeps until the system has an event
        // for it: every input, expose, resize and close request wakes it.
        int timeout_ms = -1;
        if (deadline) {
            auto left = *deadline - Clock::now();
            if (left <= Clock::duration::zero())
                return;
            // SDL waits in whole milliseconds: the fraction left after them
            // is slept without events, so the wait ends on time rather than
            // up to a millisecond late (a fifth of the shortest repeat).
            if (left < std::chrono::milliseconds(1)) {
                std::this_thread::sleep_until(*deadline);
                continue;
            }
            timeout_ms =
                static_cast<int>(std::chrono::floor<std::chrono::milliseconds>(left).count());
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout_ms)) {
            handle(event, idle);
            handlequeued(idle);
        }
    }
}

void askedtoquit() {
    quitrequested = false;
    if (QuitHandler handler = quithandler()) {
        handler();
        return;
    }
    backendclose();
    std::exit(EXIT_SUCCESS);
}

void SDLCALL filltone(void*, Uint8* stream, int length) {
    auto* samples = reinterpret_cast<int16_t*>(stream);
    int count = length / static_cast<int>(sizeof(int16_t));
    uint32_t step = tonestep.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        if (step == 0) {
            samples[i] = 0;
            continue;
        }
        samples[i] = (tonephase & 0x80000000u) ? -toneamplitude : toneamplitude;
        tonephase += step;
    }
}

// Silences the standard error stream while it lives. The libraries SDL loads
// to probe for a display or a sound card (Wayland, ALSA) print their own
// complaints there when they find none; the editor reports what matters itself.
class QuietStandardError {
  public:
    QuietStandardError() {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (saved >= 0 && null >= 0)
            dup2(null, STDERR_FILENO);
        if (null >= 0)
            close(null);
    }
    ~QuietStandardError() {
        if (saved < 0)
            return;
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved;
};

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

// Opens the default output for the tones, paused; 0 when it cannot.
SDL_AudioDeviceID openaudiodevice() {
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = filltone;
    SDL_AudioSpec obtained{};
    SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device != 0 && obtained.freq <= 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    if (device != 0)
        audiorate = obtained.freq;
    return device;
}

void closeaudiodevice() {
    if (audiodevice == 0)
        return;
    SDL_CloseAudioDevice(audiodevice);
    audiodevice = 0;
}

// Sets up SDL's audio if a device can be opened; without one it is shut
// down again, so that nothing of it stays running.
void openaudio() {
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    SDL_AudioDeviceID device = openaudiodevice();
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_CloseAudioDevice(device);
    audioavailable = true;
}

// Opening the sound card, or finding there is none, can take longer than all
// the rest of the start-up (with no card SDL spends a tenth of a second
// giving up), so the first query does it once the screen is shown, or the
// first tone if that comes earlier.
void openaudioonce() {
    if (audiotried || !window)
        return;
    audiotried = true;
    openaudio();
    timeaudio(audioavailable);
}

} // namespace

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
    // desktop sets its size.
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = {};
    WindowSize size = startwindowsize(usable.w, usable.h);
    window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                         size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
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
    // Keyboard text input is of no use here and may bring up an input method.
    SDL_StopTextInput();

    stale = true;
    cursorshown = -1;
    buttondown = false;
    latched = false;
    reporteddown = true;
    quitrequested = false;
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
    nosound();
    closeaudiodevice();
    audiotried = false;
    audioavailable = false;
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

void initmouse() {
    // The reset forgets earlier presses. Setting the position and the mickey
    // ratio has no counterpart here: the desktop pointer is absolute and
    // belongs to the user, so it is not moved.
    if (window)
        drainevents(false);
    latched = false;
    pressx = 0;
    pressy = 0;
    cursor.reset();
    cursor.show();
}

void hidemouse() {
    cursor.hide();
}

void showmouse() {
    cursor.show();
}

PressInfo querypress() {
    if (!window) {
        std::this_thread::sleep_for(idleframe);
        return {false, pressx, pressy};
    }
    drainevents(true);
    if (quitrequested)
        askedtoquit();
    if (stale)
        present();
    applycursor();
    openaudioonce();
    if (!buttondown && !latched) {
        // The event loop must see the button up once after a release (it
        // resets the auto-repeat then), so that answer waits one frame at
        // most. After it, only an event can change the answer, and the idle
        // editor sleeps until one comes instead of waking every frame.
        std::optional<Clock::time_point> deadline;
        if (reporteddown)
            deadline = Clock::now() + idleframe;
        // A device that has been silent a while is closed; until then the
        // wait ends in time to close it.
        if (audiodevice != 0 && tonestep.load(std::memory_order_relaxed) == 0) {
            auto closing = silentsince + audiolinger;
            if (Clock::now() >= closing)
                closeaudiodevice();
            else
                deadline = deadline ? std::min(*deadline, closing) : closing;
        }
        waitevents(deadline, true, [] { return latched || quitrequested; });
        if (quitrequested)
            askedtoquit();
    }
    PressInfo info{buttondown || latched, pressx, pressy};
    latched = false;
    reporteddown = info.down;
    return info;
}

void sound(int frequency_hz) {
    openaudioonce();
    if (!audioavailable)
        return;
    if (frequency_hz <= 0) {
        nosound();
        return;
    }
    if (audiodevice == 0) {
        QuietStandardError quiet;
        audiodevice = openaudiodevice();
        if (audiodevice == 0)
            return;
    }
    uint64_t frequency = std::min(frequency_hz, audiorate / 2);
    tonestep.store(static_cast<uint32_t>((frequency << 32) / static_cast<uint64_t>(audiorate)),
                   std::memory_order_relaxed);
    SDL_PauseAudioDevice(audiodevice, 0);
}

void nosound() {
    tonestep.store(0, std::memory_order_relaxed);
    if (audiodevice != 0) {
        SDL_PauseAudioDevice(audiodevice, 1);
        silentsince = Clock::now();
    }
}

void delay(int delay_ms) {
    [[maybe_unused]] Clock::time_point began = Clock::now();
    auto deadline = began + std::chrono::milliseconds(std::max(delay_ms, 0));
    if (!window) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    drainevents(false);
    // A close request waits for the next query, so no operation is cut short.
    waitevents(deadline, false, [] { return false; });
    timedelay(delay_ms, began);
}

int gettime() {
    auto sinceepoch = std::chrono::system_clock::now().time_since_epoch();
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceepoch).count();
    return static_cast<int>(milliseconds % 1000 / 10);
}

TimeOfDay timeofday() {
    std::time_t now = std::time(nullptr);
    // One thread only, so the shared result of localtime is safe to read.
    const std::tm* local = std::localtime(&now);
    if (!local)
        return {0, 0, 0};
    return {local->tm_hour, local->tm_min, local->tm_sec};
}
