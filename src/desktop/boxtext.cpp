// Wrapping a message box's text.
#include "desktop/boxtext.h"

#include <vector>

namespace {

bool pathlike(const std::string& word) {
    return word.find('/') != std::string::npos || word.find('\\') != std::string::npos;
}

// A path longer than a line in pieces of at most columns characters, each
// ending after a separator where one falls in the piece.
std::vector<std::string> pathpieces(const std::string& path, size_t columns) {
    std::vector<std::string> pieces;
    size_t begin = 0;
    while (path.size() - begin > columns) {
        size_t cut = path.find_last_of("/\\", begin + columns - 1);
        cut = cut == std::string::npos || cut < begin ? begin + columns : cut + 1;
        pieces.push_back(path.substr(begin, cut - begin));
        begin = cut;
    }
    pieces.push_back(path.substr(begin));
    return pieces;
}

void wrapline(const std::string& line, size_t columns, std::string& out) {
    std::string current;
    auto finish = [&] {
        if (!current.empty()) {
            out += current;
            out += '\n';
            current.clear();
        }
    };
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos)
            end = line.size();
        std::string word = line.substr(at, end - at);
        at = end + 1;
        if (word.empty())
            continue;
        if (pathlike(word)) {
            finish();
            for (const std::string& piece : pathpieces(word, columns)) {
                out += piece;
                out += '\n';
            }
            continue;
        }
        if (!current.empty() && current.size() + 1 + word.size() > columns)
            finish();
        // A word longer than a line is cut where the line ends.
        while (word.size() > columns) {
            finish();
            out += word.substr(0, columns);
            out += '\n';
            word.erase(0, columns);
        }
        if (!current.empty())
            current += ' ';
        current += word;
    }
    finish();
}

} // namespace

std::string wraptext(const std::string& text, size_t columns) {
    if (columns == 0)
        columns = 1;
    std::string out;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.empty() || line[0] == ' ')
            out += line + '\n';
        else
            wrapline(line, columns, out);
        at = end + 1;
    }
    // The text's own last line has no break after it.
    if (!out.empty())
        out.pop_back();
    return out;
}
