// The team table as comma-separated values.
#include "table/table.h"

#include "edit/values.h"
#include "files/gametables.h"
#include "table/spreadsheet.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Unicode code points of bytes 0x80..0xFF of code page 437.
constexpr char32_t highhalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The symbols code page 437 shows for bytes 0x01..0x1F.
constexpr char32_t controlsymbols[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t house = 0x2302;

// The columns, in the order of the export.
enum Column {
    columnteam,
    columnteamname,
    columnperformance,
    columnnumber1,
    columndriver1,
    columnq1,
    columnr1,
    columnnumber2,
    columndriver2,
    columnq2,
    columnr2,
    columncolour1,
    columncount = columncolour1 + 16,
};

std::string columnname(int column) {
    static constexpr const char* fixed[columncolour1] = {
        "team", "name",    "performance", "number1", "driver1", "q1",
        "r1",   "number2", "driver2",     "q2",      "r2",
    };
    if (column < columncolour1)
        return fixed[column];
    return "colour" + std::to_string(column - columncolour1 + 1);
}

// What a field's text says as a number.
enum class Parsed { number, notnumber, notwhole };

constexpr std::string_view blanks = " \t";

std::string_view trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A signed decimal number: surrounding spaces, an optional minus, one or
// more digits, and a fraction of zeros after a point (or a comma, where
// commas do not separate fields) as spreadsheets write whole numbers in
// columns of fractions. Beyond nine digits the value is held at a billion,
// which is outside every range.
Parsed parsenumber(std::string_view text, bool decimalcomma, long& value) {
    text = trimmed(text);
    std::size_t at = text.starts_with('-') ? 1 : 0;
    std::size_t digits = 0;
    value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
        if (value < 1000000000)
            value = value * 10 + (text[at] - '0');
    if (digits == 0)
        return Parsed::notnumber;
    if (at < text.size() && (text[at] == '.' || (decimalcomma && text[at] == ','))) {
        bool whole = true;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            whole = whole && text[at] == '0';
        if (at == text.size() && !whole)
            return Parsed::notwhole;
    }
    if (at != text.size())
        return Parsed::notnumber;
    if (value > 1000000000)
        value = 1000000000;
    if (text.starts_with('-'))
        value = -value;
    return Parsed::number;
}

// Where a column's value lies in a team record and the range the editor steps it in.
struct ValueField {
    long low;
    long high;
    long get(const TeamRecord& team) const;
    void set(TeamRecord& team, long value) const;
    int column;
};

long ValueField::get(const TeamRecord& team) const {
    switch (column) {
    case columnperformance:
        return team.performance;
    case columnnumber1:
        return team.drivernumber[0];
    case columnnumber2:
        return team.drivernumber[1];
    case columnq1:
        return team.qrating[0];
    case columnq2:
        return team.qrating[1];
    case columnr1:
        return team.rrating[0];
    case columnr2:
        return team.rrating[1];
    default:
        return team.livery[column - columncolour1];
    }
}

void ValueField::set(TeamRecord& team, long value) const {
    switch (column) {
    case columnperformance:
        team.performance = static_cast<int16_t>(value);
        break;
    case columnnumber1:
        team.drivernumber[0] = static_cast<int8_t>(value);
        break;
    case columnnumber2:
        team.drivernumber[1] = static_cast<int8_t>(value);
        break;
    case columnq1:
        team.qrating[0] = static_cast<int8_t>(value);
        break;
    case columnq2:
        team.qrating[1] = static_cast<int8_t>(value);
        break;
    case columnr1:
        team.rrating[0] = static_cast<int8_t>(value);
        break;
    case columnr2:
        team.rrating[1] = static_cast<int8_t>(value);
        break;
    default:
        team.livery[column - columncolour1] = static_cast<uint8_t>(value);
        break;
    }
}

ValueField valuefield(int column) {
    switch (column) {
    case columnperformance:
        return {lowestperformance, highestperformance, column};
    case columnnumber1:
    case columnnumber2:
        return {0, highestdrivernumber, column};
    case columnq1:
    case columnq2:
    case columnr1:
    case columnr2:
        return {lowestrating, highestrating, column};
    default:
        return {0, 255, column};
    }
}

bool isname(int column) {
    return column == columnteamname || column == columndriver1 || column == columndriver2;
}

int seatof(int column) {
    return column >= columnnumber2 && column <= columnr2 ? 1 : 0;
}

// The column a header field names, without regard to case or surrounding
// spaces; -1 for none.
int columnnamed(std::string_view text) {
    std::string name(trimmed(text));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (int column = 0; column < columncount; ++column)
        if (name == columnname(column))
            return column;
    return -1;
}

// A spreadsheet runs a cell that starts with one of these as a formula; an
// apostrophe before it makes it text (as OWASP advises for CSV files).
bool formulalike(std::string_view name) {
    return !name.empty() && std::string_view("=+-@").find(name[0]) != std::string_view::npos;
}

std::string exportedname(const char* bytes, std::size_t size) {
    std::string name = cp437toutf8(bytes, size);
    return formulalike(name) ? "'" + name : name;
}

// Bytes 0x80..0x9F of Windows-1252, the code page Excel saves "CSV" files in
// on western Windows; the rest of its upper half is Latin-1.
constexpr char32_t windows1252[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80..0x87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, // 0x88..0x8F
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90..0x97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178, // 0x98..0x9F
};

bool validutf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        auto lead = static_cast<uint8_t>(text[at]);
        std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                                                           : 0;
        if (length == 0 || at + length > text.size())
            return false;
        for (std::size_t i = 1; i < length; ++i)
            if ((static_cast<uint8_t>(text[at + i]) & 0xC0) != 0x80)
                return false;
        // No overlong forms, surrogates or code points past U+10FFFF: such
        // bytes are no UTF-8 a program writes, so the name is Windows-1252.
        // Only a sequence of more than one byte has a second to look at.
        auto second = length > 1 ? static_cast<uint8_t>(text[at + 1]) : 0;
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
            return false;
        at += length;
    }
    return true;
}

