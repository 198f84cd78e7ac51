// The name file a desktop start is given, chosen in the file dialog or
// dropped on the program: what it must not be.
#pragma once

#include <string>

// True when path (UTF-8) is one of the game's own files rather than a name
// file: gp.exe, gp.bak, pado.dta or pado.jnl by its name in any case of
// letters, or the same file as one of those in its directory under another
// name (a link, or the same file reached another way).
bool gameownfile(const std::string& path);

// The box's text for such a file, naming it by its name.
std::string gameownfilemessage(const std::string& path);
