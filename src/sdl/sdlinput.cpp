// Input and time in the SDL backend: the left mouse button as the DOS mouse
// driver reports it, the window's keys and close request,
// the waits that keep the window responsive, and the wall clock.
#include "screen/keyqueue.h"
#include "screen/services.h"
#include "sdl/sdlwindow.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <thread>

namespace {

using Clock = BackendClock;

// Longest idle wait of querypress until it has reported the button up: about one frame.
constexpr auto idleframe = std::chrono::milliseconds(16);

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

// The window asked to close; run at the next query.
bool quitrequested = false;

// Alt+Enter and F11, the desktop's usual keys for full screen.
bool fullscreenkey(const SDL_KeyboardEvent& key) {
    if (key.repeat)
        return false;
    SDL_Keycode code = key.keysym.sym;
    if (code == SDLK_F11)
        return true;
    return (code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT);
}

// The editor's name for a key, by the symbol the keyboard's layout gives it
// (Ctrl+Z is the key labelled Z wherever it is).
Key editorkey(SDL_Keycode code) {
    switch (code) {
    case SDLK_UP:
        return Key::up;
    case SDLK_DOWN:
        return Key::down;
    case SDLK_LEFT:
        return Key::left;
    case SDLK_RIGHT:
        return Key::right;
    case SDLK_TAB:
        return Key::tab;
    case SDLK_PAGEUP:
        return Key::pageup;
    case SDLK_PAGEDOWN:
        return Key::pagedown;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
        return Key::plus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        return Key::minus;
    case SDLK_c:
        return Key::c;
    case SDLK_v:
        return Key::v;
    case SDLK_z:
        return Key::z;
    case SDLK_s:
        return Key::s;
    case SDLK_q:
        return Key::q;
    case SDLK_o:
        return Key::o;
    case SDLK_F1:
        return Key::f1;
    default:
        return Key::none;
    }
}

// A key pressed with Alt or the system's key belongs to the desktop.
void pressedkey(const SDL_KeyboardEvent& key) {
    Uint16 mod = key.keysym.mod;
    if (key.repeat || (mod & (KMOD_ALT | KMOD_GUI)))
        return;
    keydown({editorkey(key.keysym.sym), (mod & KMOD_CTRL) != 0, (mod & KMOD_SHIFT) != 0});
}

// Applies one event. Presses latch only while the program is idle in
// querypress or in a key's wait (one behind key presses queues with them);
// during a delay the button just follows the events.
void handle(const SDL_Event& event, bool idle) {
    switch (event.type) {
    case SDL_QUIT:
        quitrequested = true;
        break;
    case SDL_KEYDOWN:
        if (fullscreenkey(event.key))
            togglefullscreen();
        else
            pressedkey(event.key);
        break;
    case SDL_KEYUP:
        keyup(editorkey(event.key.keysym.sym));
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
            // down would keep repeating whatever it holds; so would a key.
            releaseinput();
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
                if (!queueclick(pressx, pressy))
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

// Runs what the window asked for, between operations.
void runrequests() {
    if (quitrequested)
        askedtoquit();
}

} // namespace

void resetinput() {
    cursorshown = -1;
    buttondown = false;
    latched = false;
    reporteddown = true;
    quitrequested = false;
    keysreset();
}

void releaseinput() {
    buttondown = false;
    keysreleased();
}

void applycursor() {
    int wanted = cursor.visible() ? SDL_ENABLE : SDL_DISABLE;
    if (wanted != cursorshown) {
        SDL_ShowCursor(wanted);
        cursorshown = wanted;
    }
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
    keysreset();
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
    runrequests();
    if (stale)
        present();
    applycursor();
    seticononce();
    openaudioonce();
    if (!buttondown && !latched && !keysready()) {
        // The event loop must see the button up once after a release (it
        // resets the auto-repeat then), so that answer waits one frame at
        // most. After it, only an event can change the answer, and the idle
        // editor sleeps until one comes instead of waking every frame.
        std::optional<Clock::time_point> deadline;
        if (reporteddown)
            deadline = Clock::now() + idleframe;
        audioidle(deadline);
        waitevents(deadline, true, [] { return latched || quitrequested || keysready(); });
        runrequests();
    }
    PressInfo info{(buttondown && !clickqueued()) || latched, pressx, pressy};
    // A key's press is the mouse driver's last press, as a click would be.
    if (!info.down && keyanswer(reporteddown, info) && info.down) {
        pressx = info.x;
        pressy = info.y;
    }
    latched = false;
    reporteddown = info.down;
    return info;
}

void delay(int delay_ms) {
    [[maybe_unused]] Clock::time_point began = Clock::now();
    auto deadline = began + std::chrono::milliseconds(std::max(delay_ms, 0));
    if (!window) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    drainevents(false);
    // A close request or a key waits for the next query, so no operation
    // is cut short.
    waitevents(deadline, false, [] { return false; });
    timedelay(delay_ms, began);
}

void keydelay(int delay_ms) {
    if (!window) {
        delay(delay_ms);
        return;
    }
    // Not timed as delay is: most of these waits end early on purpose.
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(delay_ms, 0));
    drainevents(true);
    waitevents(deadline, true, [] { return latched || quitrequested || keywaitover(); });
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
