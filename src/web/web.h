// What the two halves of the web backend share: the screen shown in the page
// and the game's files written back, both at the editor's quiet moments.
#pragma once

// Draws the framebuffer into the page's canvas when it changed.
void webpresent();
// Writes the files a save changed to the game's folder, or offers them as
// downloads; waits until that is done.
void webkeepfiles();
