// The web backend's input and time: the left button as the DOS mouse driver
// reports it (the page turns pointer events on the canvas into mouse units
// exactly as the desktop window does), the waits as sleeps in the browser's
// event loop, and the clocks.
#include "screen/keyqueue.h"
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
// idle, the end of the session asked for by a button of the page's bar (as
// the desktop window's close button asks it) and the last press in mouse
// units.
struct PageInput {
    bool down;
    bool latched;
    bool quitrequested;
    int16_t x;
    int16_t y;
};

// The bits of a key from the page: its character, Ctrl, Shift, a release.
constexpr int keycharacter = 0xff;
constexpr int keyctrl = 0x100;
constexpr int keyshift = 0x200;
constexpr int keyrelease = 0x400;

// clang-format off
EM_JS(int, pageinput, (), {
    const input = Module.page.input;
    return (input.down ? 1 : 0) | (input.latched ? 2 : 0) | (input.x << 2) | (input.y << 12) |
           (input.quitrequested ? 1 << 21 : 0);
});
EM_JS(void, pageforget, (int latch, int quit), {
    const input = Module.page.input;
    if (latch)
        input.latched = false;
    if (quit)
        input.quitrequested = false;
});
EM_JS(void, pagereset, (), {
    Object.assign(Module.page.input, {down: false, latched: false, x: 0, y: 0, keys: []});
});
// The next key the page queued, 0 when there is none.
EM_JS(int, pagenextkey, (), {
    const key = Module.page.input.keys.shift();
    if (!key)
        return 0;
    return key.key.charCodeAt(0) | (key.ctrl ? 0x100 : 0) | (key.shift ? 0x200 : 0) |
           (key.up ? 0x400 : 0);
});
EM_JS(void, pagestays, (), {
    Module.page.stays();
});
EM_JS(void, pagecursor, (int visible), {
    Module.page.cursor(visible != 0);
});
// Sleeps until a press is latched or a key queued, or timeout_ms passed
// (no limit when negative). Presses latch only during this wait.
EM_ASYNC_JS(void, pagewait, (int timeout_ms), {
    await Module.page.wait(timeout_ms);
});
// clang-format on

PageInput readinput() {
    int packed = pageinput();
    PageInput input{(packed & 1) != 0, (packed & 2) != 0, (packed & (1 << 21)) != 0,
                    static_cast<int16_t>((packed >> 2) & 0x3ff),
                    static_cast<int16_t>((packed >> 12) & 0xff)};
    // A press latched while keys read before it wait runs after them.
    if (input.latched && queueclick(input.x, input.y)) {
        pageforget(1, 0);
        input.latched = false;
    }
    if (clickqueued())
        input.down = false;
    return input;
}

// The end of the session runs between operations, as the window's close
// button runs it on the desktop.
void runquit() {
    if (!readinput().quitrequested)
        return;
    pageforget(0, 1);
    if (QuitHandler handler = quithandler())
        handler();
    // Asked to stay: the page forgets what it was to do instead.
    pagestays();
}

// The page's one character for each of the editor's keys (index.html).
Key editorkey(int character) {
    switch (character) {
    case 'U':
        return Key::up;
    case 'D':
        return Key::down;
    case 'L':
        return Key::left;
    case 'R':
        return Key::right;
    case 'T':
        return Key::tab;
    case 'P':
        return Key::pageup;
    case 'N':
        return Key::pagedown;
    case '+':
        return Key::plus;
    case '-':
        return Key::minus;
    case 'c':
        return Key::c;
    case 'v':
        return Key::v;
    case 'z':
        return Key::z;
    case 's':
        return Key::s;
    case 'q':
        return Key::q;
    case 'o':
        return Key::o;
    case '1':
        return Key::f1;
    default:
        return Key::none;
    }
}

// Takes the keys the page queued, in order; "*" is the page losing the
// keyboard.
void readkeys() {
    for (int key = pagenextkey(); key != 0; key = pagenextkey()) {
        int character = key & keycharacter;
        if (character == '*')
            keysreleased();
        else if (key & keyrelease)
            keyup(editorkey(character));
        else
            keydown({editorkey(character), (key & keyctrl) != 0, (key & keyshift) != 0});
    }
}

// Everything the last operation left for the page: the screen and the
// cursor; then the keys typed meanwhile.
void settle() {
    runquit();
    webpresent();
    pagecursor(cursor.visible() ? 1 : 0);
    readkeys();
}

} // namespace

void initmouse() {
    // The reset forgets earlier presses; the pointer belongs to the user and
    // is not moved.
    pagereset();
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
    settle();
    PageInput input = readinput();
    if (!input.down && !input.latched && !input.quitrequested && !keysready()) {
        // The event loop sees the button up once after a release; after that
        // the editor sleeps until the page has a press or a key for it.
        pagewait(reporteddown ? idleframe_ms : -1);
        settle();
        input = readinput();
    }
    PressInfo info{input.down || input.latched, input.x, input.y};
    pageforget(1, 0);
    if (!info.down)
        keyanswer(reporteddown, info);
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

void keydelay(int delay_ms) {
    webpresent();
    pagecursor(cursor.visible() ? 1 : 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms);
    // The page wakes the wait for a press or a key going down; a key going up
    // is seen at the next frame.
    for (;;) {
        readkeys();
        PageInput input = readinput();
        if (keywaitover() || input.latched || input.quitrequested)
            return;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pagewait(static_cast<int>(std::min<long long>(left.count(), idleframe_ms)));
    }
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
