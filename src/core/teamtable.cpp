// Storage for the team table and the editor state.
#include "core/teamtable.h"

#include <cstring>

TeamTable teamtable;
EditorState editorstate;

void resetteamtable() {
    std::memset(teamtable, 0, sizeof teamtable);
    editorstate = EditorState{};
}