// A name as the file holds it, made comparable with the name file's: UTF-8
// (a name that is not is taken as Windows-1252), without surrounding spaces
// or the apostrophe the export put before a formula-like name.
std::string filename(std::string_view field) {
    std::string name;
    if (validutf8(field)) {
        name.assign(trimmed(field));
    } else {
        for (char c : trimmed(field)) {
            auto byte = static_cast<uint8_t>(c);
            if (byte >= 0x80 && byte < 0xA0)
                appendutf8(name, windows1252[byte - 0x80]);
            else
                appendutf8(name, byte);
        }
    }
    if (name.size() > 1 && name[0] == '\'' && formulalike(std::string_view(name).substr(1)))
        name.erase(0, 1);
    return name;
}

std::string teamlabel(const TeamTable& table, int index) {
    std::string name(trimmed(cp437toutf8(table[index].teamname, sizeof table[index].teamname)));
    std::string label = "team " + std::to_string(index + 1);
    return name.empty() ? label : label + " (" + name + ")";
}

const char* separatorname(char separator) {
    return separator == ',' ? "commas" : separator == ';' ? "semicolons" : "tabs";
}

// When the header's separator does not stand in the first row at all but
// another does: one message that names both, rather than a fault for every
// row, told at the row's line. Empty when the lines agree.
std::string mixedseparators(std::string_view text, char header, int& line) {
    std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (at < text.size() && (text[at] == '\n' || text[at] == '\r'))
        ++at;
    countseparators(text, at);
    line = 1;
    for (std::size_t i = 0; i < at; ++i)
        line +=
            text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    SeparatorCount row = countseparators(text, at);
    auto of = [&](char separator) {
        return separator == ',' ? row.commas : separator == ';' ? row.semicolons : row.tabs;
    };
    if (of(header) > 0)
        return {};
    for (char other : {',', ';', '\t'})
        if (other != header && of(other) > 0)
            return std::string("the header line separates its fields by ") + separatorname(header) +
                   " but the rows by " + separatorname(other) +
                   "; save the file with one separator throughout";
    return {};
}

