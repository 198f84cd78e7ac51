// The scripted backend: time is virtual and moves only by waits and by jumps
// to the next scripted event, so a run is exactly repeatable.
#include "headless/headless.h"
#include "headless/pngimage.h"
#include "screen/keyqueue.h"
#include "screen/services.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class EventType { press, release, key, keypress };

struct ScriptEvent {
    long long time_ms;
    EventType type;
    int16_t x;
    int16_t y;
    KeyStroke stroke;
};

std::vector<ScriptEvent> events;
size_t nextevent = 0;
long long now_ms = 0;

bool buttondown = false;
// A press seen while idle, not yet reported by a query.
bool pressheld = false;
int16_t lastpressx = 0;
int16_t lastpressy = 0;
int pendingkeys = 0;
// Some scripted event happened that no poll has reported yet.
bool unreported = false;
// What the last poll answered: the loop sees every release once.
bool lastreport = false;
CursorCounter cursor;

std::FILE* tracefile = nullptr;
std::string screenpath;

void trace(const char* what, int value = -1) {
    if (!tracefile)
        return;
    if (value < 0)
        std::fprintf(tracefile, "%lld %s\n", now_ms, what);
    else
        std::fprintf(tracefile, "%lld %s %d\n", now_ms, what, value);
    std::fflush(tracefile);
}

void writescreen() {
    if (!screenpath.empty())
        writescreenpng(screenpath, screenpixels(), screenwidth, screenheight, screenpalette());
}

// Presses latch only while the program is idle between polls or in a key's
// wait (one behind key presses queues with them); during another wait the
// button just follows the script.
void applyuntil(long long time_ms, bool latch, size_t limit = SIZE_MAX) {
    for (; limit > 0 && nextevent < events.size() && events[nextevent].time_ms <= time_ms;
         --limit) {
        const ScriptEvent& event = events[nextevent++];
        unreported = true;
        switch (event.type) {
        case EventType::press:
            buttondown = true;
            lastpressx = event.x;
            lastpressy = event.y;
            if (latch && !queueclick(event.x, event.y))
                pressheld = true;
            break;
        case EventType::release:
            buttondown = false;
            break;
        case EventType::key:
            ++pendingkeys;
            break;
        case EventType::keypress:
            // Down and up at once, as a quick tap; the press is reported by
            // a later query even when it came during a wait.
            keydown(event.stroke);
            keyup(event.stroke.key);
            break;
        }
    }
}

[[noreturn]] void scriptended() {
    std::fprintf(stderr, "script ended\n");
    if (graphicsopen())
        writescreen();
    std::exit(99);
}

// A desktop start's message boxes, written to standard error for tests.
bool desktopboxes = false;

// The key names of "keypress", as the window system names them (SDL's
// names), compared without case and spaces. Keys the editor does not answer
// are pressed all the same and do nothing.
struct KeyName {
    const char* name;
    Key key;
};
// clang-format off
constexpr KeyName keynames[] = {
    {"up", Key::up},
    {"down", Key::down},
    {"left", Key::left},
    {"right", Key::right},
    {"tab", Key::tab},
    {"pageup", Key::pageup},
    {"pagedown", Key::pagedown},
    {"+", Key::plus},
    {"=", Key::plus},
    {"keypad+", Key::plus},
    {"-", Key::minus},
    {"keypad-", Key::minus},
    {"c", Key::c},
    {"v", Key::v},
    {"z", Key::z},
    {"s", Key::s},
    {"q", Key::q},
    {"o", Key::o},
    {"f1", Key::f1},
    {"return", Key::none},
    {"escape", Key::none},
    {"space", Key::none},
    {"backspace", Key::none},
    {"delete", Key::none},
    {"insert", Key::none},
    {"home", Key::none},
    {"end", Key::none},
    {"keypadenter", Key::none},
};
// clang-format on

std::string squeezed(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "Ctrl+Shift+Page Down" and the like; false for a name no key has.
bool parsekey(const std::string& text, KeyStroke& stroke) {
    std::string name = squeezed(text);
    stroke = {Key::none, false, false};
    for (;;) {
        if (name.size() > 5 && name.compare(0, 5, "ctrl+") == 0) {
            stroke.ctrl = true;
            name.erase(0, 5);
        } else if (name.size() > 6 && name.compare(0, 6, "shift+") == 0) {
            stroke.shift = true;
            name.erase(0, 6);
        } else {
            break;
        }
    }
    for (const KeyName& known : keynames)
        if (name == known.name) {
            stroke.key = known.key;
            return true;
        }
    // The other letters, digits and function keys.
    bool letter = name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]));
    bool function =
        name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
        std::all_of(name.begin() + 1, name.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
        std::stoi(name.substr(1)) >= 1 && std::stoi(name.substr(1)) <= 24;
    return letter || function;
}

} // namespace

