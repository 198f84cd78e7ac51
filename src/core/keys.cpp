// The editor's keys. A key that stands for a click gives the point of that
// click, inside the control the event loop tests, so the loop runs exactly
// the click's operation and repeats it while the key is held.
#include "core/keys.h"

#include "core/eventloop.h"
#include "core/teamtable.h"
#include "edit/livery.h"
#include "screen/carview.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// What F1 shows: the desktop's list unless the program chose another.
const char* shownkeylist = nullptr;

} // namespace

const char* const keylist =
    "Keys\n"
    "Up, Down: the previous or next team\n"
    "Plus, Minus: the team's performance (hold to repeat)\n"
    "Left, Right: the previous or next part of the car, as < and >\n"
    "Shift+arrow keys: the part's colour, one cell across the grid\n"
    "Tab, Shift+Tab: the next or previous box of the driver panel\n"
    "Page Up, Page Down: step that box, as its + and -\n"
    "Ctrl+C, Ctrl+V, Ctrl+Z: Copy, Paste, Undo\n"
    "Ctrl+S: save, as W does\n"
    "Ctrl+O: open another game\n"
    "Ctrl+Q: close, asking first when there are unsaved changes\n"
    "F11, Alt+Enter: full screen and back\n"
    "F1: this list\n"
    "\n"
    "Mouse\n"
    "Click a team to edit it; the tall - and + step its performance.\n"
    "< and > choose a part of the car; a click in the grid paints it.\n"
    "Copy, Paste and Undo move whole liveries between teams.\n"
    "Click a driver number, Q or R box, then step it with the small - and +.\n"
    "Hold a button down to repeat it faster and faster.\n"
    "W saves; X leaves without saving.";

namespace {

// The desktop's list with the page's own Ctrl+O line in place of its own.
std::string withpageopen() {
    std::string text = keylist;
    constexpr std::string_view desktopopen = "Ctrl+O: open another game\n";
    text.replace(text.find(desktopopen), desktopopen.size(),
                 "Ctrl+O: open another game, as Open game folder (or Open files) does\n");
    return text;
}

} // namespace

const std::string pagekeylist = withpageopen();

void setkeylist(const char* text) {
    shownkeylist = text;
}

namespace {

// The driver panel's boxes in reading order, seat 1 then seat 2, with the
// control a click chooses each by.
constexpr EditMode panelorder[] = {editnumberseat1, editqseat1, editrseat1,
                                   editnumberseat2, editqseat2, editrseat2};
constexpr HitRegion panelboxes[] = {numberseat1box, qseat1box, rseat1box,
                                    numberseat2box, qseat2box, rseat2box};
constexpr int panelboxcount = static_cast<int>(std::size(panelorder));

bool pressin(const HitRegion& region, int16_t& x, int16_t& y) {
    x = static_cast<int16_t>((region.left + region.right) / 2);
    y = static_cast<int16_t>((region.top + region.bottom) / 2);
    return true;
}

// The row of the team step rows away from the selected one; none past the
// ends of the list.
bool teambeside(int step, int16_t& x, int16_t& y) {
    int team = editorstate.selectedteam + step;
    if (team < 0 || team >= teamcount)
        return false;
    return pressin(teamrow(static_cast<int16_t>(team)), x, y);
}

// The middle of the grid cell beside the edited slot's colour; none past
// the grid's edges.
bool cellbeside(int across, int down, int16_t& x, int16_t& y) {
    int colour = editedslotcolour();
    int column = colour % 16 + across;
    int row = colour / 16 + down;
    if (column < 0 || column > 15 || row < 0 || row > 15)
        return false;
    x = static_cast<int16_t>(2 * (gridleft + column * cellwidth + cellwidth / 2));
    y = static_cast<int16_t>(gridtop + row * cellheight + cellheight / 2);
    return true;
}

// The panel box step boxes on from the chosen one, round the panel.
bool boxbeside(int step, int16_t& x, int16_t& y) {
    const EditMode* chosen =
        std::find(std::begin(panelorder), std::end(panelorder), editorstate.editmode);
    int index = static_cast<int>(chosen - std::begin(panelorder)) % panelboxcount;
    return pressin(panelboxes[(index + step + panelboxcount) % panelboxcount], x, y);
}

template <typename Handler> bool request(Handler handler) {
    if (handler)
        handler();
    return false;
}

bool ctrlkey(Key key, int16_t& x, int16_t& y) {
    switch (key) {
    case Key::c:
        return pressin(copybutton, x, y);
    case Key::v:
        return pressin(pastebutton, x, y);
    case Key::z:
        return pressin(undobutton, x, y);
    case Key::s:
        return request(savehandler());
    case Key::q:
        return request(quithandler());
    case Key::o:
        return request(openhandler());
    default:
        return false;
    }
}

} // namespace

bool answerkey(KeyStroke stroke, int16_t& x, int16_t& y) {
    if (stroke.ctrl)
        return !stroke.shift && ctrlkey(stroke.key, x, y);
    // Plus is Shift and "=" on many keyboards, so Shift is no other key there.
    switch (stroke.key) {
    case Key::up:
        return stroke.shift ? cellbeside(0, -1, x, y) : teambeside(-1, x, y);
    case Key::down:
        return stroke.shift ? cellbeside(0, +1, x, y) : teambeside(+1, x, y);
    case Key::left:
        return stroke.shift ? cellbeside(-1, 0, x, y) : pressin(slotback, x, y);
    case Key::right:
        return stroke.shift ? cellbeside(+1, 0, x, y) : pressin(slotforward, x, y);
    case Key::tab:
        return boxbeside(stroke.shift ? -1 : +1, x, y);
    case Key::pageup:
        return pressin(fieldup, x, y);
    case Key::pagedown:
        return pressin(fielddown, x, y);
    case Key::plus:
        return pressin(performanceup, x, y);
    case Key::minus:
        return pressin(performancedown, x, y);
    case Key::f1:
        showbox(shownkeylist ? shownkeylist : keylist);
        return false;
    default:
        return false;
    }
}
