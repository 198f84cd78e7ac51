// The first sheet of a spreadsheet's own file, an Office Open XML workbook
// (.xlsx) or an OpenDocument spreadsheet (.ods), as rows of cell texts, read
// with libzip and expat within fixed bounds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Whether the bytes are a ZIP archive, or the compound file Office puts an
// encrypted workbook (and an old .xls) in: what readspreadsheet reads or
// refuses with its own message.
bool isspreadsheetfile(std::string_view bytes);

// What a cell holds, as its spreadsheet stores it. A formula is its
// computed result; formula stands for one whose result the file does not
// hold (none stored, or the workbook asks to be computed when opened).
enum class CellKind : uint8_t { empty, number, text, truth, date, time, error, formula };

// A cell: its kind and where its text lies in SheetRows::texts. The text of
// a number is its stored value (a whole one in plain digits), of a truth
// value TRUE or FALSE, of a date YYYY-MM-DD (with hh:mm:ss when it has a
// time of day), of a time h:mm:ss, of an error value its code (#DIV/0!), of
// a formula "=" and the formula.
struct SheetCell {
    CellKind kind = CellKind::empty;
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct SheetRows {
    std::string sheetname;
    // Every cell's text, each stored once however many cells show it.
    std::string texts;
    // Row r (from 1) is rows[r - 1], its cells by column from A; cells not
    // in the file are empty.
    std::vector<std::vector<SheetCell>> rows;
    std::string_view text(const SheetCell& cell) const {
        return std::string_view(texts).substr(cell.offset, cell.size);
    }
};

// No part of an archive is read past this many unpacked bytes.
constexpr std::size_t largestpart = 16 * 1024 * 1024;
// Cells past these lie outside any team table.
constexpr std::size_t sheetcolumns = 64;
constexpr std::size_t sheetrows = 10000;
// The text a sheet may hold, both as stored and as its cells show it (a
// text repeated in many cells counted in each): far more than any team table.
constexpr std::size_t sheettext = 4 * 1024 * 1024;

// Reads the first sheet within the bounds above, whatever the file's
// repetitions and shared strings name.
// Cells are told by what they hold (see SheetCell). False with problem for
// what cannot be read: a damaged archive, one that is no spreadsheet, an
// encrypted one, a part or a sheet's text over its bound, elements nested
// deeper than any spreadsheet's, a shared string
// that does not exist, a value in a cell past the bounds above.
bool readspreadsheet(std::string_view bytes, SheetRows& sheet, std::string& problem);

// A column's letters: 0 is A, 26 is AA.
std::string columnletters(std::size_t column);
