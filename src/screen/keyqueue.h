// Keys as presses of the left button: what a backend's query reports for the
// keys pressed since the one before, the same for every backend. A key press
// is never lost, even one that began and ended during a wait; a key held down
// repeats as a held button does, the key handler placing each pass anew, and
// the wait after a key's pass lasts only while the key stays down. A click
// that comes while key presses wait runs after them.
#pragma once

#include "screen/services.h"

// A key went down. A repeat of a key that is already down is no new press.
void keydown(KeyStroke stroke);
// The key went up.
void keyup(Key key);
// Every key is up now: the window lost the keyboard and the releases may
// never come. The presses not reported yet still count.
void keysreleased();
// Forgets every key; the mouse's reset (initmouse) calls it.
void keysreset();
// Called by a backend when a press of the button comes where it would latch
// it. While key presses wait to be reported the press is queued behind them
// (true), so that keys and clicks run in the order they came; else the
// backend latches it as it would without keys (false).
bool queueclick(int16_t x, int16_t y);
// A press of the button waits behind key presses: until keyanswer reports
// it, the button being down is not the query's answer.
bool clickqueued();
// A key press waits to be reported, or a key that is a press is held.
bool keysready();
// A key press (or a click behind one) waits to be reported; a key held is
// none.
bool keypending();
// Called by querypress when the mouse button is neither down (or its press
// waits behind keys) nor latched, between operations. lastdown is what the
// query before answered. True with info filled in when the keys decide the
// answer: the held key's press, or the next key's press (after one answer
// "up" when the last one was down, so that every key is a press of its own).
// Keys that are no press run their request here. False leaves the answer to
// the backend: the button is up. A key's press it fills in is marked bykey;
// a queued click's is not.
bool keyanswer(bool lastdown, PressInfo& info);
// Called by a backend's keydelay, which ends once this is true: the key of
// the pass it waits after is up, or another key was pressed. The next query
// reports either.
bool keywaitover();