bool headlessload(const std::string& scriptpath, std::string& error) {
    events.clear();
    keysreset();
    nextevent = 0;
    now_ms = 0;
    if (scriptpath.empty())
        return true;
    std::ifstream script(scriptpath);
    if (!script) {
        error = "cannot read script " + scriptpath;
        return false;
    }
    long long clock_ms = 0;
    std::string text;
    for (int number = 1; std::getline(script, text); ++number) {
        std::istringstream line(text);
        std::string word;
        if (!(line >> word) || word[0] == '#')
            continue;
        long long a = 0, b = 0;
        bool ok = true;
        if (word == "press") {
            ok = static_cast<bool>(line >> a >> b) && a >= -32768 && a <= 32767 && b >= -32768 &&
                 b <= 32767;
            events.push_back(
                {clock_ms, EventType::press, static_cast<int16_t>(a), static_cast<int16_t>(b), {}});
        } else if (word == "release") {
            events.push_back({clock_ms, EventType::release, 0, 0, {}});
        } else if (word == "key") {
            events.push_back({clock_ms, EventType::key, 0, 0, {}});
        } else if (word == "keypress") {
            // The name is the rest of the line: SDL's names have spaces.
            std::string name;
            std::getline(line, name);
            KeyStroke stroke{};
            ok = parsekey(name, stroke);
            events.push_back({clock_ms, EventType::keypress, 0, 0, stroke});
        } else if (word == "wait") {
            ok = static_cast<bool>(line >> a) && a >= 0;
            clock_ms += a;
        } else {
            ok = false;
        }
        std::string rest;
        if (!ok || (line >> rest && rest[0] != '#')) {
            error =
                scriptpath + ":" + std::to_string(number) + ": cannot understand \"" + text + "\"";
            return false;
        }
    }
    return true;
}

bool headlesstrace(const std::string& tracepath) {
    tracefile = std::fopen(tracepath.c_str(), "w");
    return tracefile != nullptr;
}

void headlessscreen(const std::string& path) {
    screenpath = path;
}

bool backendopen() {
    return true;
}

const char* backendfailure() {
    return "";
}

void settitle(const char* text) {
    trace((std::string("title ") + text).c_str());
}

void backendclose() {
    writescreen();
}

void backenddirty() {}

void initmouse() {
    keysreset();
    cursor.reset();
    cursor.show();
}

void hidemouse() {
    cursor.hide();
    trace("hide");
}

void showmouse() {
    cursor.show();
    trace("show");
}

PressInfo querypress() {
    // The script is over once the program has seen all of it: a press that
    // came during a wait is still reported by this poll. A key still down at
    // the end has run once, as a button still down has.
    if (nextevent >= events.size() && !unreported && !keypending())
        scriptended();
    applyuntil(now_ms, true);
    // Idle: nothing happens until the next scripted event. A release is
    // reported once before the jump, as a real loop polls up at once.
    bool idle = !buttondown && !pressheld && !keysready();
    if (idle && lastreport) {
        lastreport = false;
        unreported = false;
        return {false, lastpressx, lastpressy};
    }
    if (idle) {
        if (nextevent >= events.size())
            scriptended();
        now_ms = events[nextevent].time_ms;
        applyuntil(now_ms, true);
    }
    PressInfo info{(buttondown && !clickqueued()) || pressheld, lastpressx, lastpressy};
    if (!info.down && keyanswer(lastreport, info) && info.down) {
        lastpressx = info.x;
        lastpressy = info.y;
    }
    pressheld = false;
    unreported = false;
    lastreport = info.down;
    return info;
}

void sound(int frequency_hz) {
    trace("sound", frequency_hz);
}

void nosound() {
    trace("nosound");
}

void delay(int delay_ms) {
    trace("delay", delay_ms);
    if (delay_ms > 0)
        now_ms += delay_ms;
    applyuntil(now_ms, false);
}

void keydelay(int delay_ms) {
    trace("delay", delay_ms);
    long long end_ms = now_ms + std::max(delay_ms, 0);
    // Event by event, so that the wait ends at the time of the one that ends
    // it. Presses latch here, as in an idle poll.
    for (;;) {
        applyuntil(now_ms, true);
        if (keywaitover() || pressheld)
            return;
        if (nextevent >= events.size() || events[nextevent].time_ms > end_ms)
            break;
        now_ms = events[nextevent].time_ms;
    }
    now_ms = end_ms;
}

int gettime() {
    return static_cast<int>((now_ms / 10) % 100);
}

TimeOfDay timeofday() {
    // The virtual clock starts the run at midnight.
    long long seconds = now_ms / 1000;
    return {static_cast<int>(seconds / 3600 % 24), static_cast<int>(seconds / 60 % 60),
            static_cast<int>(seconds % 60)};
}

void getch() {
    // Events before the next scripted key happen while the program waits;
    // events after it, even at the same time, are left for later.
    bool keyahead = false;
    for (size_t k = nextevent; k < events.size(); ++k)
        keyahead = keyahead || events[k].type == EventType::key;
    while (keyahead && pendingkeys == 0) {
        now_ms = std::max(now_ms, events[nextevent].time_ms);
        applyuntil(events[nextevent].time_ms, false, 1);
    }
    // At the end of the script there is no key, and the wait ends at once as
    // at the end of input.
    if (pendingkeys > 0)
        --pendingkeys;
}

bool desktopmessage(const char* text) {
    if (!desktopboxes)
        return false;
    std::fprintf(stderr, "message box <<%s>>\n", text);
    return true;
}

void showbox(const char* text) {
    std::fprintf(stderr, "message box <<%s>>\n", text);
}

void showfailure(const char* text) {
    std::fprintf(stderr, "message box <<%s>>\n", text);
}

void headlessdesktopstart() {
    desktopboxes = true;
}

CloseChoice askbeforeclosing() {
    return CloseChoice::cancel;
}

// A script cannot answer a box: what another program saved is kept.
OverwriteChoice askoverwrite() {
    return OverwriteChoice::cancel;
}
