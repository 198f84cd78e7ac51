// The event loop and its hit regions.
#include "core/eventloop.h"

#include "core/startup.h"
#include "core/teamtable.h"
#include "core/windowtitle.h"
#include "edit/livery.h"
#include "edit/values.h"
#include "files/save.h"
#include "screen/carview.h"
#include "screen/services.h"

int16_t pressx = 0;
int16_t pressy = 0;

namespace {

// The last press pollmouse reported was a key's.
bool keypass = false;

struct RegionAction {
    HitRegion region;
    void (*action)();
};

void stepback() {
    stepslot(-1);
    drawcar(editorstate.selectedteam);
}

void stepforward() {
    stepslot(+1);
    drawcar(editorstate.selectedteam);
}

// In the order of testing.
constexpr RegionAction regions[] = {
    {exitbutton, leavebyexit},
    {savebutton, [] { titleforsave(savegamedata()); }},
    {copybutton, copylivery},
    {pastebutton, pastelivery},
    {undobutton, undolivery},
    {performancedown, [] { adjustperformance(-1); }},
    {performanceup, [] { adjustperformance(+1); }},
    {slotback, stepback},
    {slotforward, stepforward},
    {colourgrid, [] { pickcolour(pressx, pressy); }},
    {fielddown, [] { adjustfield(-1); }},
    {fieldup, [] { adjustfield(+1); }},
    {qseat1box, [] { seteditmode(editqseat1); }},
    {qseat2box, [] { seteditmode(editqseat2); }},
    {rseat1box, [] { seteditmode(editrseat1); }},
    {rseat2box, [] { seteditmode(editrseat2); }},
    {numberseat1box, [] { seteditmode(editnumberseat1); }},
    {numberseat2box, [] { seteditmode(editnumberseat2); }},
};

constexpr int16_t firstdelay_ms = 320;
constexpr int16_t shortestdelay_ms = 8;
constexpr int16_t passesperhalving = 3;

// Runs the action of every region that contains the press.
void dispatch() {
    for (const RegionAction& entry : regions) {
        const HitRegion& r = entry.region;
        if (inregion(pressx, pressy, r.left, r.top, r.right, r.bottom))
            entry.action();
    }
    for (int16_t row = 0; row < teamcount; ++row) {
        HitRegion r = teamrow(row);
        if (inregion(pressx, pressy, r.left, r.top, r.right, r.bottom))
            selectteam(row);
    }
}

} // namespace

int16_t pollmouse() {
    PressInfo info = querypress();
    pressx = info.x;
    pressy = info.y;
    keypass = info.down && info.bykey;
    return info.down ? 1 : 0;
}

int16_t inregion(int16_t x, int16_t y, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    return left <= x && x <= right && top <= y && y <= bottom ? 1 : 0;
}

void eventloop() {
    int16_t delay_ms = firstdelay_ms;
    int16_t passes = 0;
    for (;;) {
        if (!pollmouse()) {
            // Released: the next press starts slow again, but the pass
            // counter carries on.
            delay_ms = firstdelay_ms;
            continue;
        }
        dispatch();
        updatetitle();
        // Every pressed pass counts, inside a region or not; every fourth
        // halves the wait until it is down to 5 ms.
        if (++passes > passesperhalving) {
            passes = 0;
            if (delay_ms > shortestdelay_ms)
                delay_ms = static_cast<int16_t>(delay_ms / 2);
        }
        // A key's wait ends when the key goes up: a tapped key is done at
        // once and the key or click after it runs without waiting, while a
        // held key repeats on the button's schedule.
        if (keypass)
            keydelay(delay_ms);
        else
            delay(delay_ms);
    }
}
