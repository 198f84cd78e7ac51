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

// In the order of testing. Mouse units, bounds included.
constexpr RegionAction regions[] = {
    {{624, 192, 639, 199}, [] { exitwithcode(exitok); }},
    {{624, 0, 639, 7}, [] { titleforsave(savegamedata()); }},
    {{254, 100, 354, 116}, copylivery},
    {{254, 118, 354, 134}, pastelivery},
    {{254, 148, 354, 164}, undolivery},
    {{254, 1, 302, 98}, [] { adjustperformance(-1); }},
    {{306, 1, 354, 98}, [] { adjustperformance(+1); }},
    {{360, 149, 496, 164}, stepback},
    {{500, 149, 636, 164}, stepforward},
    {{360, 4, 613, 99}, [] { pickcolour(pressx, pressy); }},
    {{520, 180, 550, 196}, [] { adjustfield(-1); }},
    {{560, 180, 590, 196}, [] { adjustfield(+1); }},
    {{440, 180, 470, 187}, [] { seteditmode(editqseat1); }},
    {{440, 189, 470, 196}, [] { seteditmode(editqseat2); }},
    {{480, 180, 510, 187}, [] { seteditmode(editrseat1); }},
    {{480, 189, 510, 196}, [] { seteditmode(editrseat2); }},
    {{4, 181, 34, 188}, [] { seteditmode(editnumberseat1); }},
    {{4, 190, 34, 197}, [] { seteditmode(editnumberseat2); }},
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
    // The team rows are tested in screen columns, not mouse units.
    for (int16_t row = 0; row < teamcount; ++row) {
        int16_t top = static_cast<int16_t>(9 * row + 1);
        if (inregion(static_cast<int16_t>(pressx / 2), pressy, 1, top, 123,
                     static_cast<int16_t>(top + 7)))
            selectteam(row);
    }
}

} // namespace

int16_t pollmouse() {
    PressInfo info = querypress();
    pressx = info.x;
    pressy = info.y;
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
        delay(delay_ms);
    }
}
