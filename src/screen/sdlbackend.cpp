// The desktop backend on SDL2: a resizable window that shows the 320 x 200
// screen at the 4:3 shape of a monitor, the left mouse button as the DOS mouse
// driver reports it, a square wave on the sound card for the PC speaker, the
// wall clock, and a raw key read on the console.
#include "screen/services.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Longest idle wait of querypress: about one frame.
constexpr auto idleframe = std::chrono::milliseconds(16);
// Peak of the square wave: a modest level, a square wave sounds loud.
constexpr int16_t toneamplitude = 3000;

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
// The framebuffer converted to RGB, one texel per pixel.
SDL_Texture* frame = nullptr;
// The frame enlarged by whole factors with nearest sampling, then scaled
// linearly onto the window. Every screen pixel thus keeps a sharp interior and
// the rows stay even when the vertical scale is fractional, as it mostly is
// with pixels 1.2 times taller than wide.
SDL_Texture* enlarged = nullptr;
int enlargedx = 0;
int enlargedy = 0;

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

bool quitrequested = false;

SDL_AudioDeviceID audiodevice = 0;
int audiorate = 0;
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

void dropenlarged() {
    if (enlarged)
        SDL_DestroyTexture(enlarged);
    enlarged = nullptr;
    enlargedx = 0;
    enlargedy = 0;
}

void droptextures() {
    dropenlarged();
    if (frame)
        SDL_DestroyTexture(frame);
    frame = nullptr;
}

// The enlarged frame for a destination of width x height output pixels: the
// smallest whole multiple at least as large, within the renderer's texture
// limits. Null when enlarging would not help or is not possible.
SDL_Texture* enlargedfor(int width, int height) {
    int factorx = (width + screenwidth - 1) / screenwidth;
    int factory = (height + screenheight - 1) / screenheight;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        if (info.max_texture_width > 0)
            factorx = std::min(factorx, info.max_texture_width / screenwidth);
        if (info.max_texture_height > 0)
            factory = std::min(factory, info.max_texture_height / screenheight);
    }
    factorx = std::max(factorx, 1);
    factory = std::max(factory, 1);
    if ((factorx == 1 && factory == 1) || !SDL_RenderTargetSupported(renderer))
        return nullptr;
    if (enlarged && factorx == enlargedx && factory == enlargedy)
        return enlarged;
    dropenlarged();
    enlarged = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 screenwidth * factorx, screenheight * factory);
    if (!enlarged)
        return nullptr;
    SDL_SetTextureScaleMode(enlarged, SDL_ScaleModeLinear);
    enlargedx = factorx;
    enlargedy = factory;
    return enlarged;
}

void applycursor() {
    int wanted = cursor.visible() ? SDL_ENABLE : SDL_DISABLE;
    if (wanted != cursorshown) {
        SDL_ShowCursor(wanted);
        cursorshown = wanted;
    }
}

// Converts the framebuffer through the palette and shows it letterboxed.
void present() {
    stale = false;
    applycursor();
    if (!frame) {
        frame = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  screenwidth, screenheight);
        if (frame)
            SDL_SetTextureScaleMode(frame, SDL_ScaleModeNearest);
    }
    const uint8_t* pixels = screenpixels();
    const uint8_t* palette = screenpalette();
    void* texels = nullptr;
    int pitch = 0;
    if (frame && pixels && palette && SDL_LockTexture(frame, nullptr, &texels, &pitch) == 0) {
        uint32_t rgb[256];
        for (int colour = 0; colour < 256; ++colour) {
            uint32_t value = 0xff000000u;
            for (int component = 0; component < 3; ++component) {
                uint32_t level = std::min<uint32_t>(palette[colour * 3 + component], 63);
                value |= (level * 255 + 31) / 63 << (16 - 8 * component);
            }
            rgb[colour] = value;
        }
        for (int y = 0; y < screenheight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + y * pitch);
            const uint8_t* source = pixels + y * screenwidth;
            for (int x = 0; x < screenwidth; ++x)
                row[x] = rgb[source[x]];
        }
        SDL_UnlockTexture(frame);
    }

    // Drawing happens in output pixels, which are finer than window
    // coordinates on a high-density display.
    int outputwidth = 0;
    int outputheight = 0;
    SDL_GetRendererOutputSize(renderer, &outputwidth, &outputheight);
    Placement screen = place(outputwidth, outputheight);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (frame && screen.width > 0 && screen.height > 0) {
        SDL_Texture* source = frame;
        if (SDL_Texture* target = enlargedfor(screen.width, screen.height)) {
            if (SDL_SetRenderTarget(renderer, target) == 0 &&
                SDL_RenderCopy(renderer, frame, nullptr, nullptr) == 0)
                source = target;
            SDL_SetRenderTarget(renderer, nullptr);
        }
        SDL_Rect destination{screen.left, screen.top, screen.width, screen.height};
        SDL_RenderCopy(renderer, source, nullptr, &destination);
    }
    SDL_RenderPresent(renderer);
}

