// The text of a message box laid out in lines, for a box that does not wrap
// its own text (SDL's box on X11), so that a long path never makes the box
// wider than the screen.
#pragma once

#include <string>

// text wrapped at columns characters: words fill each line; a path (a word
// holding "/" or "\") stands on a line of its own, broken after its
// separators when it is longer than a line; a line that starts with a space
// is kept as it is (a command to type); the line breaks of text stay.
std::string wraptext(const std::string& text, size_t columns);