// A UTF-8 byte order mark read as Windows-1252 and written back as UTF-8.
constexpr std::string_view latin1mark = "\xC3\xAF\xC2\xBB\xC2\xBF";

// A header wider than this is no team table; fields past it are counted, not kept.
constexpr std::size_t widestheader = 64;

// Why a sheet's cell of the kind given, showing text, is no number, for a
// message that names the cell and its column.
std::string cellfault(CellKind kind, std::string_view text) {
    switch (kind) {
    case CellKind::empty:
        return "the cell is empty";
    case CellKind::text:
        return showfield(text) + " is text, not a number";
    case CellKind::truth:
        return showvalue(text) + " is a truth value, not a number";
    case CellKind::date:
        return showvalue(text) + " is a date, not a number";
    case CellKind::time:
        return showvalue(text) + " is a time, not a number";
    case CellKind::error:
        return showvalue(text) + " is an error value, not a number";
    case CellKind::formula:
        return (text.size() > 1 ? showvalue(text) + " is a formula" : "its formula is one") +
               " the spreadsheet has not computed: open the file in Excel or LibreOffice and "
               "save it";
    case CellKind::number:
        break;
    }
    return {};
}

// The state of one import, record by record.
struct Importer {
    Importer(const TeamTable& loaded, ImportOutcome& found, const NameSource& source)
        : table(loaded), outcome(found), names(source) {}
    const TeamTable& table;
    ImportOutcome& outcome;
    const NameSource& names;
    // A spreadsheet's sheet, whose cells tell what they hold; none for text.
    const SheetRows* sheet = nullptr;
    TeamTable edited{};
    bool decimalcomma = false;
    bool sawheader = false;
    // The header could not be read as one: nothing after it is taken.
    bool stopped = false;
    int headerline = 0;
    int lastline = 0;
    std::vector<int> columns;
    int teamfield = -1;
    // An unnamed first column, as pandas writes its index: taken for one
    // while its values count 0, 1, 2... or 1, 2, 3... row by row.
    bool indexcolumn = false;
    bool indexholds = true;
    long indexstart = -1;
    int rowsread = 0;
    bool toldcomma = false;
    // The names of each team's row as the file has them, by name column.
    std::string rownames[teamcount][3];
    bool hasname[3] = {};

    void add(int line, std::string what, int field = -1) {
        outcome.problems.add(line, std::move(what), field);
    }
    // What the sheet's cell of a record's field holds; a number for text.
    CellKind kindat(int line, std::size_t field) const {
        if (!sheet)
            return CellKind::number;
        std::size_t row = static_cast<std::size_t>(line - 1);
        if (row >= sheet->rows.size() || field >= sheet->rows[row].size())
            return CellKind::empty;
        return sheet->rows[row][field].kind;
    }
    void header(const CsvRecord& record);
    void row(const CsvRecord& record);
    void checkindex();
    void missingteams();
    void warnnames();
    void warnratings();
};

