// Comma-separated values.
#include "table/csv.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr std::string_view byteordermark = "\xEF\xBB\xBF";
constexpr std::string_view utf16lemark = "\xFF\xFE";
constexpr std::string_view utf16bemark = "\xFE\xFF";
constexpr std::string_view utf32lemark{"\xFF\xFE\x00\x00", 4};
constexpr std::string_view utf32bemark{"\x00\x00\xFE\xFF", 4};

// A line end at at: a line feed, a carriage return and a line feed, or a
// carriage return alone (as old Mac spreadsheets write). Its length, or 0.
std::size_t lineend(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return 0;
    if (text[at] == '\n')
        return 1;
    if (text[at] == '\r')
        return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    return 0;
}

// Just past the line end of the line holding position at, or the end of the text.
std::size_t nextline(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        if (std::size_t length = lineend(text, at))
            return at + length;
        ++at;
    }
    return at;
}

// UTF-16 code units from at on as UTF-8; a lone surrogate or an odd byte at
// the end becomes U+FFFD.
std::string fromutf16(std::string_view bytes, bool bigendian) {
    auto unit = [&](std::size_t at) -> char32_t {
        auto first = static_cast<uint8_t>(bytes[at]);
        auto second = static_cast<uint8_t>(bytes[at + 1]);
        return bigendian ? (first << 8 | second) : (second << 8 | first);
    };
    std::string text;
    text.reserve(bytes.size() / 2 * 3);
    std::size_t at = 0;
    while (at + 1 < bytes.size()) {
        char32_t code = unit(at);
        at += 2;
        // A high surrogate with one byte after it is one character cut short
        // by the end, as a lone odd byte is: one U+FFFD for both.
        if (code >= 0xD800 && code < 0xDC00 && at + 1 == bytes.size())
            break;
        if (code >= 0xD800 && code < 0xDC00 && at + 1 < bytes.size()) {
            char32_t low = unit(at);
            if (low >= 0xDC00 && low < 0xE000) {
                appendutf8(text, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        appendutf8(text, code >= 0xD800 && code < 0xE000 ? 0xFFFD : code);
    }
    if (at < bytes.size())
        appendutf8(text, 0xFFFD);
    return text;
}

// The length of the UTF-8 sequence at at, or 0 when it is none.
std::size_t utf8length(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(at);
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    // No overlong forms, surrogates or code points past U+10FFFF.
    if ((lead == 0xE0 && byte(at + 1) < 0xA0) || (lead == 0xED && byte(at + 1) >= 0xA0) ||
        (lead == 0xF0 && byte(at + 1) < 0x90) || (lead == 0xF4 && byte(at + 1) >= 0x90))
        return 0;
    return length;
}

std::string shown(std::string_view text, bool quotes) {
    constexpr int shownchars = 40;
    constexpr char hex[] = "0123456789ABCDEF";
    std::string result = quotes ? "\"" : "";
    std::size_t at = 0;
    for (int chars = 0; at < text.size() && chars < shownchars; ++chars) {
        auto byte = static_cast<uint8_t>(text[at]);
        std::size_t length = utf8length(text, at);
        if (byte == '\t') {
            result += "\\t";
        } else if (byte == '\r') {
            result += "\\r";
        } else if (byte == '\n') {
            result += "\\n";
        } else if (byte == '\\') {
            result += "\\\\";
        } else if (length == 0 || byte < 0x20 || byte == 0x7F) {
            result += "\\x";
            result += hex[byte >> 4];
            result += hex[byte & 15];
        } else {
            result.append(text.substr(at, length));
            at += length;
            continue;
        }
        ++at;
    }
    if (quotes)
        result += '"';
    if (at < text.size())
        result += "... (" + std::to_string(text.size()) + " bytes)";
    return result;
}

} // namespace

void appendutf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void CsvProblems::add(int line, std::string what, int field) {
    std::size_t found = total++;
    auto later = [](const Kept& a, const Kept& b) {
        return a.problem.line != b.problem.line ? a.problem.line < b.problem.line
                                                : a.found < b.found;
    };
    Kept next{found, {line, std::move(what), field}};
    if (kept.size() < limit) {
        kept.push_back(std::move(next));
        std::push_heap(kept.begin(), kept.end(), later);
        return;
    }
    // The kept ones form a heap with the latest on top: a fault on an
    // earlier line takes its place.
    if (limit == 0 || !later(next, kept.front()))
        return;
    std::pop_heap(kept.begin(), kept.end(), later);
    kept.back() = std::move(next);
    std::push_heap(kept.begin(), kept.end(), later);
}

std::vector<CsvProblem> CsvProblems::listed() const {
    std::vector<Kept> sorted = kept;
    std::sort(sorted.begin(), sorted.end(), [](const Kept& a, const Kept& b) {
        return a.problem.line != b.problem.line ? a.problem.line < b.problem.line
                                                : a.found < b.found;
    });
    std::vector<CsvProblem> result;
    for (Kept& k : sorted)
        result.push_back(std::move(k.problem));
    return result;
}

bool decodetext(std::string_view bytes, std::string& text, CsvDialect& dialect,
                std::string& problem) {
    dialect.encoding = CsvEncoding::utf8;
    if (bytes.starts_with(utf32lemark) || bytes.starts_with(utf32bemark)) {
        problem = "it is in UTF-32; save it as UTF-8 (or UTF-16)";
        return false;
    }
    if (bytes.starts_with(utf16lemark) || bytes.starts_with(utf16bemark)) {
        bool bigendian = bytes.starts_with(utf16bemark);
        dialect.encoding = bigendian ? CsvEncoding::utf16be : CsvEncoding::utf16le;
        text = fromutf16(bytes.substr(2), bigendian);
        if (text.starts_with(byteordermark))
            text.erase(0, byteordermark.size());
        return true;
    }
    if (bytes.starts_with(byteordermark))
        bytes.remove_prefix(byteordermark.size());
    std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) {
        // Where the NUL bytes lie in the first stretch tells what wrote them:
        // UTF-16 puts one beside every ASCII character, UTF-32 three.
        std::string_view start = bytes.substr(0, 4096);
        std::size_t even = 0, odd = 0;
        for (std::size_t i = 0; i < start.size(); ++i)
            if (start[i] == '\0')
                ++(i % 2 ? odd : even);
        std::size_t nuls = even + odd;
        if (nuls * 8 >= start.size() * 5)
            problem = "it holds NUL bytes as UTF-32 does; save it as UTF-8 (or UTF-16)";
        else if (nuls * 4 >= start.size() && std::max(even, odd) >= nuls * 9 / 10)
            problem = "it holds NUL bytes as UTF-16 does, but has no byte order mark; save it "
                      "as UTF-8, or as UTF-16 with a byte order mark";
        else
            problem = "it holds NUL bytes (at byte " + std::to_string(nul + 1) +
                      "), so it is no text file";
        return false;
    }
    text.assign(bytes);
    return true;
}

SeparatorCount countseparators(std::string_view text, std::size_t& at) {
    SeparatorCount count;
    bool inquotes = false;
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c == '"')
            inquotes = !inquotes;
        else if (inquotes)
            continue;
        else if (lineend(text, at))
            break;
        count.commas += c == ',';
        count.semicolons += c == ';';
        count.tabs += c == '\t';
    }
    while (at < text.size() && lineend(text, at))
        at += lineend(text, at);
    return count;
}

