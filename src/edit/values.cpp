// Team and driver value editing.
#include "edit/values.h"

#include "screen/carview.h"
#include "screen/layout.h"
#include "screen/services.h"

#include <algorithm>

namespace {

TeamRecord& selected() {
    return teamtable[editorstate.selectedteam];
}

// Adds step to a signed byte and holds the sum within low..high; a stored
// byte of 128..255 counts as negative.
int8_t stepclamped(int8_t value, int16_t step, int low, int high) {
    // The sum is an int, so it cannot wrap before the clamp: a rating of 34 stepped by 1 gives 35
    // and is held at 34.
    return static_cast<int8_t>(std::clamp(value + step, low, high));
}

} // namespace

void selectteam(int16_t team) {
    hidemouse();
    drawteamrow(editorstate.selectedteam);
    drawselectedteamrow(team);
    drawdriverpanel(team);
    // selected() is still the old team here, so the frame is erased with that team's colour; after
    // the assignment below it would be the new team's.
    eraseslotframe(selected().livery[SlotMap[editorstate.framedpolygon]]);
    editorstate.selectedteam = team;
    drawcar(team);
    showmouse();
}

void adjustperformance(int16_t step) {
    int16_t& performance = selected().performance;
    // Nothing is clamped here: a stored 1200 steps down to 1199 but not up, and a step that is
    // refused returns without a redraw.
    if (step < 0 && performance > lowestperformance)
        --performance;
    else if (step > 0 && performance < highestperformance)
        ++performance;
    else
        return;
    drawselectedteamrow(editorstate.selectedteam);
}

void seteditmode(EditMode mode) {
    editorstate.editmode = mode;
    drawdriverpanel(editorstate.selectedteam);
}

void adjustfield(int16_t step) {
    hidemouse();
    if (editorstate.editmode == editnumberseat1)
        adjustdrivernumber(step, 0);
    else if (editorstate.editmode == editnumberseat2)
        adjustdrivernumber(step, 1);
    else
        adjustrating(step);
    showmouse();
}

void adjustrating(int16_t step) {
    TeamRecord& team = selected();
    // Stays null in the driver number modes; the record is then left alone, though the panel is
    // still redrawn.
    int8_t* field = nullptr;
    switch (editorstate.editmode) {
    case editqseat1:
        field = &team.qrating[0];
        break;
    case editqseat2:
        field = &team.qrating[1];
        break;
    case editrseat1:
        field = &team.rrating[0];
        break;
    case editrseat2:
        field = &team.rrating[1];
        break;
    default:
        break;
    }
    if (field)
        *field = stepclamped(*field, step, lowestrating, highestrating);
    drawdriverpanel(editorstate.selectedteam);
}

void adjustdrivernumber(int16_t step, int seat) {
    int8_t& number = selected().drivernumber[seat];
    // The seat keeps its Q and R ratings, so a save files them under the new number; with 0 they
    // are not written.
    number = stepclamped(number, step, 0, highestdrivernumber);
    drawdriverpanel(editorstate.selectedteam);
}