void Importer::header(const CsvRecord& record) {
    headerline = record.line;
    if (record.count > widestheader) {
        add(record.line, "the header line has " + std::to_string(record.count) +
                             " fields, more than a team table's " + std::to_string(columncount) +
                             " columns");
        stopped = true;
        return;
    }
    bool named[columncount] = {};
    int known = 0;
    for (const std::string& text : record.fields) {
        int found = columnnamed(text);
        if (found < 0 && columns.empty() && trimmed(text).empty() && record.fields.size() > 1) {
            indexcolumn = true;
            columns.push_back(found);
            continue;
        }
        if (found < 0 && columns.empty() && text.starts_with(latin1mark))
            add(record.line,
                "unknown column " + showfield(text) +
                    "; the file was read as Latin-1 (Windows-1252) at some point, which made its "
                    "UTF-8 byte order mark \"\u00ef\u00bb\u00bf\": open the export as UTF-8 "
                    "(in LibreOffice, choose the character set \"Unicode (UTF-8)\") and save "
                    "it again");
        else if (found < 0)
            add(record.line, "unknown column " + showfield(text), static_cast<int>(columns.size()));
        else if (named[found])
            add(record.line, "column " + showfield(trimmed(text)) + " given twice");
        else
            named[found] = true;
        known += found >= 0;
        if (found == columnteam && teamfield < 0)
            teamfield = static_cast<int>(columns.size());
        if (found >= 0 && isname(found))
            hasname[found == columnteamname ? 0 : found == columndriver1 ? 1 : 2] = true;
        columns.push_back(found);
    }
    if (teamfield >= 0)
        return;
    stopped = true;
    // A header with no column pado-table knows most likely has its fields
    // separated by something else; the character that stands between the
    // names most often is named, of two as often the one that comes first.
    std::string hint;
    if (known == 0 && record.fields.size() == 1) {
        int counts[256] = {};
        for (char c : record.fields[0])
            ++counts[static_cast<uint8_t>(c)];
        int best = 0;
        for (char ch : record.fields[0]) {
            int c = static_cast<uint8_t>(ch);
            if (c > 0x20 && c < 0x7F && !std::isalnum(c) && c != '_' && c != '"' &&
                counts[c] > counts[best])
                best = c;
        }
        if (best && counts[best] >= 2)
            hint = "; its fields seem to be separated by \"" + std::string(1, char(best)) +
                   "\", but pado-table reads only commas, semicolons and tabs";
        else if (!validutf8(record.fields[0]))
            hint = "; the line is no UTF-8 text (save the file as UTF-8 or UTF-16)";
    }
    add(record.line, "no column \"team\"" + hint);
}