char detectseparator(std::string_view text) {
    std::size_t at = text.starts_with(byteordermark) ? byteordermark.size() : 0;
    while (at < text.size() && lineend(text, at))
        at += lineend(text, at);
    SeparatorCount count = countseparators(text, at);
    std::size_t commas = count.commas, semicolons = count.semicolons, tabs = count.tabs;
    if (semicolons > commas && semicolons >= tabs)
        return ';';
    if (tabs > commas && tabs > semicolons)
        return '\t';
    return ',';
}

void readcsv(std::string_view text, char separator, CsvProblems& problems,
             const std::function<void(const CsvRecord&)>& onrecord, std::size_t keptfields) {
    std::size_t at = text.starts_with(byteordermark) ? byteordermark.size() : 0;
    int line = 1;
    CsvRecord record;
    std::string field;
    while (at < text.size()) {
        record.line = line;
        record.count = 0;
        record.fields.clear();
        bool quotedany = false;
        bool broken = false;
        // One pass per field; the record ends at a line end or the end of the text.
        for (;;) {
            field.clear();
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
                    // A line end inside quotes is part of the field, and
                    // counts as one line whatever its form.
                    if (c == '\n' || (c == '\r' && lineend(text, at) == 1))
                        ++line;
                    field += c;
                }
                if (!closed) {
                    problems.add(openedon, "quoted field not closed before the end of the file");
                    return;
                }
                if (at < text.size() && text[at] != separator && lineend(text, at) == 0) {
                    problems.add(line, "text after the closing quote of a field");
                    broken = true;
                }
            } else {
                // A quote inside a field that does not start with one is a
                // character of the field, as Python's csv module and pandas
                // read it (Miller's TSV, a hand edit such as Meri"dian).
                std::size_t start = at;
                while (at < text.size() && text[at] != separator && lineend(text, at) == 0)
                    ++at;
                field.assign(text.substr(start, at - start));
            }
            if (broken) {
                // The rest of the line is not worth reading as fields.
                at = nextline(text, at);
                ++line;
                break;
            }
            if (record.count++ < keptfields)
                record.fields.push_back(field);
            if (at < text.size() && text[at] == separator) {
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
        bool blank =
            !quotedany && record.count == 1 && (record.fields.empty() || record.fields[0].empty());
        if (!blank)
            onrecord(record);
    }
}

std::vector<CsvRecord> readcsv(std::string_view text, char separator, CsvProblems& problems) {
    std::vector<CsvRecord> records;
    readcsv(
        text, separator, problems, [&](const CsvRecord& record) { records.push_back(record); },
        std::numeric_limits<std::size_t>::max());
    return records;
}

std::vector<CsvRecord> readcsv(std::string_view text, std::vector<CsvProblem>& problems) {
    CsvProblems found;
    found.limit = std::numeric_limits<std::size_t>::max();
    std::vector<CsvRecord> records = readcsv(text, ',', found);
    for (CsvProblem& problem : found.listed())
        problems.push_back(std::move(problem));
    return records;
}

std::string csvfield(std::string_view text) {
    // A leading byte order mark is quoted too, or a reader would drop it.
    bool quote = text.find_first_of(",;\t\"\r\n") != std::string_view::npos ||
                 text.starts_with(byteordermark);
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

std::string csvline(const std::vector<std::string>& fields, std::string_view lineend) {
    std::string line;
    // A record of one empty field would read back as a blank line.
    if (fields.size() == 1 && fields[0].empty()) {
        line = "\"\"";
    } else {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                line += ',';
            line += csvfield(fields[i]);
        }
    }
    line += lineend;
    return line;
}

std::string showfield(std::string_view text) {
    return shown(text, true);
}

std::string showvalue(std::string_view text) {
    return shown(text, false);
}
