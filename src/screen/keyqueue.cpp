// The keys pressed since the last query, the clicks that came after them,
// and the key held as a button.
#include "screen/keyqueue.h"

#include <algorithm>
#include <deque>

namespace {

// A key press, or a press of the button queued behind key presses (stroke
// none, released).
struct PendingKey {
    KeyStroke stroke;
    bool released;
    bool click = false;
    int16_t x = 0;
    int16_t y = 0;
};

// More presses than this between two queries are a stuck key or a flood;
// the ones after it are dropped.
constexpr size_t mostpending = 16;

std::deque<PendingKey> pending;
// The key whose press was reported last, while it stays down.
bool holding = false;
KeyStroke held{};

// Asks the key handler where the key presses; true with info set to that
// press when it is one.
bool place(KeyStroke stroke, PressInfo& info) {
    KeyHandler handler = keyhandler();
    int16_t x = info.x;
    int16_t y = info.y;
    if (!handler || !handler(stroke, x, y))
        return false;
    info = {true, x, y, true};
    return true;
}

} // namespace

void keydown(KeyStroke stroke) {
    if (stroke.key == Key::none || (holding && held.key == stroke.key))
        return;
    bool alreadydown = std::any_of(pending.begin(), pending.end(), [&](const PendingKey& key) {
        return key.stroke.key == stroke.key && !key.released;
    });
    if (!alreadydown && pending.size() < mostpending)
        pending.push_back({stroke, false});
}

void keyup(Key key) {
    if (holding && held.key == key)
        holding = false;
    for (PendingKey& waiting : pending)
        if (waiting.stroke.key == key)
            waiting.released = true;
}

void keysreleased() {
    holding = false;
    for (PendingKey& waiting : pending)
        waiting.released = true;
}

void keysreset() {
    holding = false;
    pending.clear();
}

bool keysready() {
    return holding || !pending.empty();
}

bool queueclick(int16_t x, int16_t y) {
    if (pending.empty() || pending.size() >= mostpending)
        return false;
    pending.push_back({{Key::none, false, false}, true, true, x, y});
    return true;
}

bool clickqueued() {
    return std::any_of(pending.begin(), pending.end(),
                       [](const PendingKey& waiting) { return waiting.click; });
}

bool keypending() {
    return !pending.empty();
}

bool keywaitover() {
    return !holding || !pending.empty();
}

bool keyanswer(bool lastdown, PressInfo& info) {
    if (holding && pending.empty()) {
        // Placed again at every pass: a key that chooses the next team
        // moves on while it is held, as the mouse repeats its press.
        if (place(held, info))
            return true;
        holding = false;
        return false;
    }
    // A new press ends the hold of the key before it, as a new click would.
    holding = false;
    if (pending.empty())
        return false;
    if (lastdown) {
        info.down = false;
        return true;
    }
    while (!pending.empty()) {
        PendingKey next = pending.front();
        pending.pop_front();
        if (next.click) {
            info = {true, next.x, next.y};
            return true;
        }
        if (place(next.stroke, info)) {
            holding = !next.released;
            held = next.stroke;
            return true;
        }
    }
    return false;
}
