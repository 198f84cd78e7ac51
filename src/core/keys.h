// What each key of the editor does: most press a control of the screen, as a
// click there would; the rest save, close, open another game or list the keys.
#pragma once

#include "screen/services.h"

#include <cstdint>

// The key handler of the editor (see KeyHandler); start-up sets it.
bool answerkey(KeyStroke stroke, int16_t& x, int16_t& y);

// The text of the box that F1 shows: every key and mouse action.
extern const char* const keylist;
