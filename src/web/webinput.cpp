// The web backend's input and time: the left button as the DOS mouse driver
// reports it (the page turns pointer events on the canvas into mouse units
// exactly as the desktop window does), the waits as sleeps in the browser's
// event loop, and the clocks.
#include "screen/services.h"
#include "web/web.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

// Longest idle wait of querypress until it has reported the button up: about one frame.
constexpr int idleframe_ms = 16;

CursorCounter cursor;
// What the last query answered; true before the first.
bool reporteddown = true;

// The page's input state: the button, the press latched while the editor was
// idle, the last press in mouse units, a save asked for with Ctrl+S and the
// end of the session asked for by a button of the page's bar (as the
// desktop window's close button asks it).
struct PageInput {
    bool down;
    bool latched;
    bool saverequested;
    bool quitrequested;
    int16_t x;
    int16_t y;
};

// clang-format off
EM_JS(int, pageinput, (), {
    const input = Module.page.input;
    return (input.down ? 1 : 0) | (input.latched ? 2 : 0) | (input.saverequested ? 4 : 0) |
           (input.x << 3) | (input.y << 13) | (input.quitrequested ? 1 << 21 : 0);
});
EM_JS(void, pageforget, (int latch, int save, int quit), {
    const input = Module.page.input;
    if (latch)
        input.latched = false;
    if (save)
        input.saverequested = false;
    if (quit)
        input.quitrequested = false;
});
EM_JS(void, pagereset, (), {
    Object.assign(Module.page.input, {down: false, latched: false, x: 0, y: 0});
});
EM_JS(void, pagestays, (), {
    Module.page.stays();
});
EM_JS(void, pagecursor, (int visible), {
    Module.page.cursor(visible != 0);
});
// Sleeps until a press is latched or a save asked for, or timeout_ms passed
// (no limit when negative). Presses latch only during this wait.
EM_ASYNC_JS(void, pagewait, (int timeout_ms), {
    await Module.page.wait(timeout_ms);
});
// clang-format on

PageInput readinput() {
    int packed = pageinput();
    return {(packed & 1) != 0,
            (packed & 2) != 0,
            (packed & 4) != 0,
            (packed & (1 << 21)) != 0,
            static_cast<int16_t>((packed >> 3) & 0x3ff),
            static_cast<int16_t>((packed >> 13) & 0xff)};
}

// Ctrl+S runs between operations, as a press on "W" would; so does the end
// of the session, as the window's close button runs it on the desktop.
void runrequests() {
    PageInput input = readinput();
    if (input.saverequested) {
        pageforget(0, 1, 0);
        if (SaveHandler handler = savehandler())
            handler();
    }
    if (input.quitrequested) {
        pageforget(0, 0, 1);
        if (QuitHandler handler = quithandler())
            handler();
        // Asked to stay: the page forgets what it was to do instead.
        pagestays();
    }
}

// Everything the last operation left for the page: the screen and the
// cursor, then the files a save wrote go back to the game's folder (the
// screen does not wait for them).
void settle() {
    runrequests();
    webpresent();
    pagecursor(cursor.visible() ? 1 : 0);
    webkeepfiles();
}

} // namespace

void initmouse() {
    // The reset forgets earlier presses; the pointer belongs to the user and
    // is not moved.
    pagereset();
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
    settle();
    PageInput input = readinput();
    if (!input.down && !input.latched && !input.quitrequested) {
        // The event loop sees the button up once after a release; after that
        // the editor sleeps until the page has a press or a request for it.
        pagewait(reporteddown ? idleframe_ms : -1);
        settle();
        input = readinput();
    }
    PressInfo info{input.down || input.latched, input.x, input.y};
    pageforget(1, 0, 0);
    reporteddown = info.down;
    return info;
}

void delay(int delay_ms) {
    webpresent();
    pagecursor(cursor.visible() ? 1 : 0);
    // Presses that begin and end within the wait are not latched: the page
    // latches only during the idle wait of querypress.
    emscripten_sleep(static_cast<unsigned>(std::max(delay_ms, 0)));
}

int gettime() {
    auto sinceepoch = std::chrono::system_clock::now().time_since_epoch();
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceepoch).count();
    return static_cast<int>(milliseconds % 1000 / 10);
}

TimeOfDay timeofday() {
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local)
        return {0, 0, 0};
    return {local->tm_hour, local->tm_min, local->tm_sec};
}

void getch() {
    // The key wait of start-up is answered by the page's message box
    // (desktopmessage); a page has no console to read a key from.
}
