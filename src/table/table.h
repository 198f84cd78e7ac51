// The team table as comma-separated values: one header line, then one line
// per team in table order, with its performance, both seats (number, driver
// name, Q and R rating) and the sixteen livery colours.
#pragma once

#include "core/teamtable.h"
#include "table/csv.h"

#include <string>
#include <string_view>
#include <vector>

// A name of the table (NUL-padded, code page 437) as UTF-8, up to its first
// NUL. Bytes 0x01..0x1F and 0x7F become the symbols code page 437 shows for
// them, as the editor's font draws them, so no control character reaches the text.
std::string cp437toutf8(const char* bytes, std::size_t size);

// The whole table: the same table gives the same bytes. A name that a
// spreadsheet would take for a formula (starting with =, +, - or @) gets a
// leading apostrophe. For Excel, the text starts with a UTF-8 byte order mark
// and its lines end in a carriage return and a line feed.
std::string exporttable(const TeamTable& table, bool forexcel = false);

// The columns of the export in order: each one's header name, whether it
// holds a name (text, never imported) or a livery colour, and the range an
// import takes a changed value in (1..20 for the team column).
struct TableColumn {
    std::string name;
    bool isname = false;
    bool iscolour = false;
    long low = 0;
    long high = 0;
};
std::vector<TableColumn> tablecolumns();
// One team's row of the export, field by field as text. With guardformulas a
// name that a spreadsheet would take for a formula gets its apostrophe.
std::vector<std::string> tablerow(const TeamTable& table, int index, bool guardformulas);

// Where the names of the table come from, for the warnings of an import that
// finds other names in the file: the name file's path and its driver names
// by number (1 first, as UTF-8), as far as they could be read.
struct NameSource {
    std::string path;
    std::vector<std::string> drivers;
};

// What an import found.
struct ImportOutcome {
    CsvDialect dialect;
    // For a spreadsheet's own file (.xlsx, .ods): its first sheet's name;
    // lines are then its rows and fields its columns.
    bool spreadsheet = false;
    std::string sheetname;
    // Faults: with any, the table is left as it was.
    CsvProblems problems;
    // Names that differ from the name file's, and ratings set where the game
    // keeps none; they change nothing.
    CsvProblems warnings;
    // The line of each team's row.
    int teamline[teamcount] = {};
};

// Applies the file's bytes to table. A spreadsheet's own file (.xlsx or
// .ods, by its content) is read by its first sheet. The separator (comma, semicolon or tab)
// is the header line's, and a UTF-16 file with a byte order mark is read as
// such. Header names match without regard to case or surrounding spaces. A
// field may hold the value the table has, or a changed value in the range
// the editor steps it in, as a whole number with or without surrounding
// spaces and a fraction of zeros (550.0; 550,0 where commas do not separate).
// Names are for reading only and are not applied. Every fault found goes to
// outcome.problems; table is changed only when there is none.
bool importtable(std::string_view bytes, TeamTable& table, ImportOutcome& outcome,
                 const NameSource& names = {});

// Every value that differs, team by team in the order of the columns, as
// "team 5 (Meridian): performance 684 -> 700".
std::vector<std::string> tablechanges(const TeamTable& before, const TeamTable& after);

// Every pair of seats that share a nonzero driver number, as "number N of team
// T seat S (line L) is also ..." texts reported at the later seat's line.
std::vector<CsvProblem> duplicateseats(const TeamTable& table, const int (&teamline)[teamcount]);
