// The platform services: graphics, mouse, speaker, clock, console and the
// window's title. The editor reaches the machine only through these functions.
//
// Drawing is portable (graphics.h): it writes palette indices into one
// 320 x 200 framebuffer. A backend (the SDL window, or the scripted headless
// harness) shows that buffer, reads input, makes sound and keeps time; this
// header lists what every backend must provide, and handlers.h what the
// editor hands a backend to run on the user's behalf.
#pragma once

#include "screen/graphics.h"
#include "screen/handlers.h"

#include <cstdint>

// ---- Mouse ----

// Mouse units: two across per screen pixel, one down.
constexpr int mousewidth = 640;
constexpr int mouseheight = 200;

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
