// The first sheet of a spreadsheet's own file, an Office Open XML workbook
// (.xlsx) or an OpenDocument spreadsheet (.ods), as rows of cell texts, read
// with libzip and expat within fixed bounds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether the bytes are a ZIP archive, or the compound file Office puts an
// encrypted workbook (and an old .xls) in: what readspreadsheet reads or
// refuses with its own message.
bool isspreadsheetfile(std::string_view bytes);

struct SheetRows {
    std::string sheetname;
    // Row r (from 1) is rows[r - 1], its cells by column from A; cells not
    // in the file are empty.
    std::vector<std::vector<std::string>> rows;
};

// No part of an archive is read past this many unpacked bytes.
constexpr std::size_t largestpart = 16 * 1024 * 1024;
// Cells past these lie outside any team table.
constexpr std::size_t sheetcolumns = 64;
constexpr std::size_t sheetrows = 10000;

// Reads the first sheet. Numbers are taken as the file stores them, shared
// and inline strings as their text, formulas by their cached value. False
// with problem for what cannot be read: a damaged archive, one that is no
// spreadsheet, an encrypted one, a part over its bound, a shared string that
// does not exist, a cell past the bounds above.
bool readspreadsheet(std::string_view bytes, SheetRows& sheet, std::string& problem);

// A column's letters: 0 is A, 26 is AA.
std::string columnletters(std::size_t column);
