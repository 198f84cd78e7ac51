// What the parts of the web backend share: the screen shown in the page, the
// game's files kept in step with where they came from, and the browser's turn
// between the steps of a session's start.
#pragma once

// Draws the framebuffer into the page's canvas when it changed.
void webpresent();
// Called by main before start-up, with the files the page put into the
// working directory: takes them as what the game's folder (or the downloads)
// holds, and makes every save copy its files there.
void webfilesloaded();
// Called once the game is loaded: what start-up changed in the files (an
// interrupted save rolled back) reaches the game's folder; waits until that
// is done.
void webkeepfiles();
// Ends the current task of the browser's: the editor goes on in a new one,
// first in the queue, once the browser has had its turn (a paint, a press).
void webnexttask();
// Ctrl+O's open handler: the page offers another game as its bar's Open game
// folder does (Open files where the browser opens no folders).
void webopengame();
