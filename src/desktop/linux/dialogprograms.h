// zenity and kdialog, the dialog programs of GNOME and KDE, run without a
// shell. While one is open the editor's window is kept alive through
// whiledialogopen.
#pragma once

#include "desktop/desktop.h"

#include <string>

// The name file chosen in zenity's or kdialog's file dialog, opening in
// startfolder when it is not empty. Cancelled is the user's Cancel;
// unavailable when the program is missing or failed otherwise.
DialogResult zenitydialog(std::string& path, const std::string& startfolder);
DialogResult kdialogdialog(std::string& path, const std::string& startfolder);

// The box shown by zenity or by kdialog over the X11 window parent (0 for
// none): the index of the button chosen, or -1 when the program could not
// show it.
int zenitybox(const BoxRequest& box, unsigned long parent);
int kdialogbox(const BoxRequest& box, unsigned long parent);
