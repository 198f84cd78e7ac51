// Where `export -o FILE` puts the table: where a shell's "> FILE" would, but
// a plain file is replaced whole or not at all.
#pragma once

#include <string>

// Writes text to path. A device, a FIFO or a path of the system's own
// (/dev/stdout) is written directly, as a redirection writes it. A symbolic
// link is followed and the file it names is written; the link stays. A
// regular file with more than one link is written in place, so every link
// shows the new text. Any other regular file is replaced by a complete new
// one made beside it, with the old one's mode (and owner and group where the
// user may set them); a new file gets the file mask's read and write bits.
// False with the system's reason when it could not be written.
bool writeoutput(const std::string& path, const std::string& text, std::string& reason);
