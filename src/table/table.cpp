// The team table as comma-separated values.
#include "table/table.h"

#include "edit/values.h"

#include <cstdint>
#include <cstring>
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

void appendutf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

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

// The value of a field as a signed decimal number: an optional minus and one
// or more digits, nothing else. Beyond nine digits the value is held at a
// billion, which is outside every range.
bool parsenumber(const std::string& text, long& value) {
    std::size_t at = text.starts_with('-') ? 1 : 0;
    if (at == text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        if (value < 1000000000)
            value = value * 10 + (text[i] - '0');
    }
    if (value > 1000000000)
        value = 1000000000;
    if (at == 1)
        value = -value;
    return true;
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

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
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

std::string exporttable(const TeamTable& table) {
    std::vector<std::string> fields;
    for (int column = 0; column < columncount; ++column)
        fields.push_back(columnname(column));
    std::string text = csvline(fields);
    for (int index = 0; index < teamcount; ++index) {
        const TeamRecord& team = table[index];
        for (int column = 0; column < columncount; ++column) {
            if (column == columnteam)
                fields[column] = std::to_string(index + 1);
            else if (column == columnteamname)
                fields[column] = cp437toutf8(team.teamname, sizeof team.teamname);
            else if (column == columndriver1 || column == columndriver2)
                fields[column] = cp437toutf8(team.drivername[column == columndriver2],
                                             sizeof team.drivername[0]);
            else
                fields[column] = std::to_string(valuefield(column).get(team));
        }
        text += csvline(fields);
    }
    return text;
}

bool importtable(std::string_view text, TeamTable& table, std::vector<CsvProblem>& problems,
                 int (&teamline)[teamcount]) {
    std::size_t before = problems.size();
    std::vector<CsvRecord> records = readcsv(text, problems);
    if (records.empty()) {
        if (problems.size() == before)
            problems.push_back({1, "no header line"});
        return false;
    }
    // A header lost to a quoting fault would make the first row pass for one.
    for (std::size_t i = before; i < problems.size(); ++i)
        if (problems[i].line < records[0].line)
            return false;

    // The header: which column each field holds.
    const CsvRecord& header = records[0];
    std::vector<int> columns;
    int teamfield = -1;
    int headerline[columncount] = {};
    for (const std::string& name : header.fields) {
        int found = -1;
        for (int column = 0; column < columncount && found < 0; ++column)
            if (name == columnname(column))
                found = column;
        if (found < 0)
            problems.push_back({header.line, "unknown column " + quoted(name)});
        else if (headerline[found])
            problems.push_back({header.line, "column " + quoted(name) + " given twice"});
        else
            headerline[found] = header.line;
        if (found == columnteam && teamfield < 0)
            teamfield = static_cast<int>(columns.size());
        columns.push_back(found);
    }
    if (teamfield < 0) {
        problems.push_back({header.line, "no column \"team\""});
        return false;
    }

    TeamTable edited;
    std::memcpy(edited, table, sizeof edited);
    for (int& line : teamline)
        line = 0;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        const int line = record.line;
        long number = 0;
        if (record.fields.size() != columns.size()) {
            problems.push_back({line, std::to_string(record.fields.size()) +
                                          " fields where the header has " +
                                          std::to_string(columns.size())});
            // The row still names its team when it can, so the team is not
            // reported missing as well.
            if (static_cast<std::size_t>(teamfield) < record.fields.size() &&
                parsenumber(record.fields[teamfield], number) && number >= 1 &&
                number <= teamcount && !teamline[number - 1])
                teamline[number - 1] = line;
            continue;
        }
        const std::string& teamtext = record.fields[teamfield];
        if (!parsenumber(teamtext, number)) {
            problems.push_back({line, "team " + quoted(teamtext) + " is not a number"});
            continue;
        }
        if (number < 1 || number > teamcount) {
            problems.push_back(
                {line, "team " + teamtext + " is not one of 1.." + std::to_string(teamcount)});
            continue;
        }
        const int index = static_cast<int>(number - 1);
        if (teamline[index]) {
            problems.push_back({line, "team " + std::to_string(number) +
                                          " given twice (first on line " +
                                          std::to_string(teamline[index]) + ")"});
            continue;
        }
        teamline[index] = line;
        TeamRecord& team = edited[index];
        for (std::size_t f = 0; f < columns.size(); ++f) {
            int column = columns[f];
            if (column < 0 || column == columnteam || isname(column))
                continue;
            const std::string& fieldtext = record.fields[f];
            const std::string where = columnname(column) + " of team " + std::to_string(number);
            long value = 0;
            if (!parsenumber(fieldtext, value)) {
                problems.push_back({line, where + ": " + quoted(fieldtext) + " is not a number"});
                continue;
            }
            ValueField field = valuefield(column);
            long loaded = field.get(table[index]);
            // The loaded value stays acceptable even where it lies outside
            // the range, so an unchanged export always reads back.
            if (value != loaded && (value < field.low || value > field.high)) {
                problems.push_back({line, where + ": " + fieldtext + " is outside " +
                                              std::to_string(field.low) + ".." +
                                              std::to_string(field.high) + " (it was " +
                                              std::to_string(loaded) + ")"});
                continue;
            }
            field.set(team, value);
        }
    }
    // The teams without a row, in one message at the last record, with runs
    // of three or more written as ranges.
    std::string missing;
    int missingcount = 0;
    for (int index = 0; index < teamcount; ++index) {
        if (teamline[index])
            continue;
        int end = index;
        while (end + 1 < teamcount && !teamline[end + 1])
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
        problems.push_back(
            {records.back().line,
             (missingcount == 1 ? "no row for team " : "no rows for teams ") + missing});

    if (problems.size() != before)
        return false;
    std::memcpy(table, edited, sizeof edited);
    return true;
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
