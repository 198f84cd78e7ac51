// Text between the program's UTF-8 strings and the UTF-16 of the Windows
// calls. Paths are UTF-8 everywhere inside the program; every Windows call
// that takes or gives a file name takes or gives it in UTF-16 through these.
#pragma once

#include <string>

// UTF-8 to UTF-16. Bytes that are not UTF-8 become U+FFFD, so a name that
// came from elsewhere fails to open rather than opening another file.
std::wstring widetext(const std::string& text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8text(const std::wstring& text);
