// Fuzzes the CSV reader and the import of the team table: the input is the
// text of a CSV file, applied to the sample game's table as pado-table import
// applies it. Checked after each input: records and faults carry lines of the
// text; records without a fault read back the same once written; an import
// with faults leaves the table alone; an accepted one changes only the value
// fields, each to its loaded value or into the editor's range, and its export
// imports again without a fault and without a change.
#include "fuzzsupport.h"

#include "core/teamtable.h"
#include "edit/values.h"
#include "files/namefile.h"
#include "files/settings.h"
#include "samplegame.h"
#include "table/csv.h"
#include "table/table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The sample game's table as loaded at start-up.
TeamTable loaded;

bool inrange(long value, long loadedvalue, long low, long high) {
    return value == loadedvalue || (low <= value && value <= high);
}

void checkrecords(std::string_view text) {
    std::vector<CsvProblem> problems;
    std::vector<CsvRecord> records = readcsv(text, problems);
    const int lastline = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    int previous = 0;
    for (const CsvRecord& record : records) {
        FUZZ_CHECK(record.line > previous && record.line <= lastline);
        FUZZ_CHECK(!record.fields.empty());
        previous = record.line;
    }
    for (const CsvProblem& problem : problems)
        FUZZ_CHECK(problem.line >= 1 && problem.line <= lastline);
    if (!problems.empty())
        return;
    std::string written;
    for (const CsvRecord& record : records)
        written += csvline(record.fields);
    std::vector<CsvProblem> again;
    std::vector<CsvRecord> reread = readcsv(written, again);
    FUZZ_CHECK(again.empty());
    FUZZ_CHECK(reread.size() == records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        FUZZ_CHECK(reread[i].fields == records[i].fields);
}

void checkimport(std::string_view text) {
    TeamTable table;
    std::memcpy(table, loaded, sizeof table);
    std::vector<CsvProblem> problems;
    int teamline[teamcount];
    bool accepted = importtable(text, table, problems, teamline);
    FUZZ_CHECK(accepted == problems.empty());
    if (!accepted) {
        FUZZ_CHECK(std::memcmp(table, loaded, sizeof table) == 0);
        return;
    }
    for (int index = 0; index < teamcount; ++index) {
        const TeamRecord& team = table[index];
        const TeamRecord& before = loaded[index];
        FUZZ_CHECK(teamline[index] >= 2);
        FUZZ_CHECK(std::memcmp(team.teamname, before.teamname, sizeof team.teamname) == 0);
        FUZZ_CHECK(team.padding == before.padding);
        FUZZ_CHECK(std::memcmp(team.drivername, before.drivername, sizeof team.drivername) == 0);
        FUZZ_CHECK(std::memcmp(team.reserved, before.reserved, sizeof team.reserved) == 0);
        FUZZ_CHECK(
            inrange(team.performance, before.performance, lowestperformance, highestperformance));
        for (int seat = 0; seat < 2; ++seat) {
            FUZZ_CHECK(inrange(team.drivernumber[seat], before.drivernumber[seat], 0,
                               highestdrivernumber));
            FUZZ_CHECK(
                inrange(team.qrating[seat], before.qrating[seat], lowestrating, highestrating));
            FUZZ_CHECK(
                inrange(team.rrating[seat], before.rrating[seat], lowestrating, highestrating));
        }
    }
    TeamTable again;
    std::memcpy(again, table, sizeof again);
    std::vector<CsvProblem> reimport;
    FUZZ_CHECK(importtable(exporttable(table), again, reimport, teamline));
    FUZZ_CHECK(std::memcmp(again, table, sizeof again) == 0);
}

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
    std::string_view text(reinterpret_cast<const char*>(data), size);
    checkrecords(text);
    checkimport(text);
    return 0;
}
