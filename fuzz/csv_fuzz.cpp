// Fuzzes the CSV reader and the import of the team table: the input is the
// bytes of a CSV file, applied to the sample game's table as pado-table import
// applies it, encoding and separator found as the import finds them. Checked
// after each input: the separator is one of the three; records and faults
// carry lines of the text; records without a fault read back the same once
// written with that separator; no more faults are kept than the limit; an
// import with faults leaves the table alone; an accepted one changes only the
// value fields, each to its loaded value or into the editor's range, and its
// export (plain and for Excel) imports again without a fault and without a
// change.
#include "fuzzsupport.h"

#include "core/teamtable.h"
#include "edit/values.h"
#include "files/namefile.h"
#include "files/settings.h"
#include "sample/samplegame.h"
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

// The lines of a text as the reader counts them: a line feed, a carriage
// return and a line feed, or a carriage return alone each end one.
int countlines(std::string_view text) {
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++lines;
    return lines;
}

// The record's fields written with separator, read back through the reader.
std::string writtenwith(const std::vector<CsvRecord>& records, char separator) {
    std::string written;
    for (const CsvRecord& record : records) {
        std::string line = csvline(record.fields);
        if (separator != ',') {
            // csvline quotes every field holding a separator of any kind,
            // so outside quotes only the commas it put between fields remain.
            bool inquotes = false;
            for (char& c : line) {
                if (c == '"')
                    inquotes = !inquotes;
                else if (c == ',' && !inquotes)
                    c = separator;
            }
        }
        written += line;
    }
    return written;
}

void checkrecords(std::string_view bytes) {
    std::string text;
    std::string problem;
    CsvDialect dialect;
    if (!decodetext(bytes, text, dialect, problem)) {
        FUZZ_CHECK(!problem.empty());
        return;
    }
    char separator = detectseparator(text);
    FUZZ_CHECK(separator == ',' || separator == ';' || separator == '\t');
    CsvProblems problems;
    std::vector<CsvRecord> records = readcsv(text, separator, problems);
    FUZZ_CHECK(problems.kept.size() <= problems.limit && problems.kept.size() <= problems.total);
    const int lastline = countlines(text);
    int previous = 0;
    for (const CsvRecord& record : records) {
        FUZZ_CHECK(record.line > previous && record.line <= lastline);
        FUZZ_CHECK(!record.fields.empty() && record.fields.size() == record.count);
        previous = record.line;
    }
    for (const CsvProblem& found : problems.listed())
        FUZZ_CHECK(found.line >= 1 && found.line <= lastline);
    if (!problems.empty())
        return;
    std::string written = writtenwith(records, separator);
    CsvProblems again;
    std::vector<CsvRecord> reread = readcsv(written, separator, again);
    FUZZ_CHECK(again.empty());
    FUZZ_CHECK(reread.size() == records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        FUZZ_CHECK(reread[i].fields == records[i].fields);
}

void checkimport(std::string_view text) {
    TeamTable table;
    std::memcpy(table, loaded, sizeof table);
    ImportOutcome outcome;
    bool accepted = importtable(text, table, outcome);
    FUZZ_CHECK(accepted == outcome.problems.empty());
    FUZZ_CHECK(outcome.problems.kept.size() <= outcome.problems.limit);
    if (!accepted) {
        FUZZ_CHECK(std::memcmp(table, loaded, sizeof table) == 0);
        return;
    }
    for (int index = 0; index < teamcount; ++index) {
        const TeamRecord& team = table[index];
        const TeamRecord& before = loaded[index];
        FUZZ_CHECK(outcome.teamline[index] >= 2);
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
    for (bool forexcel : {false, true}) {
        TeamTable again;
        std::memcpy(again, table, sizeof again);
        ImportOutcome reimport;
        FUZZ_CHECK(importtable(exporttable(table, forexcel), again, reimport));
        FUZZ_CHECK(std::memcmp(again, table, sizeof again) == 0);
        FUZZ_CHECK(reimport.warnings.empty());
        FUZZ_CHECK(tablechanges(table, again).empty());
    }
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
