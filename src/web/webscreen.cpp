// The web backend's page side: the screen drawn into the page's canvas, the
// window title as the document's title, the speaker as a square wave, the
// message box and the questions in the page. The page (index.html) provides the Module.page
// functions called here; nothing outside src/web knows there is a browser.
#include "screen/services.h"
#include "web/web.h"

#include <emscripten.h>

#include <cstdint>

namespace {

// RGBA of the 320 x 200 screen, as the canvas takes it: one word a pixel,
// red in its lowest byte, as WebAssembly's memory is little-endian.
uint32_t rgba[screenwidth * screenheight];
bool dirty = false;
bool open = false;

// clang-format off
EM_JS(void, pagepresent, (const uint8_t* pixels, int size), {
    Module.page.present(HEAPU8.subarray(pixels, pixels + size));
});
EM_JS(void, pagetitle, (const char* text), {
    Module.page.title(UTF8ToString(text));
});
EM_JS(void, pageopen, (int opened), {
    Module.page.display(opened != 0);
});
EM_JS(void, pagesound, (int frequency_hz), {
    Module.page.sound(frequency_hz);
});
// Shows the message with an OK button; returns when it is pressed.
EM_ASYNC_JS(void, pagemessage, (const char* text), {
    await Module.page.message(UTF8ToString(text));
});
// Asks whether to save the changed table before the session ends: 0 save,
// 1 do not save, 2 cancel.
EM_ASYNC_JS(int, pageaskbeforeclosing, (), {
    return await Module.page.askbeforeclosing();
});
// Asks whether to save this table over what another program wrote: 1 to
// overwrite.
EM_ASYNC_JS(int, pageaskoverwrite, (), {
    return await Module.page.askoverwrite() ? 1 : 0;
});
EM_ASYNC_JS(void, pagenexttask, (), {
    await Module.page.nexttask();
});
// Offers the page's way to another game: its folder, or its files where the
// browser opens no folders. Returns at once; the session ends once one is
// chosen.
EM_JS(void, pageopengame, (), {
    Module.page.opengame();
});
// clang-format on

} // namespace

void webpresent() {
    if (!dirty || !open)
        return;
    dirty = false;
    // Six-bit components widened as the screen images of the tests are, once
    // for each of the 256 colours rather than for each of the 64,000 pixels.
    const uint8_t* palette = screenpalette();
    uint32_t colours[256];
    for (int colour = 0; colour < 256; ++colour) {
        uint32_t word = 0xff000000u;
        for (int c = 0; c < 3; ++c)
            word |= static_cast<uint32_t>((palette[3 * colour + c] * 255 + 31) / 63) << (8 * c);
        colours[colour] = word;
    }
    const uint8_t* pixels = screenpixels();
    for (int i = 0; i < screenwidth * screenheight; ++i)
        rgba[i] = colours[pixels[i]];
    pagepresent(reinterpret_cast<const uint8_t*>(rgba), static_cast<int>(sizeof rgba));
}

void webnexttask() {
    pagenexttask();
}

void webopengame() {
    pageopengame();
}

bool backendopen() {
    // The game is loaded, and what start-up rolled back goes to the folder
    // before anything is edited.
    webkeepfiles();
    // The game is loaded; the screen opens and is drawn in a task of its
    // own, so that the browser may paint and answer between the two (a
    // phone's slow processor would otherwise be held for the whole start).
    webnexttask();
    open = true;
    dirty = true;
    // The title is the start's own (the page shows "PADO" for each new
    // session): a roll-back told before the display opened stays told.
    pageopen(1);
    return true;
}

const char* backendfailure() {
    return "";
}

void backendclose() {
    webpresent();
    open = false;
    pageopen(0);
}

void backenddirty() {
    dirty = true;
}

void settitle(const char* text) {
    pagetitle(text);
}

void sound(int frequency_hz) {
    pagesound(frequency_hz);
}

void nosound() {
    pagesound(0);
}

bool desktopmessage(const char* text) {
    webpresent();
    pagemessage(text);
    return true;
}

void showbox(const char* text) {
    webpresent();
    pagemessage(text);
}

void showfailure(const char* text) {
    webpresent();
    pagemessage(text);
}

CloseChoice askbeforeclosing() {
    // Asked when a button of the page's bar ends the session. Leaving the
    // page itself cannot wait for a question of its own; the browser asks
    // then (see webunsaved).
    webpresent();
    switch (pageaskbeforeclosing()) {
    case 0:
        return CloseChoice::save;
    case 1:
        return CloseChoice::discard;
    default:
        return CloseChoice::cancel;
    }
}

OverwriteChoice askoverwrite() {
    webpresent();
    return pageaskoverwrite() ? OverwriteChoice::overwrite : OverwriteChoice::cancel;
}