void Importer::row(const CsvRecord& record) {
    const int line = record.line;
    long number = 0;
    auto teamnumber = [&](std::string_view text) {
        return parsenumber(text, decimalcomma, number) == Parsed::number;
    };
    if (sheet && record.count > columns.size()) {
        // A sheet's row is as wide as its header, its empty cells included;
        // what stands past the header's last column is told by its cell.
        std::size_t extra = columns.size();
        while (extra < record.fields.size() && trimmed(record.fields[extra]).empty())
            ++extra;
        add(line,
            showfield(record.fields[extra]) + " stands past the header's last column " +
                columnletters(columns.size() - 1),
            static_cast<int>(extra));
    } else if (record.count != columns.size()) {
        add(line, std::to_string(record.count) + " fields where the header has " +
                      std::to_string(columns.size()));
        // The row still names its team when it can, so the team is not
        // reported missing as well.
        if (static_cast<std::size_t>(teamfield) < record.fields.size() &&
            teamnumber(record.fields[teamfield]) && number >= 1 && number <= teamcount &&
            !outcome.teamline[number - 1])
            outcome.teamline[number - 1] = line;
        return;
    }
    if (indexcolumn) {
        long index = 0;
        bool counted = parsenumber(record.fields[0], false, index) == Parsed::number;
        if (indexstart < 0 && counted && (index == 0 || index == 1))
            indexstart = index;
        indexholds = indexholds && counted && index == indexstart + rowsread;
    }
    ++rowsread;
    const std::string& teamtext = record.fields[teamfield];
    if (CellKind kind = kindat(line, static_cast<std::size_t>(teamfield));
        kind != CellKind::number) {
        add(line,
            kind == CellKind::empty ? "the team cell is empty"
                                    : "team " + cellfault(kind, teamtext),
            teamfield);
        return;
    }
    // A sheet's fault of the team names the team's cell, and its row.
    const int teamcell = sheet ? teamfield : -1;
    if (!teamnumber(teamtext)) {
        add(line, "team " + showfield(teamtext) + " is not a number", teamcell);
        return;
    }
    if (number < 1 || number > teamcount) {
        add(line,
            "team " + showvalue(trimmed(teamtext)) + " is not one of 1.." +
                std::to_string(teamcount),
            teamcell);
        return;
    }
    const int index = static_cast<int>(number - 1);
    if (outcome.teamline[index]) {
        add(line,
            "team " + std::to_string(number) + " given twice (first on " +
                (sheet ? "row " : "line ") + std::to_string(outcome.teamline[index]) + ")",
            teamcell);
        return;
    }
    outcome.teamline[index] = line;
    TeamRecord& team = edited[index];
    for (std::size_t f = 0; f < columns.size(); ++f) {
        int column = columns[f];
        if (column < 0 || column == columnteam)
            continue;
        const std::string& fieldtext = record.fields[f];
        if (isname(column)) {
            int which = column == columnteamname ? 0 : column == columndriver1 ? 1 : 2;
            rownames[index][which] = filename(fieldtext);
            continue;
        }
        const std::string where = columnname(column) + " of team " + std::to_string(number);
        if (CellKind kind = kindat(line, f); kind != CellKind::number) {
            add(line, where + ": " + cellfault(kind, fieldtext), static_cast<int>(f));
            continue;
        }
        long value = 0;
        Parsed parsed = parsenumber(fieldtext, decimalcomma, value);
        if (parsed != Parsed::number) {
            std::string why =
                parsed == Parsed::notwhole ? " is not a whole number" : " is not a number";
            // A spreadsheet of a locale with decimal commas, told to
            // separate by commas, quotes every number it writes with one.
            long ignored = 0;
            if (!decimalcomma && !toldcomma && fieldtext.find(',') != std::string::npos &&
                parsenumber(fieldtext, true, ignored) != Parsed::notnumber) {
                toldcomma = true;
                why += " (it has a decimal comma, in a file whose fields are separated by commas: "
                       "save it with semicolons as the separator, or without decimals)";
            }
            add(line, where + ": " + showfield(fieldtext) + why, static_cast<int>(f));
            continue;
        }
        ValueField field = valuefield(column);
        long loaded = field.get(table[index]);
        // The loaded value stays acceptable even where it lies outside
        // the range, so an unchanged export always reads back.
        if (value != loaded && (value < field.low || value > field.high)) {
            add(line,
                where + ": " + showvalue(trimmed(fieldtext)) + " is outside " +
                    std::to_string(field.low) + ".." + std::to_string(field.high) + " (it was " +
                    std::to_string(loaded) + ")",
                static_cast<int>(f));
            continue;
        }
        field.set(team, value);
    }
}

// The unnamed first column is ignored when it holds an index; else it is
// one more column pado-table does not know.
void Importer::checkindex() {
    if (!indexcolumn)
        return;
    if (indexholds && indexstart >= 0 && rowsread > 0) {
        outcome.warnings.add(headerline, "the first column has no name and holds " +
                                             std::to_string(indexstart) + ".." +
                                             std::to_string(indexstart + rowsread - 1) +
                                             " (a row index, as pandas writes one): it is ignored");
        return;
    }
    add(headerline, "unknown column \"\"");
}

// The teams without a row, in one message at the last record, with runs
// of three or more written as ranges.
void Importer::missingteams() {
    std::string missing;
    int missingcount = 0;
    for (int index = 0; index < teamcount; ++index) {
        if (outcome.teamline[index])
            continue;
        int end = index;
        while (end + 1 < teamcount && !outcome.teamline[end + 1])
            ++end;
        missing += (missing.empty() ? "" : ", ") + std::to_string(index + 1);
        if (end - index >= 2)
            missing += ".." + std::to_string(end + 1);
        else if (end > index)
            missing += ", " + std::to_string(end + 1);
        missingcount += end - index + 1;
        index = end;
    }
    if (missingcount)
        add(lastline, (missingcount == 1 ? "no row for team " : "no rows for teams ") + missing);
}

