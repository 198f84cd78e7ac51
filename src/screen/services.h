// The platform services: graphics, mouse, speaker, clock, console and the
// window's title. The editor reaches the machine only through these functions.
//
// Drawing is portable (graphics.cpp): it writes palette indices into one
// 320 x 200 framebuffer. A backend (the SDL window, or the scripted headless
// harness) shows that buffer, reads input, makes sound and keeps time; the
// second half of this header lists what every backend must provide.
#pragma once

#include <cstdint>

constexpr int screenwidth = 320;
constexpr int screenheight = 200;
// Mouse units: two across per screen pixel, one down.
constexpr int mousewidth = 640;
constexpr int mouseheight = 200;

// ---- Graphics (portable, graphics.cpp) ----

// Opens the 320 x 200, 256-colour display. Called once by start-up. The
// outcome is not reported: when no display could be opened, the first drawing
// call prints the graphics error and ends the process with status 255.
void opengraphics();
// Leaves graphics mode. Does nothing when the display was never opened.
void closegraph();
// Sets one palette entry; red, green and blue are 0..63.
void setrgbpalette(int colour, int red, int green, int blue);
// Pattern 1 (solid) is the only one used; colour fills bar and fillpoly.
void setfillstyle(int pattern, int colour);
// Fills left..right, top..bottom, corners included, in the fill colour.
void bar(int left, int top, int right, int bottom);
// Drawing colour of outlines and text.
void setcolor(int colour);
// One-pixel outline of left..right, top..bottom, corners included.
void rectangle(int left, int top, int right, int bottom);
// Only solid one-pixel lines exist; kept for the callers' sake.
void setlinestyle(int style, int pattern, int thickness);
// Fills the polygon of count points (x, y pairs), closed from the last point
// to the first, in the fill colour, then draws its boundary in the drawing colour.
void fillpoly(int count, const int16_t* points);
// Text in the 8 x 8 font, top-left at (x, y); only set glyph pixels are drawn.
void outtextxy(int x, int y, const char* text);

// The framebuffer, row by row, and the programmed palette (6-bit components).
const uint8_t* screenpixels();
const uint8_t* screenpalette();
// True while the display is open.
bool graphicsopen();

// ---- Mouse ----

// Reset, set the position to (639, 199), show the cursor, set the mickey
// ratio. Called once by start-up after the screen is drawn.
void initmouse();
// Hide and show nest: the cursor shows only when every hide has been matched.
void hidemouse();
void showmouse();

// The mouse driver's button-press query for the left button.
struct PressInfo {
    // Left button down now, or a press arrived since the last query while the
    // program was idle (a short click between two polls still counts).
    bool down;
    // Mouse units of the last press of the left button, not of the pointer now.
    int16_t x;
    int16_t y;
    // The press is a key's (the key handler placed it), not the button's; the
    // event loop then waits with keydelay.
    bool bykey = false;
};
// Called by the event loop once per pass. It answers "up" at once after a
// release, so the loop can reset its auto-repeat; while nothing is pressed
// after that it blocks until something happens, so an idle editor costs nothing.
PressInfo querypress();

// ---- Speaker, clock and console ----

// Starts a continuous tone of frequency_hz; nosound stops it.
void sound(int frequency_hz);
void nosound();
// Waits delay_ms milliseconds; the display stays presented and, in a window,
// responsive. Presses that begin and end within the wait are not reported.
void delay(int delay_ms);
// The event loop's wait after a pass pressed by a key: as delay, but over as
// soon as that key is up or another key is pressed (keywaitover in
// keyqueue.h), a press of the button comes, or the window asks to close. A
// press in this wait is reported by the next query, as one in the query's
// idle wait is; so a tapped key waits for nothing and the click after it is
// kept. A key held down waits all of delay_ms, as the button does.
void keydelay(int delay_ms);
// Hundredths of the current second, 0..99.
int gettime();
// Waits for one key without echo; returns at once at end of input.
void getch();

// The local time of day, read by the window title after each save. The
// scripted backend takes it from its virtual clock, so runs repeat.
struct TimeOfDay {
    int hours;
    int minutes;
    int seconds;
};
TimeOfDay timeofday();

// ---- Window ----

// Shows text (ASCII) as the window's title, on the desktop's title bar and
// never on the screen. The display opens titled "PADO"; the editor calls this
// only when the title is to change.
void settitle(const char* text);

// ---- What a backend provides besides the mouse, speaker, clock and console ----

// Opens the backend's display; false when there is none.
bool backendopen();
// Why the last backendopen failed, in the display system's own words; empty
// when it did not fail.
const char* backendfailure();
void backendclose();
// The framebuffer or palette changed; show it soon (at the latest at the next
// query or wait).
void backenddirty();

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

// ---- The desktop around the screen ----

// Shows text in a message box titled "pado" and waits until it is closed,
// when the program was started from the desktop and no console shows its
// output; returns false, showing nothing, when there is a console (or none
// can be shown). Called for start-up failures and the load's prompt.
bool desktopmessage(const char* text);

// Shows text in a message box titled "pado" and waits until it is closed,
// however the program was started. Called for the key list (F1).
void showbox(const char* text);

// Shows text in an error box titled "pado" and waits until it is closed,
// however the program was started. Called when the save that the close
// question's "Save" asked for fails, so the editor stays open.
void showfailure(const char* text);

// The answer to closing the window while the team table has unsaved changes.
enum class CloseChoice { save, discard, cancel };
// Asks, in a message box, whether to save the changed table before the
// window closes. Called by the quit handler; a backend that cannot ask
// answers cancel, so nothing is lost.
CloseChoice askbeforeclosing();

// The answer when a save finds gp.exe or pado.dta changed by another program
// since pado loaded or last saved them.
enum class OverwriteChoice { overwrite, cancel };
// Asks, in a message box, whether to save the table over those files. Called
// by the save; a backend that cannot ask answers cancel, so nothing another
// program wrote is lost.
OverwriteChoice askoverwrite();

// The cursor counter of the mouse driver: visible at 0, hidden below.
struct CursorCounter {
    int level = -1;
    void reset() { level = -1; }
    void hide() { --level; }
    void show() {
        if (level < 0)
            ++level;
    }
    bool visible() const { return level == 0; }
};
