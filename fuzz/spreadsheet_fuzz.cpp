// Fuzzes the reader of spreadsheet files (.xlsx and .ods) and the import
// through it: the input is the bytes of a file, read as pado-table import
// reads one. Checked after each input: a read that fails says why; one that
// succeeds has at least one row, no cell past the bounds, each cell's text
// inside the sheet's texts and no more text than their bound; an import
// with faults leaves the table alone.
#include "fuzzsupport.h"

#include "core/teamtable.h"
#include "files/namefile.h"
#include "files/settings.h"
#include "sample/samplegame.h"
#include "table/spreadsheet.h"
#include "table/table.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

TeamTable loaded;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enterprivatedirectory(argc, argv);
    std::string error;
    FUZZ_CHECK(writesamplegame(privatedirectory(), GameVersion::first, error));
    FUZZ_CHECK(loadgamedata() == exitok);
    FUZZ_CHECK(readnames(samplenamefilename) == exitok);
    std::memcpy(loaded, teamtable, sizeof loaded);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SheetRows sheet;
    std::string problem;
    if (readspreadsheet(bytes, sheet, problem)) {
        FUZZ_CHECK(problem.empty());
        FUZZ_CHECK(!sheet.rows.empty() && sheet.rows.size() <= sheetrows);
        FUZZ_CHECK(sheet.texts.size() <= sheettext);
        std::size_t shown = 0;
        for (const auto& row : sheet.rows) {
            FUZZ_CHECK(row.size() <= sheetcolumns);
            for (const SheetCell& cell : row) {
                FUZZ_CHECK(cell.offset <= sheet.texts.size() &&
                           cell.size <= sheet.texts.size() - cell.offset);
                // An empty cell shows nothing, and every other something.
                FUZZ_CHECK((cell.kind == CellKind::empty) == (cell.size == 0));
                shown += cell.size;
            }
        }
        FUZZ_CHECK(shown <= sheettext);
    } else {
        FUZZ_CHECK(!problem.empty());
    }
    TeamTable table;
    std::memcpy(table, loaded, sizeof table);
    ImportOutcome outcome;
    bool accepted = importtable(bytes, table, outcome);
    FUZZ_CHECK(accepted == outcome.problems.empty());
    if (!accepted)
        FUZZ_CHECK(std::memcmp(table, loaded, sizeof table) == 0);
    return 0;
}
