// What the parts of the web backend share: the screen shown in the page and
// the game's files written back, both at the editor's quiet moments, and the
// browser's turn between the steps of a session's start.
#pragma once

// Draws the framebuffer into the page's canvas when it changed.
void webpresent();
// Writes the files a save changed to the game's folder, or offers them as
// downloads; waits until that is done.
void webkeepfiles();
// Ends the current task of the browser's: the editor goes on in a new one,
// first in the queue, once the browser has had its turn (a paint, a press).
void webnexttask();
// Ctrl+O's open handler: the page offers another game as its bar's Open game
// folder does (Open files where the browser opens no folders).
void webopengame();