// Applies one event. Presses latch only while the program is idle in
// querypress; during a delay the button just follows the events.
void handle(const SDL_Event& event, bool idle) {
    switch (event.type) {
    case SDL_QUIT:
        quitrequested = true;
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
    case SDL_RENDER_TARGETS_RESET:
        stale = true;
        break;
    case SDL_RENDER_DEVICE_RESET:
        droptextures();
        stale = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT &&
            tomouse(event.button.x, event.button.y, pressx, pressy)) {
            buttondown = true;
            if (idle)
                latched = true;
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

// Handles events until the deadline, or earlier once done() is true. The
// window is re-presented as soon as it is exposed or resized.
template <typename Condition>
void waitevents(Clock::time_point deadline, bool idle, Condition done) {
    for (;;) {
        if (stale)
            present();
        if (done())
            return;
        auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return;
        // Rounded up, so the wait never ends early and spins on the remainder.
        auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(milliseconds))) {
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
bool drawsnowhere(const char* driver) {
    if (!driver || SDL_GetHint(SDL_HINT_VIDEODRIVER))
        return false;
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0;
}

void openaudio() {
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = filltone;
    SDL_AudioSpec obtained{};
    audiodevice =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audiodevice == 0 || obtained.freq <= 0) {
        if (audiodevice != 0)
            SDL_CloseAudioDevice(audiodevice);
        audiodevice = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    audiorate = obtained.freq;
    // Paused until a tone starts, so a silent editor costs nothing.
}

} // namespace

bool backendopen() {
    if (window)
        return true;
    // An idle editor should let the screen saver run, and under a compositor
    // the window should not switch compositing off as a game would.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "PADO");
    bool opened = false;
    {
        QuietStandardError quiet;
        opened = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    if (!opened || drawsnowhere(SDL_GetCurrentVideoDriver())) {
        SDL_Quit();
        return false;
    }

    // The largest whole multiple of 320 x 240 that fits comfortably on the desktop.
    int scale = 3;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        scale = std::min(usable.w * 85 / 100 / 320, usable.h * 85 / 100 / 240);
        scale = std::max(scale, 1);
    }
    window = SDL_CreateWindow("PADO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                              240 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        SDL_Quit();
        return false;
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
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
    quitrequested = false;
    openaudio();
    return true;
}

void backendclose() {
    if (!window)
        return;
    if (audiodevice != 0) {
        nosound();
        SDL_CloseAudioDevice(audiodevice);
        audiodevice = 0;
    }
    droptextures();
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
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
    if (!buttondown && !latched) {
        waitevents(Clock::now() + idleframe, true, [] { return latched || quitrequested; });
        if (quitrequested)
            askedtoquit();
    }
    PressInfo info{buttondown || latched, pressx, pressy};
    latched = false;
    return info;
}

void sound(int frequency_hz) {
    if (audiodevice == 0)
        return;
    if (frequency_hz <= 0) {
        nosound();
        return;
    }
    uint64_t frequency = std::min(frequency_hz, audiorate / 2);
    tonestep.store(static_cast<uint32_t>((frequency << 32) / static_cast<uint64_t>(audiorate)),
                   std::memory_order_relaxed);
    SDL_PauseAudioDevice(audiodevice, 0);
}

void nosound() {
    tonestep.store(0, std::memory_order_relaxed);
    if (audiodevice != 0)
        SDL_PauseAudioDevice(audiodevice, 1);
}

void delay(int delay_ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(delay_ms, 0));
    if (!window) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    drainevents(false);
    // A close request waits for the next query, so no operation is cut short.
    waitevents(deadline, false, [] { return false; });
}

int gettime() {
    auto sinceepoch = std::chrono::system_clock::now().time_since_epoch();
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceepoch).count();
    return static_cast<int>(milliseconds % 1000 / 10);
}

