// Spreadsheet files for a build without libzip and expat: recognised, and
// refused with a message that says so.
#include "table/spreadsheet.h"

bool isspreadsheetfile(std::string_view bytes) {
    return bytes.starts_with("PK\x03\x04") || bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

bool readspreadsheet(std::string_view, SheetRows& sheet, std::string& problem) {
    sheet = {};
    problem = "it is a spreadsheet's own file, which this pado-table was built without; save "
              "it as CSV";
    return false;
}

std::string columnletters(std::size_t column) {
    std::string letters;
    for (std::size_t left = column + 1; left > 0; left = (left - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (left - 1) % 26));
    return letters;
}
