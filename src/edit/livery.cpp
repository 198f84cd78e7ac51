// Livery editing on the selected team.
#include "edit/livery.h"

#include "core/teamtable.h"
#include "screen/carview.h"
#include "screen/services.h"

#include <algorithm>
#include <cstring>

namespace {

uint8_t* selectedlivery() {
    return teamtable[editorstate.selectedteam].livery;
}

// The colour of the slot that the selected polygon fills.
uint8_t& editedcolour() {
    return selectedlivery()[SlotMap[editorstate.selectedpolygon]];
}

void redrawcar() {
    hidemouse();
    drawcar(editorstate.selectedteam);
    showmouse();
}

} // namespace

void stepslot(int16_t step) {
    // Polygons of slot 0 are passed over. With a step of -1 or +1 the search
    // ends within one turn round the car, since most polygons have a slot of
    // their own.
    int polygon = editorstate.selectedpolygon;
    do {
        polygon += step;
        if (polygon > carpolygoncount - 1)
            polygon = 0;
        else if (polygon < 0)
            polygon = carpolygoncount - 1;
    } while (SlotMap[polygon] == 0);
    editorstate.selectedpolygon = static_cast<int16_t>(polygon);
    eraseslotframe(selectedlivery()[SlotMap[editorstate.framedpolygon]]);
    drawslotframe(editedcolour());
    editorstate.framedpolygon = editorstate.selectedpolygon;
}

void pickcolour(int16_t x, int16_t y) {
    hidemouse();
    eraseslotframe(editedcolour());
    // Within the grid region both lie in 0..15; the clamp keeps a press just
    // outside it on the nearest cell rather than on a colour of another row.
    int column = std::clamp((x / 2 - gridleft) / cellwidth, 0, 15);
    int row = std::clamp((y - gridtop) / cellheight, 0, 15);
    editedcolour() = static_cast<uint8_t>(16 * row + column);
    drawcar(editorstate.selectedteam);
    showmouse();
}

uint8_t editedslotcolour() {
    return editedcolour();
}

void copylivery() {
    std::memcpy(editorstate.clipboard, selectedlivery(), sizeof editorstate.clipboard);
    drawclipboard();
}

void pastelivery() {
    eraseslotframe(editedcolour());
    std::memcpy(editorstate.undobuffer, selectedlivery(), sizeof editorstate.undobuffer);
    std::memcpy(selectedlivery(), editorstate.clipboard, sizeof editorstate.clipboard);
    redrawcar();
    editorstate.undoavailable = 1;
}

void undolivery() {
    if (editorstate.undoavailable == 0)
        return;
    eraseslotframe(editedcolour());
    // The undo buffer keeps its colours: it belongs to no team.
    std::memcpy(selectedlivery(), editorstate.undobuffer, sizeof editorstate.undobuffer);
    redrawcar();
    editorstate.undoavailable = 0;
}