void Importer::warnnames() {
    const std::string source = names.path.empty() ? "the name file" : names.path;
    for (int index = 0; index < teamcount; ++index) {
        const TeamRecord& loaded = table[index];
        for (int which = 0; which < 3; ++which) {
            if (!hasname[which])
                continue;
            // The name the row's team or seat had when loaded, which the
            // export wrote, and the one it gets from the name file from now on.
            std::string loadedname;
            std::string expected;
            std::string seatnote;
            if (which == 0) {
                loadedname = cp437toutf8(loaded.teamname, sizeof loaded.teamname);
                expected = loadedname;
            } else {
                int seat = which - 1;
                int8_t number = edited[index].drivernumber[seat];
                loadedname = cp437toutf8(loaded.drivername[seat], sizeof loaded.drivername[0]);
                // A seat keeps its name while its number stays (or it is
                // empty); a new number takes that driver's name.
                if (number == 0 || number == loaded.drivernumber[seat])
                    expected = loadedname;
                else if (number > 0 && static_cast<std::size_t>(number) <= names.drivers.size())
                    expected = names.drivers[number - 1];
                else
                    continue;
                if (number != 0)
                    seatnote = " (driver number " + std::to_string(number) + ")";
            }
            const std::string& found = rownames[index][which];
            if (found == trimmed(expected) || found == trimmed(loadedname))
                continue;
            const int column = which == 0   ? columnteamname
                               : which == 1 ? columndriver1
                                            : columndriver2;
            outcome.warnings.add(outcome.teamline[index],
                                 columnname(column) + " of team " + std::to_string(index + 1) +
                                     " is " + showfield(found) + seatnote + " but " +
                                     showfield(trimmed(expected)) + " in " + source +
                                     "; names are not imported, they come from the name file");
        }
    }
}

// A rating reaches the game only for a seat of teams 1..18 whose driver
// number has an entry in the game's rating tables; any other is saved in
// pado.dta alone.
void Importer::warnratings() {
    for (int index = 0; index < teamcount; ++index) {
        for (int column : {columnq1, columnr1, columnq2, columnr2}) {
            ValueField field = valuefield(column);
            long value = field.get(edited[index]);
            if (value == field.get(table[index]))
                continue;
            int8_t number = edited[index].drivernumber[seatof(column)];
            std::string why;
            if (index >= gameteamcount)
                why = "; gp.exe holds teams 1.." + std::to_string(gameteamcount) + " only";
            else if (number == 0)
                why = " for an empty seat, which gp.exe holds no rating for";
            else if (number < 1 || number > savedratingcount)
                why = " for driver number " + std::to_string(number) +
                      ", which gp.exe holds no rating for (it holds drivers 1.." +
                      std::to_string(savedratingcount) + ")";
            else
                continue;
            outcome.warnings.add(outcome.teamline[index],
                                 columnname(column) + " of team " + std::to_string(index + 1) +
                                     " is set to " + std::to_string(value) + why +
                                     ": it is kept in pado.dta only");
        }
    }
}

} // namespace

std::string cp437toutf8(const char* bytes, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size && bytes[i] != '\0'; ++i) {
        auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte >= 0x80)
            appendutf8(text, highhalf[byte - 0x80]);
        else if (byte < 0x20)
            appendutf8(text, controlsymbols[byte]);
        else if (byte == 0x7F)
            appendutf8(text, house);
        else
            text += static_cast<char>(byte);
    }
    return text;
}

std::vector<TableColumn> tablecolumns() {
    std::vector<TableColumn> columns;
    for (int column = 0; column < columncount; ++column) {
        TableColumn described{columnname(column), isname(column), column >= columncolour1, 1,
                              teamcount};
        if (column != columnteam && !isname(column)) {
            ValueField field = valuefield(column);
            described.low = field.low;
            described.high = field.high;
        }
        columns.push_back(described);
    }
    return columns;
}

