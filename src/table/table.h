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

// The whole table: the same table gives the same bytes.
std::string exporttable(const TeamTable& table);

// Applies the text to table. A field may hold the value the table has, or a
// changed value in the range the editor steps it in; names are for reading
// only and are not applied. Every fault found goes to problems; table is
// changed only when there is none. teamline receives the line of each team's
// row.
bool importtable(std::string_view text, TeamTable& table, std::vector<CsvProblem>& problems,
                 int (&teamline)[teamcount]);

// Every pair of seats that share a nonzero driver number, as "number N of team
// T seat S (line L) is also ..." texts reported at the later seat's line.
std::vector<CsvProblem> duplicateseats(const TeamTable& table, const int (&teamline)[teamcount]);
