// What each key of the editor does: most press a control of the screen, as a
// click there would; the rest save, close, open another game or list the keys.
#pragma once

#include "screen/services.h"

#include <cstdint>
#include <string>

// The key handler of the editor (see KeyHandler); start-up sets it.
bool answerkey(KeyStroke stroke, int16_t& x, int16_t& y);

// The text of the box that F1 shows: every key and mouse action.
extern const char* const keylist;
// The same for the web page, whose Ctrl+O opens a game its own way; every
// other line is the desktop's.
extern const std::string pagekeylist;
// Makes F1 show text instead of keylist; called by a program's main before
// start-up (the web page's, with pagekeylist), or with nullptr for keylist.
void setkeylist(const char* text);
