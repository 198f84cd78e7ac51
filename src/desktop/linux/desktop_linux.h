// How a desktop start on Linux picks its file dialog, and the title every
// dialog it shows for the name file carries.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr const char* dialogtitle = "Choose the name file in your game's directory";

enum class FileDialog { portal, zenity, kdialog };

// The dialogs asked for the name file, in turn, until one answers: the
// portal's first where it runs (version its file chooser's, 0 for none).
// File choosers older than version 4 pass over the folder to open in; for a
// folder, the desktop's own dialog program comes first there, kdialog on KDE
// (desktop is XDG_CURRENT_DESKTOP, a list such as "KDE" or "ubuntu:GNOME",
// or null) and zenity elsewhere, and the portal follows where that program
// is not installed.
std::vector<FileDialog> dialogorder(std::uint32_t version, bool folder, const char* desktop);
