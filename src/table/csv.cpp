// Comma-separated values.
#include "table/csv.h"

namespace {

constexpr std::string_view byteordermark = "\xEF\xBB\xBF";

// Where the physical line holding position at ends: just past its line feed,
// or the end of the text.
std::size_t nextline(std::string_view text, std::size_t at) {
    std::size_t end = text.find('\n', at);
    return end == std::string_view::npos ? text.size() : end + 1;
}

// A line end at at: a line feed, or a carriage return and a line feed. Its length, or 0.
std::size_t lineend(std::string_view text, std::size_t at) {
    if (at < text.size() && text[at] == '\n')
        return 1;
    if (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n')
        return 2;
    return 0;
}

} // namespace

std::vector<CsvRecord> readcsv(std::string_view text, std::vector<CsvProblem>& problems) {
    std::vector<CsvRecord> records;
    std::size_t at = text.starts_with(byteordermark) ? byteordermark.size() : 0;
    int line = 1;
    while (at < text.size()) {
        CsvRecord record;
        record.line = line;
        bool quotedany = false;
        bool broken = false;
        // One pass per field; the record ends at a line end or the end of the text.
        for (;;) {
            std::string field;
            if (at < text.size() && text[at] == '"') {
                quotedany = true;
                int openedon = line;
                bool closed = false;
                for (++at; at < text.size(); ++at) {
                    char c = text[at];
                    if (c == '"') {
                        if (at + 1 < text.size() && text[at + 1] == '"') {
                            field += '"';
                            ++at;
                            continue;
                        }
                        ++at;
                        closed = true;
                        break;
                    }
                    if (c == '\n')
                        ++line;
                    field += c;
                }
                if (!closed) {
                    problems.push_back(
                        {openedon, "quoted field not closed before the end of the file"});
                    return records;
                }
                if (at < text.size() && text[at] != ',' && lineend(text, at) == 0) {
                    problems.push_back({line, "text after the closing quote of a field"});
                    broken = true;
                }
            } else {
                std::size_t start = at;
                while (at < text.size() && text[at] != ',' && lineend(text, at) == 0) {
                    if (text[at] == '"') {
                        problems.push_back(
                            {line, "quote inside a field that does not start with one"});
                        broken = true;
                        break;
                    }
                    ++at;
                }
                field.assign(text.substr(start, at - start));
            }
            if (broken) {
                // The rest of the line is not worth reading as fields.
                at = nextline(text, at);
                ++line;
                break;
            }
            record.fields.push_back(std::move(field));
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            if (std::size_t length = lineend(text, at)) {
                at += length;
                ++line;
            }
            break;
        }
        if (broken)
            continue;
        bool blank = !quotedany && record.fields.size() == 1 && record.fields[0].empty();
        if (!blank)
            records.push_back(std::move(record));
    }
    return records;
}

std::string csvfield(std::string_view text) {
    // A leading byte order mark is quoted too, or a reader would drop it.
    bool quote =
        text.find_first_of(",\"\r\n") != std::string_view::npos || text.starts_with(byteordermark);
    if (!quote)
        return std::string(text);
    std::string field = "\"";
    for (char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    field += '"';
    return field;
}

std::string csvline(const std::vector<std::string>& fields) {
    // A record of one empty field would read back as a blank line.
    if (fields.size() == 1 && fields[0].empty())
        return "\"\"\n";
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += csvfield(fields[i]);
    }
    line += '\n';
    return line;
}