std::vector<std::string> tablerow(const TeamTable& table, int index, bool guardformulas) {
    const TeamRecord& team = table[index];
    auto name = [&](const char* bytes, std::size_t size) {
        return guardformulas ? exportedname(bytes, size) : cp437toutf8(bytes, size);
    };
    std::vector<std::string> fields(columncount);
    for (int column = 0; column < columncount; ++column) {
        if (column == columnteam)
            fields[column] = std::to_string(index + 1);
        else if (column == columnteamname)
            fields[column] = name(team.teamname, sizeof team.teamname);
        else if (column == columndriver1 || column == columndriver2)
            fields[column] =
                name(team.drivername[column == columndriver2], sizeof team.drivername[0]);
        else
            fields[column] = std::to_string(valuefield(column).get(team));
    }
    return fields;
}

std::string exporttable(const TeamTable& table, bool forexcel) {
    const std::string_view lineend = forexcel ? "\r\n" : "\n";
    std::vector<std::string> fields;
    for (int column = 0; column < columncount; ++column)
        fields.push_back(columnname(column));
    std::string text = forexcel ? "\xEF\xBB\xBF" : "";
    text += csvline(fields, lineend);
    for (int index = 0; index < teamcount; ++index)
        text += csvline(tablerow(table, index, true), lineend);
    return text;
}

namespace {

// The records a feed hands over, applied to table: the text's, or a sheet's.
using RecordFeed =
    std::function<void(const Importer&, const std::function<void(const CsvRecord&)>&)>;

bool importrecords(TeamTable& table, ImportOutcome& outcome, const NameSource& names,
                   const SheetRows* sheet, const RecordFeed& feed) {
    Importer importer(table, outcome, names);
    std::memcpy(importer.edited, table, sizeof importer.edited);
    importer.decimalcomma = outcome.dialect.separator != ',';
    importer.sheet = sheet;
    for (int& line : outcome.teamline)
        line = 0;
    auto onrecord = [&](const CsvRecord& record) {
        // A row of empty fields, as spreadsheets write for an empty row that
        // was once formatted, holds nothing.
        bool empty = record.count == record.fields.size();
        for (const std::string& field : record.fields)
            empty = empty && trimmed(field).empty();
        if (empty || importer.stopped)
            return;
        importer.lastline = record.line;
        if (importer.sawheader) {
            importer.row(record);
            return;
        }
        importer.sawheader = true;
        // A header lost to a quoting fault would make the first row pass for one.
        if (!outcome.problems.empty()) {
            importer.stopped = true;
            return;
        }
        importer.header(record);
    };
    feed(importer, onrecord);
    if (!importer.sawheader) {
        if (outcome.problems.empty())
            outcome.problems.add(1, "no header line");
        return false;
    }
    if (importer.stopped)
        return false;
    importer.checkindex();
    importer.missingteams();
    if (!outcome.problems.empty())
        return false;
    importer.warnnames();
    importer.warnratings();
    std::memcpy(table, importer.edited, sizeof importer.edited);
    return true;
}

// The records of text, separated as outcome.dialect says, applied to table.
bool importtext(const std::string& text, TeamTable& table, ImportOutcome& outcome,
                const NameSource& names) {
    return importrecords(
        table, outcome, names, nullptr,
        [&](const Importer&, const std::function<void(const CsvRecord&)>& onrecord) {
            readcsv(text, outcome.dialect.separator, outcome.problems, onrecord, widestheader + 1);
        });
}

// A sheet's rows as records, one per row, so a fault's line is its row. A
// row after the header is as wide as it, so an empty cell at its end is a
// field like any other.
bool importrows(const SheetRows& sheet, TeamTable& table, ImportOutcome& outcome,
                const NameSource& names) {
    outcome.dialect.separator = ',';
    return importrecords(
        table, outcome, names, &sheet,
        [&](const Importer& importer, const std::function<void(const CsvRecord&)>& onrecord) {
            CsvRecord record;
            for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
                const std::vector<SheetCell>& cells = sheet.rows[r];
                std::size_t width = cells.size();
                while (width > 0 && cells[width - 1].kind == CellKind::empty)
                    --width;
                if (importer.sawheader && !importer.stopped)
                    width = std::max(width, importer.columns.size());
                record.line = static_cast<int>(r + 1);
                record.count = width;
                record.fields.assign(width, std::string());
                for (std::size_t c = 0; c < std::min(width, cells.size()); ++c)
                    record.fields[c] = sheet.text(cells[c]);
                onrecord(record);
            }
        });
}

} // namespace

