// The fixed screen layout and its widgets. Nothing is ever erased as a whole:
// each operation paints over the pixels of its own widget.
#include "screen/layout.h"

#include "core/teamtable.h"
#include "edit/livery.h"
#include "screen/carview.h"
#include "screen/services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int panelcolour = 5;
constexpr int backgroundcolour = 7;
constexpr int textcolour = 8;
constexpr int rowcolour = 10;
constexpr int facecolour = 12;
constexpr int shadowcolour = 33;

constexpr int rowheight = 9;
// The name box of a team row holds 12 characters. The 13th byte of the field
// would fall on the row's shadow, which is drawn only once, so it is not shown.
constexpr size_t teamnameshown = 12;
constexpr size_t drivernameshown = sizeof(TeamRecord{}.drivername[0]);

struct Box {
    int left;
    int top;
    int right;
    int bottom;
};

void fill(const Box& box, int colour) {
    setfillstyle(1, colour);
    bar(box.left, box.top, box.right, box.bottom);
}

void shadow(const Box& box) {
    fill({box.left + 1, box.top + 1, box.right + 1, box.bottom + 1}, shadowcolour);
}

Box namebox(int team) {
    return {1, rowheight * team + 1, 96, rowheight * team + 8};
}
Box performancebox(int team) {
    return {100, rowheight * team + 1, 124, rowheight * team + 8};
}

// The four boxes of seat index 0 or 1 of the driver panel.
Box numberbox(int seat) {
    return {3, 181 + rowheight * seat, 18, 188 + rowheight * seat};
}
Box drivernamebox(int seat) {
    return {24, 181 + rowheight * seat, 215, 188 + rowheight * seat};
}
Box qbox(int seat) {
    return {220, 181 + rowheight * seat, 235, 188 + rowheight * seat};
}
Box rbox(int seat) {
    return {240, 181 + rowheight * seat, 255, 188 + rowheight * seat};
}

// A name field up to its first NUL, and never more than shown characters:
// a name may fill its whole field with no NUL after it.
void drawname(int x, int y, const char* field, size_t shown) {
    char text[drivernameshown + 1] = {};
    const char* end = std::find(field, field + shown, '\0');
    std::memcpy(text, field, static_cast<size_t>(end - field));
    outtextxy(x, y, text);
}

// A signed value right-aligned in width characters, as "%3d" or "%2d" print it.
void drawnumber(int x, int y, int width, int value) {
    char text[12];
    std::snprintf(text, sizeof text, "%*d", width, value);
    outtextxy(x, y, text);
}

void drawrow(int16_t team, int colour) {
    const TeamRecord& record = teamtable[team];
    Box name = namebox(team);
    Box performance = performancebox(team);
    fill(name, colour);
    fill(performance, colour);
    setcolor(textcolour);
    drawname(name.left, name.top, record.teamname, teamnameshown);
    drawnumber(performance.left + 1, performance.top, 3, record.performance);
}

int seatboxcolour(EditMode mode) {
    return editorstate.editmode == mode ? facecolour : panelcolour;
}

} // namespace

void drawbutton(int16_t x, int16_t y, int16_t width, int16_t height, const char* label) {
    setfillstyle(1, shadowcolour);
    bar(x + 1, y + 1, x + width, y + height);
    setfillstyle(1, facecolour);
    bar(x, y, x + width - 1, y + height - 1);
    setcolor(textcolour);
    int length = static_cast<int>(std::strlen(label));
    outtextxy(x + width / 2 - 4 * length, y + height / 2 - 4, label);
}

void drawteamrow(int16_t team) {
    drawrow(team, rowcolour);
}

void drawselectedteamrow(int16_t team) {
    drawrow(team, facecolour);
}

void drawteamlist() {
    for (int16_t team = 0; team < teamcount; ++team) {
        shadow(namebox(team));
        shadow(performancebox(team));
        drawteamrow(team);
    }
}

void drawdriverpanel(int16_t team) {
    const TeamRecord& record = teamtable[team];
    hidemouse();
    for (int seat = 0; seat < 2; ++seat) {
        shadow(numberbox(seat));
        shadow(drivernamebox(seat));
        shadow(qbox(seat));
        shadow(rbox(seat));
        fill(drivernamebox(seat), panelcolour);
        fill(numberbox(seat), seatboxcolour(seat == 0 ? editnumberseat1 : editnumberseat2));
        fill(qbox(seat), seatboxcolour(seat == 0 ? editqseat1 : editqseat2));
        fill(rbox(seat), seatboxcolour(seat == 0 ? editrseat1 : editrseat2));
    }
    drawbutton(260, 181, 17, 17, "-");
    drawbutton(280, 181, 17, 17, "+");
    setcolor(textcolour);
    for (int seat = 0; seat < 2; ++seat)
        drawnumber(numberbox(seat).left, numberbox(seat).top, 2, record.drivernumber[seat]);
    for (int seat = 0; seat < 2; ++seat)
        drawname(drivernamebox(seat).left, drivernamebox(seat).top, record.drivername[seat],
                 drivernameshown);
    for (int seat = 0; seat < 2; ++seat) {
        drawnumber(qbox(seat).left, qbox(seat).top, 2, record.qrating[seat]);
        drawnumber(rbox(seat).left, rbox(seat).top, 2, record.rrating[seat]);
    }
    showmouse();
}

void drawscreen() {
    setfillstyle(1, backgroundcolour);
    bar(0, 0, screenwidth - 1, screenheight - 1);
    drawbutton(153, 1, 24, 97, "+");
    drawbutton(127, 1, 24, 97, "-");
    drawbutton(180, 148, 68, 16, "<");
    drawbutton(250, 148, 67, 16, ">");
    drawbutton(127, 100, 50, 16, "Copy");
    drawbutton(127, 118, 50, 16, "Paste");
    drawbutton(127, 148, 50, 16, "Undo");
    setcolor(textcolour);
    outtextxy(311, 191, "X");
    outtextxy(311, 0, "W");
    outtextxy(224, 170, "Q");
    outtextxy(244, 170, "R");
    drawpalettegrid();
    // Moves the selection from polygon 0 to the first polygon that has a
    // slot of its own, and frames team 0's colour of that slot.
    stepslot(+1);
    placecar();
    drawteamlist();
    drawselectedteamrow(0);
    drawcar(0);
    drawdriverpanel(0);
    drawclipboard();
}
