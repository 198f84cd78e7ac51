// What the editor hands a backend to run on the user's behalf: the window's
// close, Ctrl+S, Ctrl+O and the keys. Each is set by start-up (the open
// handler by a program's main) and run by the backend between operations.
#pragma once

#include <cstdint>

// Called when the user asks the window to close (its close button, Alt+F4,
// the session ending); set by start-up. The backend runs it at the event
// loop's next query, never inside an operation.
using QuitHandler = void (*)();
void setquithandler(QuitHandler handler);
QuitHandler quithandler();
// Called, as the quit handler is, when the user asks to save from the
// keyboard (Ctrl+S); set by start-up.
using SaveHandler = void (*)();
void setsavehandler(SaveHandler handler);
SaveHandler savehandler();
// Called, as the quit handler is, when the user asks to open another game
// from the keyboard (Ctrl+O); set before start-up by the desktop program's
// main (its dialog of games) and the web page's (the page's own way in), and
// never elsewhere, so the headless backend leaves it unset and Ctrl+O does
// nothing there.
using OpenHandler = void (*)();
void setopenhandler(OpenHandler handler);
OpenHandler openhandler();

// ---- Keys ----

// The keys the editor answers. A backend passes every other key as none, and
// never a key pressed with Alt or the system's own key.
enum class Key : uint8_t {
    none,
    up,
    down,
    left,
    right,
    tab,
    pageup,
    pagedown,
    plus,
    minus,
    c,
    v,
    z,
    s,
    q,
    o,
    f1,
};
struct KeyStroke {
    Key key;
    bool ctrl;
    bool shift;
};
// Runs what a key asks for, or places the press of the left button it
// stands for. A backend's query calls it, between operations, when it
// reports the key's press, and again at each query while that key stays
// down. True with (x, y) in mouse units when the key is a press there; false
// when it ran something else (a save, the key list) or has nothing to do.
// Set by start-up; until then keys do nothing.
using KeyHandler = bool (*)(KeyStroke stroke, int16_t& x, int16_t& y);
void setkeyhandler(KeyHandler handler);
KeyHandler keyhandler();