bool importtable(std::string_view bytes, TeamTable& table, ImportOutcome& outcome,
                 const NameSource& names) {
    std::string text;
    std::string problem;
    if (isspreadsheetfile(bytes)) {
        SheetRows sheet;
        if (!readspreadsheet(bytes, sheet, problem)) {
            outcome.problems.add(0, problem);
            return false;
        }
        outcome.spreadsheet = true;
        outcome.sheetname = sheet.sheetname;
        return importrows(sheet, table, outcome, names);
    }
    if (!decodetext(bytes, text, outcome.dialect, problem)) {
        outcome.problems.add(0, problem);
        return false;
    }
    // Excel's "sep=;" first line names the separator; the line itself is
    // left blank, so the lines keep their numbers.
    std::size_t sepline = text.starts_with("sep=") ? text.find_first_of("\r\n") : text.npos;
    if (sepline == 5 || (text.starts_with("sep=") && text.size() == 5)) {
        outcome.dialect.separator = text[4];
        text.erase(0, 5);
    } else {
        outcome.dialect.separator = detectseparator(text);
        int rowline = 0;
        std::string mixed = mixedseparators(text, outcome.dialect.separator, rowline);
        if (!mixed.empty()) {
            outcome.problems.add(rowline, mixed);
            return false;
        }
    }

    return importtext(text, table, outcome, names);
}

std::vector<std::string> tablechanges(const TeamTable& before, const TeamTable& after) {
    std::vector<std::string> changes;
    for (int index = 0; index < teamcount; ++index) {
        for (int column = columnperformance; column < columncount; ++column) {
            if (isname(column))
                continue;
            ValueField field = valuefield(column);
            long old = field.get(before[index]);
            long now = field.get(after[index]);
            if (old != now)
                changes.push_back(teamlabel(after, index) + ": " + columnname(column) + " " +
                                  std::to_string(old) + " -> " + std::to_string(now));
        }
    }
    return changes;
}

std::vector<CsvProblem> duplicateseats(const TeamTable& table, const int (&teamline)[teamcount]) {
    std::vector<CsvProblem> clashes;
    auto seatname = [](int index, int seat) {
        return "team " + std::to_string(index + 1) + " seat " + std::to_string(seat + 1);
    };
    for (int later = 0; later < 2 * teamcount; ++later) {
        int8_t number = table[later / 2].drivernumber[later % 2];
        if (number == 0)
            continue;
        // Compared as bytes, as the save's own test does.
        for (int earlier = 0; earlier < later; ++earlier) {
            if (static_cast<uint8_t>(table[earlier / 2].drivernumber[earlier % 2]) !=
                static_cast<uint8_t>(number))
                continue;
            clashes.push_back({teamline[later / 2],
                               "driver number " + std::to_string(number) + " of " +
                                   seatname(later / 2, later % 2) + " is also the number of " +
                                   seatname(earlier / 2, earlier % 2) + " (line " +
                                   std::to_string(teamline[earlier / 2]) + ")"});
            break;
        }
    }
    return clashes;
}
