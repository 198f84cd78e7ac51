// pado-table: the CSV reader and writer, the code page 437 names, and the
// program itself against the editor's own saves.
#include "harness.h"

#include "core/teamtable.h"
#include "files/gametables.h"
#include "files/journal.h"
#include "files/namefile.h"
#include "files/save.h"
#include "files/settings.h"
#include "sample/samplegame.h"
#include "screen/cartables.h"
#include "table/csv.h"
#include "table/table.h"
#include "table/unchanged.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iconv.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(text.substr(start, end - start));
    if (start < text.size())
        result.push_back(text.substr(start));
    return result;
}

constexpr const char* click = "release\nwait 400\n";
std::string clickat(int x, int y) {
    return "press " + std::to_string(x) + " " + std::to_string(y) + "\n" + click;
}
const std::string saveandleave = "press 624 0\nrelease\nwait 2000\npress 624 192\n";

// Saves with "W" and leaves, in pado-headless, after the presses of edits.
RunResult editandsave(const TempDir& dir, const std::string& edits) {
    return runheadless(dir, edits + saveandleave, {samplenamefilename});
}

// The CSV as records of fields, for editing a field by column name.
struct Sheet {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    explicit Sheet(const std::string& text) {
        std::vector<CsvProblem> problems;
        std::vector<CsvRecord> records = readcsv(text, problems);
        EXPECT_TRUE(problems.empty());
        header = records.at(0).fields;
        for (std::size_t i = 1; i < records.size(); ++i)
            rows.push_back(records[i].fields);
    }
    std::string& at(int team, const std::string& column) {
        auto found = std::find(header.begin(), header.end(), column);
        EXPECT_NE(found, header.end()) << column;
        return rows.at(team).at(found - header.begin());
    }
    std::string text() const {
        std::string result = csvline(header);
        for (const auto& row : rows)
            result += csvline(row);
        return result;
    }
};

// The files a save writes, as they stand in dir.
struct SavedFiles {
    std::vector<uint8_t> settings;
    std::vector<uint8_t> game;
    explicit SavedFiles(const TempDir& dir)
        : settings(readbytes(dir / "pado.dta")), game(readbytes(dir / "gp.exe")) {}
    bool operator==(const SavedFiles&) const = default;
};

// Two copies of the same game directory.
void makepair(const TempDir& a, const TempDir& b, GameVersion build,
              const std::vector<uint8_t>& settings) {
    for (const TempDir* dir : {&a, &b}) {
        makesamplegame(*dir, build);
        if (!settings.empty())
            writebytes(*dir / "pado.dta", settings);
    }
}

// What a first save of a fresh sample game writes besides the values, as
// import --dry-run lists it.
const std::string firstsavewrites = "would create pado.dta\n"
                                    "would make gp.bak (the game as it is now)\n"
                                    "would write gp.exe's tables (a first save marks them)\n";

TEST(TableCsv, ReadsRecordsAndFindsEveryQuotingFault) {
    const struct {
        const char* text;
        // Records as "line:field|field|..."; problems as their lines.
        std::vector<std::string> records;
        std::vector<int> problemlines;
    } cases[] = {
        {"a,b\n1,2\n", {"1:a|b", "2:1|2"}, {}},
        {"a,b\r\n1,2\r\n", {"1:a|b", "2:1|2"}, {}},
        {"a,b", {"1:a|b"}, {}},
        {"\xEF\xBB\xBF"
         "a,b\n",
         {"1:a|b"},
         {}},
        {"a\n\n\nb\n", {"1:a", "4:b"}, {}},
        {"a,\n,\n", {"1:a|", "2:|"}, {}},
        {"\"\"\n", {"1:"}, {}},
        {"\"x,y\",\"say \"\"hi\"\"\"\n", {"1:x,y|say \"hi\""}, {}},
        {"\"two\nlines\",b\nc,d\n", {"1:two\nlines|b", "3:c|d"}, {}},
        {"a\rb,c\rd\r\n\re\n", {"1:a", "2:b|c", "3:d", "5:e"}, {}},
        {"\"x\ry\"\r2\r", {"1:x\ry", "3:2"}, {}},
        {"a\"b,c\nd\n", {"1:a\"b|c", "2:d"}, {}},
        {"\"a\"b,c\nd\n", {"2:d"}, {1}},
        {"x\n\"a\nb\"c,d\ne\n", {"1:x", "4:e"}, {3}},
        {"a\n\"open,b\nc\n", {"1:a"}, {2}},
        {"a\"\nb\"\nc\n", {"1:a\"", "2:b\"", "3:c"}, {}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<CsvProblem> problems;
        std::vector<CsvRecord> records = readcsv(c.text, problems);
        std::vector<std::string> got;
        for (const CsvRecord& record : records) {
            std::string joined = std::to_string(record.line) + ":";
            for (std::size_t i = 0; i < record.fields.size(); ++i)
                joined += (i ? "|" : "") + record.fields[i];
            got.push_back(joined);
        }
        std::vector<int> problemlines;
        for (const CsvProblem& problem : problems)
            problemlines.push_back(problem.line);
        EXPECT_EQ(got, c.records) << c.text;
        EXPECT_EQ(problemlines, c.problemlines) << c.text;
    }
}

// Past its limit, the list keeps the faults of the earliest lines, however
// late each was found, and on one line the order they were found in.
TEST(TableCsv, ProblemsPastTheLimitKeepTheEarliestLines) {
    CsvProblems problems;
    problems.limit = 4;
    const std::vector<std::pair<int, const char*>> added = {
        {9, "i"},  {5, "e"},  {12, "l"},   {5, "e2"}, {7, "g"}, {1, "a"},
        {11, "k"}, {5, "e3"}, {0, "file"}, {3, "c"},  {8, "h"}, {2, "b"},
    };
    for (const auto& [line, what] : added)
        problems.add(line, what);
    std::vector<std::string> kept;
    for (const CsvProblem& problem : problems.listed())
        kept.push_back(std::to_string(problem.line) + " " + problem.what);
    EXPECT_EQ(kept, (std::vector<std::string>{"0 file", "1 a", "2 b", "3 c"}));
    EXPECT_EQ(problems.total, added.size());

    CsvProblems sameline;
    sameline.limit = 3;
    for (const char* what : {"first", "second", "third", "fourth"})
        sameline.add(6, what);
    sameline.add(4, "earlier");
    kept.clear();
    for (const CsvProblem& problem : sameline.listed())
        kept.push_back(std::to_string(problem.line) + " " + problem.what);
    EXPECT_EQ(kept, (std::vector<std::string>{"4 earlier", "6 first", "6 second"}));

    // A fault that takes the place of a later one is later than the rest.
    CsvProblems replaced;
    replaced.limit = 3;
    for (int line : {10, 20, 30, 25, 22, 21})
        replaced.add(line, "");
    kept.clear();
    for (const CsvProblem& problem : replaced.listed())
        kept.push_back(std::to_string(problem.line));
    EXPECT_EQ(kept, (std::vector<std::string>{"10", "20", "21"}));

    CsvProblems none;
    none.limit = 0;
    none.add(1, "dropped");
    EXPECT_TRUE(none.listed().empty());
    EXPECT_FALSE(none.empty());
}

// The separator is the one the header line holds most, outside quotes; on
// a tie commas win, then semicolons.
TEST(TableCsv, TheSeparatorIsTheOneTheHeaderHoldsMost) {
    const struct {
        const char* text;
        char separator;
    } cases[] = {
        {"a,b,c\n1;2;3;4\n", ','},
        {"a;b;c\n", ';'},
        {"a\tb\tc\n", '\t'},
        {"abc\n", ','},
        {"", ','},
        {"a,b;c\n", ','},
        {"a\tb,c\n", ','},
        {"a\tb;c\n", ';'},
        {"a;b;c,d\tx\n", ';'},
        {"a\tb\tc,d;e\n", '\t'},
        {"a\tb\tc;d;e\n", ';'},
        {"\"a;b;c\",d\n", ','},
        {"\xEF\xBB\xBF\r\n\na;b\n", ';'},
        {"\r\r\n\na\tb\n", '\t'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detectseparator(c.text), c.separator) << c.text;
}

TEST(TableCsv, WrittenFieldsReadBackTheSame) {
    const std::vector<std::vector<std::string>> records = {
        {"plain", "with,comma", "with \"quotes\"", "two\nlines", "cr\r", ""},
        {""},
        {"\xEF\xBB\xBF"
         "mark",
         " spaced "},
        {"", ""},
    };
    std::string text;
    for (const auto& record : records)
        text += csvline(record);
    std::vector<CsvProblem> problems;
    std::vector<CsvRecord> read = readcsv(text, problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(read.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(read[i].fields, records[i]);
    EXPECT_EQ(csvfield("Kestrel"), "Kestrel");
    EXPECT_EQ(csvfield("a,b"), "\"a,b\"");
}

TEST(TableNames, CodePage437BecomesUtf8) {
    const struct {
        std::vector<uint8_t> bytes;
        const char* utf8;
    } cases[] = {
        {{'J', 0x82, 'r', 0x93, 'm', 'e'}, "J\u00e9r\u00f4me"},
        {{'M', 0x81, 'l', 'l', 'e', 'r', 0, 0, 0}, "M\u00fcller"},
        {{'P', 0xA4, 'a', 0, 'x', 'y'}, "P\u00f1a"},
        {{0x9A, 0xE1, 0x80}, "\u00dc\u00df\u00c7"},
        {{0x01, 0x1F, 0x7F, 0xFF}, "\u263a\u25bc\u2302\u00a0"},
        {{0, 'a'}, ""},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp437toutf8(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()),
                  c.utf8);

    // The upper half against the C library's own converter.
    iconv_t converter = iconv_open("UTF-8", "IBM437");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        char in = static_cast<char>(byte);
        char out[8] = {};
        char* inat = &in;
        char* outat = out;
        std::size_t inleft = 1, outleft = sizeof out;
        ASSERT_NE(iconv(converter, &inat, &inleft, &outat, &outleft), static_cast<size_t>(-1));
        EXPECT_EQ(cp437toutf8(&in, 1), std::string(out, outat)) << byte;
    }
    iconv_close(converter);
}

// A table of 20 teams with values inside every range, seat numbers 1..40.
void filltable(TeamTable& table) {
    std::memset(table, 0, sizeof table);
    for (int index = 0; index < teamcount; ++index) {
        TeamRecord& team = table[index];
        std::snprintf(team.teamname, sizeof team.teamname, "Team %d", index + 1);
        team.performance = static_cast<int16_t>(500 + index);
        for (int seat = 0; seat < 2; ++seat) {
            team.drivernumber[seat] = static_cast<int8_t>(2 * index + seat + 1);
            team.qrating[seat] = 20;
            team.rrating[seat] = 21;
        }
        for (int slot = 0; slot < 16; ++slot)
            team.livery[slot] = static_cast<uint8_t>(slot + index);
    }
}

// Text decoding at every edge of its encodings, against Python 3's codecs as
// the reference (the expected texts are what they gave for the same bytes):
// UTF-16 as bytes.decode("utf-16", "replace") after the byte order mark; a
// field shown in a message as bytes.decode("utf-8", "backslashreplace"),
// the escapes' hex in capitals; a name as bytes.decode("utf-8"), or where
// that fails bytes.decode("cp1252", "replace").
TEST(TableText, EncodingEdgesDecodeAsPythonsCodecsDo) {
    using namespace std::literals;
    const struct {
        bool bigendian;
        std::string_view units;
        const char* text;
    } utf16[] = {
        {false, "A\x00"sv, "A"},
        {true, "\x00\x41"sv, "A"},
        {false, "\xA3\x00"sv, "\xC2\xA3"},
        {true, "\x00\xA3"sv, "\xC2\xA3"},
        {false, "\xFF\xD7"sv, "\xED\x9F\xBF"},
        {true, "\xD7\xFF"sv, "\xED\x9F\xBF"},
        {false, "\x00\xE0"sv, "\xEE\x80\x80"},
        {true, "\xE0\x00"sv, "\xEE\x80\x80"},
        {false, "\xFF\xFF"sv, "\xEF\xBF\xBF"},
        {true, "\xFF\xFF"sv, "\xEF\xBF\xBF"},
        {false, "\x00\xD8\x00\xDC"sv, "\xF0\x90\x80\x80"},
        {true, "\xD8\x00\xDC\x00"sv, "\xF0\x90\x80\x80"},
        {false, "\xFF\xDB\xFF\xDF"sv, "\xF4\x8F\xBF\xBF"},
        {true, "\xDB\xFF\xDF\xFF"sv, "\xF4\x8F\xBF\xBF"},
        {false, "\x00\xD8\xFF\xDF"sv, "\xF0\x90\x8F\xBF"},
        {true, "\xD8\x00\xDF\xFF"sv, "\xF0\x90\x8F\xBF"},
        {false, "=\xD8\x00\xDE"sv, "\xF0\x9F\x98\x80"},
        {true, "\xD8=\xDE\x00"sv, "\xF0\x9F\x98\x80"},
        {false, "\x00\xD8\x41\x00"sv, "\xEF\xBF\xBD\x41"},
        {true, "\xD8\x00\x00\x41"sv, "\xEF\xBF\xBD\x41"},
        {false, "\x00\xDC"sv, "\xEF\xBF\xBD"},
        {true, "\xDC\x00"sv, "\xEF\xBF\xBD"},
        {false, "A\x00\x00\xDC"sv, "A\xEF\xBF\xBD"},
        {true, "\x00\x41\xDC\x00"sv, "A\xEF\xBF\xBD"},
        {false, "\xFF\xDF"sv, "\xEF\xBF\xBD"},
        {true, "\xDF\xFF"sv, "\xEF\xBF\xBD"},
        {false, "\x00\xD8\x00\xE0"sv, "\xEF\xBF\xBD\xEE\x80\x80"},
        {true, "\xD8\x00\xE0\x00"sv, "\xEF\xBF\xBD\xEE\x80\x80"},
        {false, "\xFF\xDB\xFF\xDB\x00\xDC"sv, "\xEF\xBF\xBD\xF4\x8F\xB0\x80"},
        {true, "\xDB\xFF\xDB\xFF\xDC\x00"sv, "\xEF\xBF\xBD\xF4\x8F\xB0\x80"},
        {false, "\x00\xDC\x00\xD8"sv, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {true, "\xDC\x00\xD8\x00"sv, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {false, "A\x00\xFF\xDB"sv, "A\xEF\xBF\xBD"},
        {true, "\x00\x41\xDB\xFF"sv, "A\xEF\xBF\xBD"},
        {false, "A\x00\x42"sv, "A\xEF\xBF\xBD"},
        {false, "\x00\xD8\x41"sv, "\xEF\xBF\xBD"},
        {true, "\x00\x41\x42"sv, "A\xEF\xBF\xBD"},
        {true, "\xD8\x00\x41"sv, "\xEF\xBF\xBD"},
        {false, "\x00\xDC\x41"sv, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {true, "\xDC\x00\x41"sv, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : utf16) {
        std::string bytes(c.bigendian ? "\xFE\xFF" : "\xFF\xFE");
        bytes += c.units;
        std::string text, problem;
        CsvDialect dialect;
        ASSERT_TRUE(decodetext(bytes, text, dialect, problem)) << problem;
        EXPECT_EQ(dialect.encoding, c.bigendian ? CsvEncoding::utf16be : CsvEncoding::utf16le);
        EXPECT_EQ(text, c.text) << showvalue(bytes);
    }

    const struct {
        const char* bytes;
        const char* shown;
    } utf8[] = {
        {"\xC2\xA3", "\"\xC2\xA3\""},
        {"\xC2\xBA", "\"\xC2\xBA\""},
        {"\xC2\xA0", "\"\xC2\xA0\""},
        {"\xC2\x80", "\"\xC2\x80\""},
        {"\xDF\xBF", "\"\xDF\xBF\""},
        {"\xC1\xBF", "\"\\xC1\\xBF\""},
        {"\xC0\x80", "\"\\xC0\\x80\""},
        {"\x80", "\"\\x80\""},
        {"\xBF", "\"\\xBF\""},
        {"\xE0\xA0\x80", "\"\xE0\xA0\x80\""},
        {"\xE0\x9F\xBF", "\"\\xE0\\x9F\\xBF\""},
        {"\xED\x9F\xBF", "\"\xED\x9F\xBF\""},
        {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},
        {"\xEE\x80\x80", "\"\xEE\x80\x80\""},
        {"\xEF\xBF\xBF", "\"\xEF\xBF\xBF\""},
        {"\xF0\x90\x80\x80", "\"\xF0\x90\x80\x80\""},
        {"\xF0\x8F\xBF\xBF", "\"\\xF0\\x8F\\xBF\\xBF\""},
        {"\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        {"\xF4\x90\x80\x80", "\"\\xF4\\x90\\x80\\x80\""},
        {"\xF5\x80\x80\x80", "\"\\xF5\\x80\\x80\\x80\""},
        {"\xFF", "\"\\xFF\""},
        {"\xE2\x82\x41", "\"\\xE2\\x82A\""},
        {"A\xF0\x9F\x98", "\"A\\xF0\\x9F\\x98\""},
        {"\xE2\x82\xE2\x82\xAC", "\"\\xE2\\x82\xE2\x82\xAC\""},
    };
    for (const auto& c : utf8)
        EXPECT_EQ(showfield(c.bytes), c.shown) << c.shown;

    // A name the file holds for driver 1 of team 1 and driver 2 of team 2,
    // seats whose loaded names are empty: the warnings show it as read, each
    // for its own column.
    const struct {
        const char* bytes;
        const char* name;
    } names[] = {
        {"\xC2\xA3 Ren\xC3\xA9", "\xC2\xA3 Ren\xC3\xA9"},
        {"\xA3 Ren\xE9", "\xC2\xA3 Ren\xC3\xA9"},
        {"Ren\xE9", "Ren\xC3\xA9"},
        {"\x80", "\xE2\x82\xAC"},
        {"\xC2\x80", "\xC2\x80"},
        {"a\x81\x62", "a\xEF\xBF\xBD\x62"},
        {"\xC1\xBF", "\xC3\x81\xC2\xBF"},
        {"\xC3(", "\xC3\x83("},
        {"\xF5x", "\xC3\xB5x"},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"x\xA0y", "x\xC2\xA0y"},
        {"Zo\xC3\xAB \xF0\x9F\x98\x80", "Zo\xC3\xAB \xF0\x9F\x98\x80"},
        {"\x9F\x8A", "\xC5\xB8\xC5\xA0"},
        {"\xE0\x80\x80", "\xC3\xA0\xE2\x82\xAC\xE2\x82\xAC"},
        // The first and last characters of each UTF-8 length that leads
        // with E0, ED, F0 or F4 are UTF-8; a byte sequence past them is not.
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},
        {"\xE0\x9F\xBF", "\xC3\xA0\xC5\xB8\xC2\xBF"},
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
        {"\xF0\x8F\xBF\xBF", "\xC3\xB0\xEF\xBF\xBD\xC2\xBF\xC2\xBF"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"\xF4\x90\x80\x80", "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC"},
        {"\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F\x90\x91\x92\x93\x94\x95"
         "\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F",
         "\xE2\x82\xAC\xEF\xBF\xBD\xE2\x80\x9A\xC6\x92\xE2\x80\x9E\xE2\x80\xA6\xE2\x80\xA0\xE2\x80"
         "\xA1\xCB\x86\xE2\x80\xB0\xC5\xA0\xE2\x80\xB9\xC5\x92\xEF\xBF\xBD\xC5\xBD\xEF\xBF\xBD\xEF"
         "\xBF\xBD\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA2\xE2\x80\x93\xE2\x80"
         "\x94\xCB\x9C\xE2\x84\xA2\xC5\xA1\xE2\x80\xBA\xC5\x93\xEF\xBF\xBD\xC5\xBE\xC5\xB8"},
    };
    for (const auto& c : names) {
        TeamTable table;
        filltable(table);
        Sheet sheet(exporttable(table));
        sheet.at(0, "driver1") = c.bytes;
        sheet.at(1, "driver2") = c.bytes;
        ImportOutcome outcome;
        EXPECT_TRUE(importtable(sheet.text(), table, outcome));
        std::vector<CsvProblem> warnings = outcome.warnings.listed();
        ASSERT_EQ(warnings.size(), 2u) << c.name;
        const std::string rest = " but \"\" in the name file; names are not imported, they "
                                 "come from the name file";
        EXPECT_EQ(warnings[0].line, 2);
        EXPECT_EQ(warnings[0].what,
                  "driver1 of team 1 is \"" + std::string(c.name) + "\" (driver number 1)" + rest);
        EXPECT_EQ(warnings[1].line, 3);
        EXPECT_EQ(warnings[1].what,
                  "driver2 of team 2 is \"" + std::string(c.name) + "\" (driver number 4)" + rest);
    }
}

// A seat given another driver's number takes that driver's name from the
// name file: the file showing it there, as a user who moved the driver would
// write it, gets no warning; a third name does.
TEST(TableImport, ANewNumbersNameComesFromTheNameFile) {
    TeamTable table;
    filltable(table);
    NameSource names;
    for (int number = 1; number <= 40; ++number)
        names.drivers.push_back("Driver " + std::to_string(number));
    for (int seat = 0; seat < 2; ++seat)
        for (int team = 0; team < teamcount; ++team)
            std::snprintf(table[team].drivername[seat], sizeof table[team].drivername[seat],
                          "Driver %d", table[team].drivernumber[seat]);
    const struct {
        const char* name;
        std::size_t warnings;
    } cases[] = {{"Driver 40", 0}, {"Driver 7", 1}};
    for (const auto& c : cases) {
        Sheet sheet(exporttable(table));
        // Seat 1 of team 1 (number 1) takes number 40, free since team 20's
        // seat 2 gives it up for 1.
        sheet.at(0, "number1") = "40";
        sheet.at(0, "driver1") = c.name;
        sheet.at(19, "number2") = "1";
        sheet.at(19, "driver2") = "Driver 1";
        TeamTable edited;
        std::memcpy(edited, table, sizeof table);
        ImportOutcome outcome;
        EXPECT_TRUE(importtable(sheet.text(), edited, outcome, names)) << c.name;
        EXPECT_EQ(outcome.warnings.listed().size(), c.warnings) << c.name;
    }
}

TEST(TableImport, ChangedValuesMustLieInTheEditorsRanges) {
    const struct {
        const char* column;
        const char* value;
        bool accepted;
    } cases[] = {
        {"performance", "100", true},
        {"performance", "999", true},
        {"performance", "99", false},
        {"performance", "1000", false},
        {"number1", "0", true},
        {"number2", "40", true},
        {"number1", "41", false},
        {"number2", "-1", false},
        {"q1", "1", true},
        {"r2", "34", true},
        {"q2", "0", false},
        {"r1", "35", false},
        {"colour1", "0", true},
        {"colour16", "255", true},
        {"colour7", "256", false},
        {"colour7", "-1", false},
        {"performance", "0777", true},
        {"performance", "+500", false},
        {"performance", " 500 ", true},
        {"performance", "550.0", true},
        {"performance", "550.", true},
        {"performance", "550.5", false},
        {"performance", "550,0", false},
        {"performance", "5 50", false},
        {"performance", ".0", false},
        {"performance", "99999999999999999999", false},
        {"q1", "-", false},
    };
    for (const auto& c : cases) {
        TeamTable table;
        filltable(table);
        // Team 20 takes the value; its numbers 39 and 40 move out of the way.
        table[19].drivernumber[0] = table[19].drivernumber[1] = 0;
        TeamTable before;
        std::memcpy(before, table, sizeof before);
        Sheet sheet(exporttable(table));
        sheet.at(19, c.column) = c.value;
        ImportOutcome outcome;
        bool accepted = importtable(sheet.text(), table, outcome);
        std::vector<CsvProblem> problems = outcome.problems.listed();
        EXPECT_EQ(accepted, c.accepted) << c.column << " " << c.value;
        EXPECT_EQ(problems.empty(), c.accepted) << c.column << " " << c.value;
        if (accepted) {
            EXPECT_EQ(sheet.at(19, c.column), c.value);
            EXPECT_EQ(Sheet(exporttable(table)).at(19, c.column),
                      std::to_string(std::stol(c.value)));
            EXPECT_EQ(tablechanges(before, table).size(),
                      std::to_string(std::stol(c.value)) ==
                              Sheet(exporttable(before)).at(19, c.column)
                          ? 0u
                          : 1u);
        } else {
            EXPECT_EQ(std::memcmp(table, before, sizeof table), 0) << c.column << " " << c.value;
            ASSERT_FALSE(problems.empty());
            EXPECT_EQ(problems[0].line, 21);
        }
    }
}

// The apostrophe the export puts before a name that a spreadsheet would take
// for a formula is dropped when the name is read back, and no other.
TEST(TableImport, OnlyTheExportsApostropheIsDropped) {
    const struct {
        const char* field;
        const char* name;
    } cases[] = {
        {"'=Ace", "=Ace"}, {"'-Ace", "-Ace"}, {"'+Ace", "+Ace"},  {"'@Ace", "@Ace"},
        {"'Ace", "'Ace"},  {"'", "'"},        {"A-Ace", "A-Ace"}, {"''=Ace", "''=Ace"},
        {"'=", "="},       {"'@", "@"},
    };
    for (const auto& c : cases) {
        TeamTable table;
        filltable(table);
        Sheet sheet(exporttable(table));
        sheet.at(0, "driver1") = c.field;
        ImportOutcome outcome;
        EXPECT_TRUE(importtable(sheet.text(), table, outcome));
        std::vector<CsvProblem> warnings = outcome.warnings.listed();
        ASSERT_EQ(warnings.size(), 1u) << c.field;
        EXPECT_EQ(warnings[0].what, "driver1 of team 1 is " + showfield(c.name) +
                                        " (driver number 1) but \"\" in the name file; names "
                                        "are not imported, they come from the name file")
            << c.field;
    }
}

// A header of as many fields as pado-table reads at most is read field by
// field, its unknown columns named; one field more is refused whole.
TEST(TableImport, AHeaderAsWideAsAnyIsReadAndOneWiderIsNot) {
    TeamTable table;
    filltable(table);
    const std::string exported = exporttable(table);
    const std::size_t headerend = exported.find('\n');
    for (std::size_t extra : {37u, 38u}) {
        std::string text = exported;
        text.insert(headerend, std::string(extra, ','));
        ImportOutcome outcome;
        EXPECT_FALSE(importtable(text, table, outcome)) << extra;
        std::vector<CsvProblem> problems = outcome.problems.listed();
        ASSERT_FALSE(problems.empty()) << extra;
        EXPECT_EQ(problems[0].line, 1) << extra;
        if (extra == 37) {
            EXPECT_EQ(problems[0].what, "unknown column \"\"");
        } else {
            EXPECT_EQ(problems[0].what,
                      "the header line has 65 fields, more than a team table's 27 columns");
            EXPECT_EQ(problems.size(), 1u);
        }
    }
}

TEST(TableImport, LoadedValuesOutsideTheRangesReadBack) {
    TeamTable table;
    filltable(table);
    table[0].performance = 1200;
    table[1].performance = -3;
    table[2].drivernumber[0] = -7;
    table[3].qrating[1] = 0;
    table[4].rrating[0] = 127;
    table[5].drivernumber[1] = 0;
    TeamTable before;
    std::memcpy(before, table, sizeof before);
    ImportOutcome outcome;
    EXPECT_TRUE(importtable(exporttable(table), table, outcome));
    EXPECT_TRUE(outcome.problems.empty());
    EXPECT_TRUE(outcome.warnings.empty());
    EXPECT_EQ(std::memcmp(table, before, sizeof table), 0);
    for (int index = 0; index < teamcount; ++index)
        EXPECT_EQ(outcome.teamline[index], index + 2);
}

TEST(TableProgram, UsageHelpAndVersion) {
    TempDir dir;
    makesamplegame(dir);
    const struct {
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {{}, 4, "", "usage: pado-table export"},
        {{"export"}, 4, "", "usage: pado-table export"},
        {{"export", "names.nam", "extra"}, 4, "", "usage: pado-table export"},
        {{"export", "names.nam", "-o"},
         4,
         "",
         "pado-table: -o needs the name of the file to write\n"},
        {{"export", "--dry-run", "names.nam"}, 4, "", "unknown option \"--dry-run\" for export"},
        {{"import", "names.nam"}, 4, "", "usage: pado-table export"},
        {{"import", "--bom", "names.nam", "a.csv"}, 4, "", "unknown option \"--bom\" for import"},
        {{"import", "names.nam", "a.csv", "b.csv"}, 4, "", "usage: pado-table export"},
        {{"show", "names.nam"}, 4, "", "pado-table: unknown command \"show\"\nusage:"},
        {{"--help"}, 0, "usage: pado-table export [--bom | --xlsx] [-o FILE] NAMEFILE\n", ""},
        {{"--version"}, 0, "pado-table " PADO_VERSION "\n", ""},
        // Help and the version, wherever they are asked for before "--".
        {{"-h"}, 0, "usage: pado-table export [--bom | --xlsx] [-o FILE] NAMEFILE\n", ""},
        {{"-V"}, 0, "pado-table " PADO_VERSION "\n", ""},
        {{"--help", "names.nam"}, 0, "usage: pado-table export", ""},
        {{"export", "-h", "names.nam"}, 0, "usage: pado-table export", ""},
        {{"import", "names.nam", "a.csv", "--version"}, 0, "pado-table " PADO_VERSION "\n", ""},
        {{"export", "--", "-h"}, 6, "", "pado-table: cannot open the name file "},
        {{"-x"}, 4, "", "pado-table: unknown command \"-x\"\nusage:"},
        {{"export", "--output=", "names.nam"},
         4,
         "",
         "pado-table: -o needs the name of the file to write\n"},
        {{"export", "--output", "names.nam"}, 4, "", "usage: pado-table export"},
        {{"import", "-o", "x.csv", "names.nam", "a.csv"},
         4,
         "",
         "unknown option \"-o\" for import"},
    };
    for (const auto& c : cases) {
        RunResult run = runtable(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.args.size();
        if (*c.out)
            EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
        else
            EXPECT_EQ(run.out, "");
        if (*c.err)
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err, "");
    }
    // The output file in each of its spellings, and file names after "--"
    // that look like options.
    const std::string table = runtable(dir, {"export", samplenamefilename}).out;
    std::filesystem::copy_file(dir / samplenamefilename, dir / "-names.nam");
    const std::vector<std::vector<std::string>> spellings = {
        {"export", "-o", "a.csv", samplenamefilename},
        {"export", "-ob.csv", samplenamefilename},
        {"export", "--output=c.csv", samplenamefilename},
        {"export", "--output", "d.csv", samplenamefilename},
        {"export", "-o", "-e.csv", samplenamefilename},
        {"export", "-o", "f.csv", "--", "-names.nam"},
    };
    for (const auto& args : spellings) {
        RunResult run = runtable(dir, args);
        EXPECT_EQ(run.status, 0) << args[2] << ": " << run.err;
    }
    for (const char* file : {"a.csv", "b.csv", "c.csv", "d.csv", "-e.csv", "f.csv"})
        EXPECT_EQ(readtext(dir / file), table) << file;
    RunResult dashed = runtable(dir, {"import", "--dry-run", "--", "-names.nam", "-e.csv"});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_EQ(dashed.out, firstsavewrites);
    EXPECT_EQ(runtable(dir, {"--version"}).out, "pado-table 1.3.0\n");
    EXPECT_NE(runtable(dir, {"--help"}).out.find("--dry-run"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
}

// Whether actual is expected with DIR standing for the game's directory as
// the program names it: its path here, or under Wine a Windows path ending
// in the same name, with either kind of slash after it.
testing::AssertionResult sameindir(const std::string& actual, const std::string& expected,
                                   const TempDir& dir) {
    std::size_t at = expected.find("DIR");
    if (at == std::string::npos)
        return actual == expected ? testing::AssertionSuccess()
                                  : testing::AssertionFailure() << actual;
    std::string before = expected.substr(0, at);
    std::string after = expected.substr(at + 3);
    bool slash = after.starts_with('/');
    if (slash)
        after.erase(0, 1);
    std::string name = std::filesystem::path(dir.path).filename().string();
    bool matched = actual.size() >= before.size() + after.size() + name.size() &&
                   actual.starts_with(before) && actual.ends_with(after);
    if (matched) {
        std::string middle =
            actual.substr(before.size(), actual.size() - before.size() - after.size());
        if (slash)
            matched = middle.ends_with(name + "/") || middle.ends_with(name + "\\");
        else
            matched = middle.ends_with(name);
    }
    if (matched)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << actual << "expected " << expected;
}

TEST(TableProgram, LoadFailuresAreToldInOneLineOfItsOwn) {
    enum Game { none, sample, unknownsize, directory };
    const struct {
        const char* name;
        Game game;
        const char* namefile;
        int status;
        // With DIR for the game's directory.
        std::string message;
    } cases[] = {
        {"no game", none, "names.nam", 1,
         "pado-table: no gp.exe in DIR (run pado-table in the game's directory)\n"},
        {"game of unknown size", unknownsize, "names.nam", 1,
         "pado-table: DIR/gp.exe is 1000 bytes, the size of no known build of the game "
         "(321716 or 321878 bytes)\n"},
        {"game is a directory", directory, "names.nam", 1,
         "pado-table: DIR/gp.exe is not a regular file\n"},
        {"no name file", sample, "missing.nam", 6,
         "pado-table: cannot open the name file DIR/missing.nam: No such file or directory\n"},
        {"name file is a directory", sample, "folder", 6,
         "pado-table: cannot open the name file DIR/folder: it is a directory\n"},
        {"short name file", sample, "short.nam", 7,
         "pado-table: cannot read the names from DIR/short.nam: it is 100 bytes, shorter than "
         "a name file (1220 bytes: 40 driver names, then 20 team names)\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (c.game == sample)
            makesamplegame(dir);
        if (c.game == unknownsize)
            writebytes(dir / "gp.exe", std::vector<uint8_t>(1000, 0));
        if (c.game == directory)
            std::filesystem::create_directory(dir / "gp.exe");
        if (c.game != sample)
            writebytes(dir / samplenamefilename, samplenamefile());
        writebytes(dir / "short.nam", std::vector<uint8_t>(100, 'x'));
        // The import reads its input before the load.
        writetext(dir / "table.csv", "team\n");
        std::filesystem::create_directory(dir / "folder");
        for (const char* command : {"export", "import"}) {
            std::vector<std::string> args{command, c.namefile};
            if (std::string(command) == "import")
                args.push_back("table.csv");
            RunResult run = runtable(dir, args);
            EXPECT_EQ(run.status, c.status) << c.name;
            EXPECT_EQ(run.out, "") << c.name;
            EXPECT_TRUE(sameindir(run.err, c.message, dir)) << c.name;
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta")) << c.name;
    }
}

TEST(TableProgram, CorruptSettingsFileGoesOnWithoutAKey) {
    TempDir dir;
    makesamplegame(dir);
    writebytes(dir / "pado.dta", std::vector<uint8_t>(100, 7));
    RunResult run = runtable(dir, {"export", samplenamefilename});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(sameindir(run.err,
                          "pado-table: DIR/pado.dta is 100 bytes, no settings file (1494 or 2360 "
                          "bytes): the table comes from gp.exe\n",
                          dir));
    EXPECT_EQ(lines(run.out).size(), 21u);
}

TEST(TableProgram, ExportIsOnlyTheTableAndAlwaysTheSame) {
    TempDir dir;
    makesamplegame(dir);
    RunResult first = runtable(dir, {"export", samplenamefilename});
    RunResult second = runtable(dir, {"export", samplenamefilename});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out, second.out);
    std::vector<std::string> rows = lines(first.out);
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows[0], "team,name,performance,number1,driver1,q1,r1,number2,driver2,q2,r2,"
                       "colour1,colour2,colour3,colour4,colour5,colour6,colour7,colour8,colour9,"
                       "colour10,colour11,colour12,colour13,colour14,colour15,colour16");
    EXPECT_TRUE(rows[1].starts_with("1,Kestrel,")) << rows[1];
    EXPECT_TRUE(rows[20].starts_with("20,Larkspur,")) << rows[20];
    EXPECT_EQ(first.out.find('\r'), std::string::npos);
    // Export reads; it writes nothing.
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
}

TEST(TableProgram, AccentedNamesExportAsUtf8) {
    TempDir dir;
    makesamplegame(dir);
    std::vector<uint8_t> names = samplenamefile();
    // Team 1's name, and the driver of number 7 (team 1, seat 1).
    const uint8_t team[] = {'C', 'i', 't', 0x82, 'r', 'o', 0x83, 'n', 0, 0, 0, 0, 0};
    const uint8_t driver[] = {'J', 0x81, 'r', 'g',  'e',  'n', ' ', 'M', 0x94, 'l', 'l', 0xE1,
                              'e', 'r',  ' ', 0xA5, 0x9A, 0,   0,   0,   0,    0,   0,   0};
    std::memcpy(&names[960], team, sizeof team);
    std::memcpy(&names[6 * 24], driver, sizeof driver);
    writebytes(dir / samplenamefilename, names);
    RunResult run = runtable(dir, {"export", samplenamefilename});
    EXPECT_EQ(run.status, 0);
    Sheet sheet(run.out);
    EXPECT_EQ(sheet.at(0, "name"), "Cit\u00e9ro\u00e2n");
    EXPECT_EQ(sheet.at(0, "number1"), "7");
    EXPECT_EQ(sheet.at(0, "driver1"), "J\u00fcrgen M\u00f6ll\u00dfer \u00d1\u00dc");
}

// A format-130 settings file with values the editor would never step to.
std::vector<uint8_t> oddsettings() {
    TempDir dir;
    makesamplegame(dir);
    {
        InDirectory in(dir.path);
        EXPECT_TRUE(loadgameandnames());
    }
    teamtable[2].performance = 1200;
    teamtable[3].performance = -5;
    teamtable[4].qrating[1] = 0;
    teamtable[5].rrating[0] = 90;
    teamtable[18].drivernumber[1] = 0;
    teamtable[7].reserved[3] = 0xAB;
    teamtable[8].padding = 0x55;
    std::memcpy(teamtable[6].drivername[1], "Comma, \"Quote\"\x01\x82", 17);
    std::vector<uint8_t> bytes = tablebytes();
    resetteamtable();
    return bytes;
}

// A seat whose driver number the name file has no record for stops either
// command with code 7, naming the seat and the number.
TEST(TableProgram, NameFileFailuresNameTheSeat) {
    const struct {
        int8_t number;
        const char* message;
    } cases[] = {
        {-5, "pado-table: cannot read the names from DIR/names.nam: seat 2 of team 3 has driver "
             "number -5, which names no driver\n"},
        {60, "pado-table: cannot read the names from DIR/names.nam: it is 1220 bytes, too short "
             "for driver number 60 of team 1\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        makesamplegame(dir);
        {
            InDirectory in(dir.path);
            ASSERT_TRUE(loadgameandnames());
        }
        // A negative number is looked for before any other fault, a number
        // past the file from the first team on.
        teamtable[c.number < 0 ? 2 : 0].drivernumber[1] = c.number;
        writebytes(dir / "pado.dta", tablebytes());
        resetteamtable();
        // The import reads its table before it loads the game.
        writetext(dir / "table.csv", "team,performance\n");
        for (const char* command : {"export", "import"}) {
            std::vector<std::string> args{command, samplenamefilename};
            if (std::string(command) == "import")
                args.push_back("table.csv");
            RunResult run = runtable(dir, args);
            EXPECT_EQ(run.status, 7) << int{c.number} << " " << command;
            EXPECT_TRUE(sameindir(run.err, c.message, dir)) << int{c.number} << " " << command;
        }
    }
}

TEST(TableProgram, UnchangedExportImportsAsASaveWithoutEdits) {
    std::vector<uint8_t> format100(format100size);
    for (std::size_t i = 0; i < format100.size(); ++i)
        format100[i] = static_cast<uint8_t>(i * 37 + 11);
    const struct {
        const char* name;
        GameVersion build;
        std::vector<uint8_t> settings;
    } cases[] = {
        {"first build, no pado.dta", GameVersion::first, {}},
        {"second build, no pado.dta", GameVersion::second, {}},
        {"format 130 with odd values", GameVersion::first, oddsettings()},
        {"format 100", GameVersion::second, format100},
    };
    for (const auto& c : cases) {
        TempDir editor, table;
        makepair(editor, table, c.build, c.settings);
        EXPECT_EQ(editandsave(editor, "").status, 0) << c.name;
        RunResult exported = runtable(table, {"export", samplenamefilename});
        ASSERT_EQ(exported.status, 0) << c.name;
        writetext(table / "table.csv", exported.out);
        RunResult imported = runtable(table, {"import", samplenamefilename, "table.csv"});
        EXPECT_EQ(imported.status, 0) << c.name << ": " << imported.err;
        EXPECT_EQ(imported.err, "") << c.name;
        std::filesystem::remove(table / "table.csv");
        EXPECT_TRUE(SavedFiles(editor) == SavedFiles(table)) << c.name;
    }
}

TEST(TableProgram, EditedCsvSavesAsTheSameEditsInTheEditor) {
    TempDir editor, table;
    makepair(editor, table, GameVersion::first, {});
    RunResult exported = runtable(table, {"export", samplenamefilename});
    ASSERT_EQ(exported.status, 0);
    Sheet sheet(exported.out);
    ASSERT_EQ(sheet.at(0, "number1"), "7");
    ASSERT_EQ(sheet.at(0, "number2"), "4");
    ASSERT_EQ(sheet.at(0, "performance"), "550");
    ASSERT_EQ(sheet.at(1, "q1"), "22");

    // Team 1: performance up one, its driver numbers swapped (7 down to 4,
    // 4 up to 7), a colour picked from the grid (row 2, column 3: colour 35);
    // team 2: Q of seat 1 up one.
    std::string edits = clickat(20, 4) + clickat(330, 50) + clickat(19, 184);
    for (int i = 0; i < 3; ++i)
        edits += clickat(535, 188);
    edits += clickat(19, 193);
    for (int i = 0; i < 3; ++i)
        edits += clickat(575, 188);
    edits += clickat(2 * (180 + 3 * 8 + 1), 4 + 2 * 6 + 1);
    edits += clickat(20, 13) + clickat(455, 183) + clickat(575, 188);
    ASSERT_EQ(editandsave(editor, edits).status, 0);

    // The slot the picked colour went to is the editor's first selection.
    std::vector<uint8_t> saved = readbytes(editor / "pado.dta");
    ASSERT_EQ(saved.size(), sizeof(TeamTable));
    TeamRecord first;
    std::memcpy(&first, saved.data(), sizeof first);
    int slot = -1;
    for (int i = 0; i < 16; ++i)
        if (std::to_string(first.livery[i]) != sheet.at(0, "colour" + std::to_string(i + 1)))
            slot = i;
    ASSERT_GE(slot, 0);
    EXPECT_EQ(first.livery[slot], 35);

    sheet.at(0, "performance") = "551";
    sheet.at(0, "number1") = "4";
    sheet.at(0, "number2") = "7";
    sheet.at(0, "colour" + std::to_string(slot + 1)) = "35";
    sheet.at(1, "q1") = "23";
    // Names are for reading: the saved names come from the name file.
    sheet.at(0, "name") = "Renamed, \"quoted\"";
    sheet.at(1, "driver2") = "Somebody Else";
    // Columns in another order: the header names them.
    for (auto* row : {&sheet.header}) {
        std::swap((*row)[2], (*row)[20]);
    }
    for (auto& row : sheet.rows)
        std::swap(row[2], row[20]);
    writetext(table / "edited.csv", sheet.text());
    RunResult imported = runtable(table, {"import", samplenamefilename, "edited.csv"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    std::filesystem::remove(table / "edited.csv");
    EXPECT_TRUE(SavedFiles(editor) == SavedFiles(table));
}

TEST(TableProgram, BadCsvsAreReportedByLineAndWriteNothing) {
    TempDir dir;
    makesamplegame(dir);
    const std::string exported = runtable(dir, {"export", samplenamefilename}).out;
    const std::vector<std::string> original = lines(exported);
    ASSERT_EQ(original.size(), 21u);
    // Team 2's row is line 3; team 1's drivers are numbers 7 and 4, team 2's 26 and 6.
    auto replaceinline = [&](std::vector<std::string> rows, int line, const std::string& from,
                             const std::string& to) {
        std::string& row = rows.at(line - 1);
        std::size_t at = row.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            row.replace(at, from.size(), to);
        return rows;
    };
    auto join = [](const std::vector<std::string>& rows) {
        std::string text;
        for (const std::string& row : rows)
            text += row + "\n";
        return text;
    };
    auto without = [&](int line, int count = 1) {
        std::vector<std::string> rows = original;
        rows.erase(rows.begin() + line - 1, rows.begin() + line - 1 + count);
        return join(rows);
    };
    auto with = [&](int line, const std::string& from, const std::string& to) {
        return join(replaceinline(original, line, from, to));
    };
    auto semicolonrows = [&] {
        std::vector<std::string> rows = original;
        for (std::size_t i = 1; i < rows.size(); ++i)
            std::replace(rows[i].begin(), rows[i].end(), ',', ';');
        return join(rows);
    };
    // An unnamed first column counting the rows from 1.
    auto prefixed = [&] {
        std::vector<std::string> rows = original;
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i].insert(0, i ? std::to_string(i) + "," : ",");
        return rows;
    };
    const struct {
        const char* name;
        std::string text;
        int status;
        std::vector<std::string> messages;
    } cases[] = {
        {"missing team", without(5), 10, {"bad.csv:20: no row for team 4\n"}},
        {"missing first team", without(2), 10, {"bad.csv:20: no row for team 1\n"}},
        {"two teams missing together", without(5, 2), 10, {"bad.csv:19: no rows for teams 4, 5\n"}},
        {"three teams missing together",
         without(5, 3),
         10,
         {"bad.csv:18: no rows for teams 4..6\n"}},
        {"repeated team",
         with(5, "4,Orbis", "2,Orbis"),
         10,
         {"bad.csv:5: team 2 given twice (first on line 3)\n", "bad.csv:21: no row for team 4\n"}},
        {"team out of range",
         with(21, "20,Larkspur", "21,Larkspur"),
         10,
         {"bad.csv:21: team 21 is not one of 1..20\n", "bad.csv:21: no row for team 20\n"}},
        {"unknown column",
         with(1, ",colour16", ",colour17"),
         10,
         {"bad.csv:1: unknown column \"colour17\"\n"}},
        {"repeated column", with(1, "q2,", "q1,"), 10, {"bad.csv:1: column \"q1\" given twice\n"}},
        {"a header wider than any table",
         with(1, ",colour16", ",colour16" + std::string(38, ',')),
         10,
         {"bad.csv:1: the header line has 65 fields, more than a team table's 27 columns\n"}},
        {"performance out of range",
         with(3, "2,Vantor GP,692,", "2,Vantor GP,1000,"),
         10,
         {"bad.csv:3: performance of team 2: 1000 is outside 100..999 (it was 692)\n"}},
        {"number out of range",
         with(2, ",7,", ",41,"),
         10,
         {"bad.csv:2: number1 of team 1: 41 is outside 0..40 (it was 7)\n"}},
        {"rating out of range",
         with(3, ",22,", ",0,"),
         10,
         {"bad.csv:3: q1 of team 2: 0 is outside 1..34 (it was 22)\n"}},
        {"colour out of range",
         with(2, ",195", ",256"),
         10,
         {"bad.csv:2: colour16 of team 1: 256 is outside 0..255 (it was 195)\n"}},
        {"not a number",
         with(3, ",22,", ",2x,"),
         10,
         {"bad.csv:3: q1 of team 2: \"2x\" is not a number\n"}},
        {"line ends in a number",
         with(3, "2,Vantor GP,692,", "2,Vantor GP,\"6\r\n9\n2\","),
         10,
         {"bad.csv:3: performance of team 2: \"6\\r\\n9\\n2\" is not a number\n"}},
        {"empty number",
         with(3, ",22,", ",,"),
         10,
         {"bad.csv:3: q1 of team 2: \"\" is not a number\n"}},
        {"short row", with(4, ",159", ""), 10, {"bad.csv:4: 26 fields where the header has 27\n"}},
        {"bad quoting",
         with(7, "Brackwater", "\"Brack\"water"),
         10,
         {"bad.csv:7: text after the closing quote of a field\n",
          "bad.csv:21: no row for team 6\n"}},
        {"bad quoting in the header",
         with(1, "team,", "\"team\"x,"),
         10,
         {"bad.csv:1: text after the closing quote of a field\n"}},
        {"a header of one field that is no UTF-8",
         "\xE9quipe\n" + join(std::vector<std::string>(original.begin() + 1, original.end())),
         10,
         {"bad.csv:1: unknown column \"\\xE9quipe\"\n",
          "bad.csv:1: no column \"team\"; the line is no UTF-8 text (save the file as UTF-8 or "
          "UTF-16)\n"}},
        {"several at once",
         with(2, ",7,", ",x,") + "junk\n",
         10,
         {"bad.csv:2: number1 of team 1: \"x\" is not a number\n",
          "bad.csv:22: 1 fields where the header has 27\n"}},
        {"duplicate numbers",
         with(3, ",26,", ",7,"),
         11,
         {"bad.csv:3: driver number 7 of team 2 seat 1 is also the number of team 1 seat 1 "
          "(line 2)\n"}},
        {"duplicate numbers further down",
         with(6, ",11,", ",22,"),
         11,
         {"bad.csv:6: driver number 22 of team 5 seat 1 is also the number of team 3 seat 1 "
          "(line 4)\n"}},
        {"empty file", "", 10, {"bad.csv:1: no header line\n"}},
        {"a header alone, ended by a lone CR",
         original[0] + "\r",
         10,
         {"bad.csv:1: no rows for teams 1..20\n"}},
        {"byte order mark read as Latin-1",
         "\xC3\xAF\xC2\xBB\xC2\xBF" + exported,
         10,
         {"bad.csv:1: unknown column \"\u00ef\u00bb\u00bfteam\"; the file was read as Latin-1 "
          "(Windows-1252) at some point, which made its UTF-8 byte order mark "
          "\"\u00ef\u00bb\u00bf\": open the export as UTF-8 (in LibreOffice, choose the "
          "character set \"Unicode (UTF-8)\") and save it again\n",
          "bad.csv:1: no column \"team\"\n"}},
        {"header and rows separated differently",
         semicolonrows(),
         10,
         {"bad.csv:2: the header line separates its fields by commas but the rows by "
          "semicolons; save the file with one separator throughout\n"}},
        {"one row of two fields separated differently",
         original[0] + "\n1;Aldon\n",
         10,
         {"bad.csv:2: the header line separates its fields by commas but the rows by "
          "semicolons; save the file with one separator throughout\n"}},
        {"the same after blank lines, in CR LF and CR line ends",
         "\r\n\r" + original[0] + "\r\n1;Aldon\r\n",
         10,
         {"bad.csv:4: the header line separates its fields by commas but the rows by "
          "semicolons; save the file with one separator throughout\n"}},
        {"decimal commas in a comma-separated file",
         join(replaceinline(replaceinline(original, 6, ",684,", ",\"700,00\","), 7, ",190,",
                            ",\"190,00\",")),
         10,
         {"bad.csv:6: performance of team 5: \"700,00\" is not a number (it has a decimal "
          "comma, in a file whose fields are separated by commas: save it with semicolons as "
          "the separator, or without decimals)\n",
          "bad.csv:7: performance of team 6: \"190,00\" is not a number\n"}},
        {"an index over a single row",
         join({prefixed()[0], prefixed()[1]}),
         10,
         {"bad.csv:1: warning: the first column has no name and holds 1..1 (a row index, as "
          "pandas writes one): it is ignored\n",
          "bad.csv:2: no rows for teams 2..20\n"}},
        {"an unnamed first column that is no index",
         join(replaceinline(prefixed(), 4, "3,3,", "7,3,")),
         10,
         {"bad.csv:1: unknown column \"\"\n"}},
    };
    const std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    for (const auto& c : cases) {
        writetext(dir / "bad.csv", c.text);
        RunResult run = runtable(dir, {"import", samplenamefilename, "bad.csv"});
        EXPECT_EQ(run.status, c.status) << c.name;
        std::string expected;
        for (const std::string& message : c.messages)
            expected += message;
        EXPECT_EQ(run.err, expected) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta")) << c.name;
        EXPECT_TRUE(readbytes(dir / "gp.exe") == game) << c.name;
        std::filesystem::remove(dir / "pado.dta");
        writebytes(dir / "gp.exe", game);
    }
}

TEST(TableProgram, CsvFromASpreadsheetIsAccepted) {
    // Carriage returns, a byte order mark, quoted numbers and a blank line
    // at the end, as spreadsheets write them; fewer columns keep the rest.
    TempDir editor, table;
    makepair(editor, table, GameVersion::first, {});
    ASSERT_EQ(editandsave(editor, clickat(330, 50)).status, 0);
    std::string text = "\xEF\xBB\xBFteam,performance\r\n";
    Sheet sheet(runtable(table, {"export", samplenamefilename}).out);
    for (int team = 0; team < teamcount; ++team) {
        std::string performance = sheet.at(team, "performance");
        if (team == 0)
            performance = std::to_string(std::stoi(performance) + 1);
        // Appended piece by piece: "\"" + std::to_string(...) makes GCC 12 at
        // -O3 warn of an overlapping copy inside std::string that cannot happen.
        text += '"';
        text += std::to_string(team + 1);
        text += "\",";
        text += performance;
        text += "\r\n";
    }
    writetext(table / "sheet.csv", text + "\r\n");
    RunResult run = runtable(table, {"import", samplenamefilename, "sheet.csv"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Without name columns, no name is compared or warned of.
    EXPECT_EQ(run.err, "");
    std::filesystem::remove(table / "sheet.csv");
    EXPECT_TRUE(SavedFiles(editor) == SavedFiles(table));
}

TEST(TableProgram, FailedSaveGivesTheSavesCode) {
    TempDir dir;
    makesamplegame(dir);
    writetext(dir / "table.csv", runtable(dir, {"export", samplenamefilename}).out);
    // A directory where the settings file would go cannot be replaced.
    std::filesystem::create_directory(dir / "pado.dta");
    const std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    RunResult run = runtable(dir, {"import", samplenamefilename, "table.csv"});
    EXPECT_EQ(run.status, 9);
    EXPECT_TRUE(
        sameindir(run.err, "pado-table: cannot write DIR/pado.dta: it is a directory\n", dir));
    EXPECT_TRUE(readbytes(dir / "gp.exe") == game);

    std::filesystem::remove(dir / "pado.dta");
    RunResult missing = runtable(dir, {"import", samplenamefilename, "nosuch.csv"});
    EXPECT_EQ(missing.status, 10);
    EXPECT_EQ(missing.err, "pado-table: cannot read nosuch.csv: No such file or directory\n");
    std::filesystem::create_directory(dir / "folder.csv");
    RunResult folder = runtable(dir, {"import", samplenamefilename, "folder.csv"});
    EXPECT_EQ(folder.status, 10);
    EXPECT_EQ(folder.err, "pado-table: cannot read folder.csv: it is a directory\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
}

// The one edit every dialect case makes, as import --dry-run lists it.
const std::string intendedchange = "team 5 (Meridian): performance 684 -> 700\n" + firstsavewrites;

// The export of a fresh sample game, as a sheet with the intended edit.
Sheet editedsheet(const TempDir& dir) {
    Sheet sheet(runtable(dir, {"export", samplenamefilename}).out);
    EXPECT_EQ(sheet.at(4, "performance"), "684");
    sheet.at(4, "performance") = "700";
    return sheet;
}

// The sheet's text with another separator and line end; fields are quoted
// as csvline quotes them, which covers every separator.
std::string sheettext(const Sheet& sheet, char separator, const std::string& lineend) {
    auto line = [&](const std::vector<std::string>& fields) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely of an
        // overlapping copy in "a" + "b" of two temporaries.
        std::string text;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i)
                text += separator;
            text += csvfield(fields[i]);
        }
        text += lineend;
        return text;
    };
    std::string text = line(sheet.header);
    for (const auto& row : sheet.rows)
        text += line(row);
    return text;
}

// UTF-8 text as UTF-16 of that byte order, with its byte order mark.
std::string toutf16(const std::string& text, bool bigendian) {
    iconv_t converter = iconv_open(bigendian ? "UTF-16BE" : "UTF-16LE", "UTF-8");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
    std::string out(text.size() * 4 + 2, '\0');
    char* in = const_cast<char*>(text.data());
    char* at = out.data();
    std::size_t inleft = text.size(), outleft = out.size();
    EXPECT_NE(iconv(converter, &in, &inleft, &at, &outleft), static_cast<size_t>(-1));
    iconv_close(converter);
    out.resize(out.size() - outleft);
    return (bigendian ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) + out;
}

// The files an import of the intended edit from a plain export saves.
SavedFiles intendedsave() {
    TempDir dir;
    makesamplegame(dir);
    writetext(dir / "plain.csv", editedsheet(dir).text());
    EXPECT_EQ(runtable(dir, {"import", samplenamefilename, "plain.csv"}).status, 0);
    std::filesystem::remove(dir / "plain.csv");
    return SavedFiles(dir);
}

// The file imports with the intended edit and no other: the dry run lists
// that one change (or those given) and writes nothing, and the import saves
// what the plain file's import saves.
void expectintendedchange(const TempDir& dir, const std::string& file, const std::string& name,
                          const SavedFiles& expected, const std::string& warnings = "",
                          const std::string& changes = intendedchange) {
    const std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    RunResult dry = runtable(dir, {"import", "--dry-run", samplenamefilename, file});
    EXPECT_EQ(dry.status, 0) << name << ": " << dry.err;
    EXPECT_EQ(dry.out, changes) << name;
    EXPECT_EQ(dry.err, warnings) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta")) << name;
    EXPECT_TRUE(readbytes(dir / "gp.exe") == game) << name;
    RunResult run = runtable(dir, {"import", samplenamefilename, file});
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_EQ(run.out, "") << name;
    EXPECT_EQ(run.err, warnings) << name;
    std::filesystem::remove(dir / file);
    EXPECT_TRUE(SavedFiles(dir) == expected) << name;
}

TEST(TableProgram, SpreadsheetDialectsImportWithTheIntendedChangeOnly) {
    const SavedFiles expected = intendedsave();
    auto teamlast = [](Sheet sheet) {
        std::rotate(sheet.header.begin(), sheet.header.begin() + 1, sheet.header.end());
        for (auto& row : sheet.rows)
            std::rotate(row.begin(), row.begin() + 1, row.end());
        return sheet.text();
    };
    auto spaced = [](Sheet sheet) {
        for (std::string& name : sheet.header)
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        sheet.header[0] = " Team ";
        sheet.header[2] = "Performance\t";
        for (auto& row : sheet.rows)
            for (std::size_t f : {0u, 2u, 3u})
                row[f] = " " + row[f] + "  ";
        return sheet.text();
    };
    auto decimals = [](Sheet sheet, const char* point) {
        for (auto& row : sheet.rows)
            for (std::size_t f = 2; f < row.size(); ++f)
                if (f != 4 && f != 8)
                    row[f] += std::string(point) + "0";
        return sheet;
    };
    auto emptyrows = [](Sheet sheet) {
        std::string text = sheet.text();
        std::string blankrow(sheet.header.size() - 1, ',');
        text.insert(text.find('\n') + 1, blankrow + "\n\n" + blankrow + "\r\n");
        return text + blankrow + "\n\n";
    };
    // An unnamed first column counting the rows, as pandas writes its index.
    auto indexedsheet = [](Sheet sheet, int from) {
        sheet.header.insert(sheet.header.begin(), "");
        for (std::size_t i = 0; i < sheet.rows.size(); ++i)
            sheet.rows[i].insert(sheet.rows[i].begin(), std::to_string(from + i));
        return sheet;
    };
    auto indexed = [&](const Sheet& sheet, int from) { return indexedsheet(sheet, from).text(); };
    const struct {
        const char* name;
        std::function<std::string(const Sheet&)> make;
        std::string warnings{};
    } cases[] = {
        {"commas, LF", [&](const Sheet& s) { return sheettext(s, ',', "\n"); }},
        {"commas, CRLF, byte order mark",
         [&](const Sheet& s) { return "\xEF\xBB\xBF" + sheettext(s, ',', "\r\n"); }},
        {"commas, CR only", [&](const Sheet& s) { return sheettext(s, ',', "\r"); }},
        {"semicolons", [&](const Sheet& s) { return sheettext(s, ';', "\r\n"); }},
        {"tabs", [&](const Sheet& s) { return sheettext(s, '\t', "\n"); }},
        {"tabs, CR only", [&](const Sheet& s) { return sheettext(s, '\t', "\r"); }},
        {"UTF-16LE, tabs",
         [&](const Sheet& s) { return toutf16(sheettext(s, '\t', "\r\n"), false); }},
        {"UTF-16BE, semicolons",
         [&](const Sheet& s) { return toutf16(sheettext(s, ';', "\n"), true); }},
        {"UTF-16LE with a UTF-8 mark inside",
         [&](const Sheet& s) { return toutf16("\xEF\xBB\xBF" + s.text(), false); }},
        {"team column last", [&](const Sheet& s) { return teamlast(s); }},
        {"header in capitals and spaced, numbers spaced",
         [&](const Sheet& s) { return spaced(s); }},
        {"whole decimals with points", [&](const Sheet& s) { return decimals(s, ".").text(); }},
        {"whole decimals with commas, semicolons",
         [&](const Sheet& s) { return sheettext(decimals(s, ","), ';', "\n"); }},
        {"whole decimals with commas, tabs",
         [&](const Sheet& s) { return sheettext(decimals(s, ",00"), '\t', "\n"); }},
        {"empty rows", [&](const Sheet& s) { return emptyrows(s); }},
        {"Excel's sep= line, semicolons",
         [&](const Sheet& s) { return "sep=;\r\n" + sheettext(s, ';', "\r\n"); }},
        {"Excel's sep= line, commas", [&](const Sheet& s) { return "sep=,\n" + s.text(); }},
        {"pandas' index from 0", [&](const Sheet& s) { return indexed(s, 0); },
         "sheet.csv:1: warning: the first column has no name and holds 0..19 (a row index, as "
         "pandas writes one): it is ignored\n"},
        {"an index from 1, tabs",
         [&](const Sheet& s) { return sheettext(indexedsheet(s, 1), '\t', "\n"); },
         "sheet.csv:1: warning: the first column has no name and holds 1..20 (a row index, as "
         "pandas writes one): it is ignored\n"},
        {"a quote inside an unquoted name",
         [&](const Sheet& s) {
             std::string text = s.text();
             text.replace(text.find("Meridian"), 8, "Meri\"dian");
             return text;
         },
         "sheet.csv:6: warning: name of team 5 is \"Meri\"dian\" but \"Meridian\" in names.nam; "
         "names are not imported, they come from the name file\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        makesamplegame(dir);
        writetext(dir / "sheet.csv", c.make(editedsheet(dir)));
        expectintendedchange(dir, "sheet.csv", c.name, expected, c.warnings);
    }
}

TEST(TableProgram, NoByteIsLostAtTheEdgesOfTheReadBuffer) {
    // The last byte is the last digit of team 20's colour16: losing it
    // changes the value or makes it no number.
    const SavedFiles expected = intendedsave();
    const std::size_t readbuffer = 64 * 1024;
    for (std::size_t size : {readbuffer - 1, readbuffer, readbuffer + 1, 2 * readbuffer + 1,
                             std::size_t(1024 * 1024)}) {
        TempDir dir;
        makesamplegame(dir);
        std::string text = editedsheet(dir).text();
        text.pop_back();
        ASSERT_LT(text.size(), size);
        text.insert(text.find('\n') + 1, std::string(size - text.size(), '\n'));
        ASSERT_EQ(text.size(), size);
        writetext(dir / "sized.csv", text);
        expectintendedchange(dir, "sized.csv", std::to_string(size) + " bytes", expected);
    }
}

TEST(TableProgram, DryRunListsEveryChangeAndWritesNothing) {
    TempDir dir;
    makesamplegame(dir);
    Sheet sheet(runtable(dir, {"export", samplenamefilename}).out);
    sheet.at(0, "number1") = "4";
    sheet.at(0, "number2") = "7";
    sheet.at(0, "colour3") = "0";
    sheet.at(1, "q1") = "23";
    sheet.at(19, "performance") = "101";
    writetext(dir / "edited.csv", sheet.text());
    const std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    RunResult run = runtable(dir, {"import", "--dry-run", samplenamefilename, "edited.csv"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "team 1 (Kestrel): number1 7 -> 4\n"
              "team 1 (Kestrel): number2 4 -> 7\n"
              "team 1 (Kestrel): colour3 110 -> 0\n"
              "team 2 (Vantor GP): q1 22 -> 23\n"
              "team 20 (Larkspur): performance " +
                  Sheet(runtable(dir, {"export", samplenamefilename}).out).at(19, "performance") +
                  " -> 101\n" + firstsavewrites);
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
    EXPECT_FALSE(std::filesystem::exists(dir / "gp.bak"));
    EXPECT_TRUE(readbytes(dir / "gp.exe") == game);

    // Faults are faults in a dry run too.
    sheet.at(1, "number1") = "4";
    writetext(dir / "edited.csv", sheet.text());
    RunResult clash = runtable(dir, {"import", "--dry-run", samplenamefilename, "edited.csv"});
    EXPECT_EQ(clash.status, 11);
    EXPECT_EQ(clash.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
}

// Every file of the directory with its bytes and modification time.
using Snapshot =
    std::map<std::string, std::pair<std::vector<uint8_t>, std::filesystem::file_time_type>>;
Snapshot snapshot(const TempDir& dir) {
    Snapshot files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        files[entry.path().filename().string()] = {readbytes(entry.path().string()),
                                                   entry.last_write_time()};
    return files;
}

TEST(TableProgram, AnImportThatChangesNothingWritesNothing) {
    std::vector<uint8_t> format100(format100size);
    for (std::size_t i = 0; i < format100.size(); ++i)
        format100[i] = static_cast<uint8_t>(i * 37 + 11);
    const struct {
        const char* name;
        std::vector<uint8_t> settings;
    } cases[] = {
        {"saved by the editor", {}},
        {"format 130 with odd values", oddsettings()},
    };
    for (const auto& c : cases) {
        TempDir dir;
        makesamplegame(dir);
        if (!c.settings.empty())
            writebytes(dir / "pado.dta", c.settings);
        ASSERT_EQ(editandsave(dir, "").status, 0) << c.name;
        std::filesystem::remove(dir / "gp.bak");
        writetext(dir / "table.csv", runtable(dir, {"export", samplenamefilename}).out);
        // Times well in the past, so a rewrite within the same second shows.
        for (const char* name : {"gp.exe", "pado.dta", "table.csv"})
            std::filesystem::last_write_time(
                dir / name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
        auto before = snapshot(dir);
        RunResult run = runtable(dir, {"import", samplenamefilename, "table.csv"});
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "no changes\n") << c.name;
        EXPECT_EQ(run.err, "") << c.name;
        EXPECT_TRUE(snapshot(dir) == before) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir / "gp.bak")) << c.name;
    }

    // A pado.dta that starts with the table but is a byte longer is no
    // settings file: the import saves, and pado.dta is the table alone again.
    {
        TempDir dir;
        makesamplegame(dir);
        ASSERT_EQ(editandsave(dir, "").status, 0);
        const std::vector<uint8_t> settings = readbytes(dir / "pado.dta");
        writetext(dir / "table.csv", runtable(dir, {"export", samplenamefilename}).out);
        std::vector<uint8_t> longer = settings;
        longer.push_back(0);
        writebytes(dir / "pado.dta", longer);
        RunResult run = runtable(dir, {"import", samplenamefilename, "table.csv"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(readbytes(dir / "pado.dta"), settings);
    }

    // No pado.dta yet, or one of format 100: the same table is saved as "W" saves it.
    for (bool withformat100 : {false, true}) {
        TempDir editor, table;
        makepair(editor, table, GameVersion::first,
                 withformat100 ? format100 : std::vector<uint8_t>{});
        ASSERT_EQ(editandsave(editor, "").status, 0);
        writetext(table / "table.csv", runtable(table, {"export", samplenamefilename}).out);
        RunResult run = runtable(table, {"import", samplenamefilename, "table.csv"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(SavedFiles(editor) == SavedFiles(table)) << withformat100;
        EXPECT_TRUE(std::filesystem::exists(table / "gp.bak"));
    }
}

// Every file under the directory, its subdirectories' too, by its path
// there: a regular file's bytes and time, a symbolic link's target.
Snapshot treesnapshot(const TempDir& dir) {
    Snapshot files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path)) {
        std::string name = std::filesystem::relative(entry.path(), dir.path).string();
        if (entry.is_symlink()) {
            std::string target = std::filesystem::read_symlink(entry.path()).string();
            files[name] = {std::vector<uint8_t>(target.begin(), target.end()), {}};
        } else if (entry.is_regular_file()) {
            files[name] = {readbytes(entry.path().string()), entry.last_write_time()};
        }
    }
    return files;
}

// The files whose bytes or time differ between two snapshots, or that one
// of them lacks.
std::set<std::string> changedfiles(const Snapshot& before, const Snapshot& after) {
    std::set<std::string> changed;
    for (const auto& [name, file] : before)
        if (!after.contains(name) || after.at(name) != file)
            changed.insert(name);
    for (const auto& [name, file] : after)
        if (!before.contains(name))
            changed.insert(name);
    return changed;
}

// The files a dry run's list says the import writes: each line beside the
// changes of values is about the file it names first.
std::set<std::string> listedfiles(const std::string& listing) {
    std::set<std::string> listed;
    for (const std::string& line : lines(listing)) {
        if (line.starts_with("team ") || line == "no changes")
            continue;
        std::size_t first = std::string::npos;
        std::string named;
        for (const char* file : {"pado.dta", "gp.bak", "gp.exe"})
            if (std::size_t at = line.find(file); at < first) {
                first = at;
                named = file;
            }
        EXPECT_FALSE(named.empty()) << line;
        listed.insert(named);
    }
    return listed;
}

TEST(TableProgram, DryRunNamesEveryFileTheImportWrites) {
    enum Setup { fresh, gamefrombackup, gamecopiedback, saved, savedwithoutbackup, savededited };
    const std::string tablesdiffer =
        "gp.exe: its tables differ from pado.dta; they would be written\n";
    const std::string settingsrewritten =
        "would write pado.dta with the bytes it holds (a save writes both files)\n";
    const struct {
        const char* name;
        Setup setup;
        std::string listed;
    } cases[] = {
        {"no pado.dta", fresh, firstsavewrites},
        {"gp.exe moved back from gp.bak", gamefrombackup,
         settingsrewritten + "would make gp.bak (the game as it is now)\n" + tablesdiffer},
        {"gp.exe copied back from gp.bak", gamecopiedback, settingsrewritten + tablesdiffer},
        {"saved by the editor", saved, "no changes\n"},
        {"saved, gp.bak removed", savedwithoutbackup, "no changes\n"},
        // Its change listed first, then both files.
        {"saved, then edited", savededited,
         "team 5 (Meridian): performance 684 -> 700\nwould write pado.dta\nwould write gp.exe\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        makesamplegame(dir);
        // A save with a change, so gp.bak is not the game as saved.
        if (c.setup != fresh) {
            ASSERT_EQ(editandsave(dir, clickat(330, 50)).status, 0) << c.name;
        }
        if (c.setup == gamefrombackup)
            std::filesystem::rename(dir / "gp.bak", dir / "gp.exe");
        if (c.setup == gamecopiedback)
            std::filesystem::copy_file(dir / "gp.bak", dir / "gp.exe",
                                       std::filesystem::copy_options::overwrite_existing);
        if (c.setup == savedwithoutbackup)
            std::filesystem::remove(dir / "gp.bak");
        Sheet exported(runtable(dir, {"export", samplenamefilename}).out);
        if (c.setup == savededited)
            exported.at(4, "performance") = "700";
        writetext(dir / "table.csv", exported.text());
        // Times well in the past, so a rewrite within the same second shows.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path))
            std::filesystem::last_write_time(entry.path(),
                                             std::filesystem::file_time_type::clock::now() -
                                                 std::chrono::hours(24));
        const auto before = snapshot(dir);
        RunResult dry = runtable(dir, {"import", "--dry-run", samplenamefilename, "table.csv"});
        EXPECT_EQ(dry.status, 0) << c.name << ": " << dry.err;
        EXPECT_EQ(dry.out, c.listed) << c.name;
        EXPECT_TRUE(snapshot(dir) == before) << c.name;

        // The import writes exactly the files the dry run named.
        RunResult run = runtable(dir, {"import", samplenamefilename, "table.csv"});
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, c.listed == "no changes\n" ? c.listed : "") << c.name;
        EXPECT_EQ(changedfiles(before, snapshot(dir)), listedfiles(dry.out)) << c.name;
        EXPECT_EQ(runtable(dir, {"import", "--dry-run", samplenamefilename, "table.csv"}).out,
                  "no changes\n")
            << c.name;
    }
}

// The name file's first and last drivers, numbers 1 and 40, name a seat
// given their number as the others do.
TEST(TableProgram, TheNameFilesFirstAndLastDriversNameASeatGivenTheirNumber) {
    TempDir dir;
    makesamplegame(dir);
    const Sheet exported(runtable(dir, {"export", samplenamefilename}).out);
    for (const std::string wanted : {"1", "40"}) {
        Sheet sheet = exported;
        int holder = -1, seat = 0;
        for (int team = 0; team < teamcount && holder < 0; ++team)
            for (int s = 0; s < 2; ++s)
                if (sheet.at(team, "number" + std::to_string(s + 1)) == wanted)
                    holder = team, seat = s;
        ASSERT_GE(holder, 0) << wanted;
        const std::string number = "number" + std::to_string(seat + 1);
        const std::string driver = "driver" + std::to_string(seat + 1);
        const std::string name = sheet.at(holder, driver);
        // Another team's first seat takes the number, and the seat that had
        // it that team's number and name; the first gets a name of its own.
        const int other = holder == 0 ? 1 : 0;
        std::swap(sheet.at(other, "number1"), sheet.at(holder, number));
        sheet.at(holder, driver) = sheet.at(other, "driver1");
        sheet.at(other, "driver1") = "Someone Else";
        writetext(dir / "given.csv", sheet.text());
        RunResult run = runtable(dir, {"import", "--dry-run", samplenamefilename, "given.csv"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("driver1 of team " + std::to_string(other + 1) +
                               " is \"Someone Else\" (driver number " + wanted + ") but \"" + name +
                               "\" in names.nam"),
                  std::string::npos)
            << wanted << "\n"
            << run.err;
    }
}

TEST(TableProgram, WarnsOfNamesAndRatingsTheGameDoesNotTake) {
    TempDir dir;
    makesamplegame(dir);
    Sheet sheet(runtable(dir, {"export", samplenamefilename}).out);
    // A seat of teams 1..18 whose driver number the game's rating tables
    // have no entry for, and one that is empty.
    int highteam = -1, highseat = 0, emptyteam = -1, emptyseat = 0;
    for (int team = 0; team < gameteamcount; ++team)
        for (int seat = 0; seat < 2; ++seat) {
            int number = std::stoi(sheet.at(team, "number" + std::to_string(seat + 1)));
            if (number > savedratingcount && highteam < 0)
                highteam = team, highseat = seat;
            if (number == 0 && emptyteam < 0)
                emptyteam = team, emptyseat = seat;
        }
    ASSERT_GE(highteam, 0);
    ASSERT_GE(emptyteam, 0);
    const std::string highq = "q" + std::to_string(highseat + 1);
    const std::string emptyr = "r" + std::to_string(emptyseat + 1);
    const std::string highnumber = sheet.at(highteam, "number" + std::to_string(highseat + 1));
    auto other = [](const std::string& value) { return value == "5" ? "6" : "5"; };
    sheet.at(highteam, highq) = other(sheet.at(highteam, highq));
    sheet.at(emptyteam, emptyr) = other(sheet.at(emptyteam, emptyr));
    sheet.at(18, "q2") = other(sheet.at(18, "q2"));
    sheet.at(2, "name") = "Renamed";
    sheet.at(1, "driver2") = "  " + sheet.at(1, "driver2") + " ";
    // Team 1's seats swap numbers and names: each seat's name is the new
    // number's, so nothing to warn of.
    std::swap(sheet.at(0, "number1"), sheet.at(0, "number2"));
    std::swap(sheet.at(0, "driver1"), sheet.at(0, "driver2"));
    // Team 4's seats swap their numbers. Seat 2 keeps its name, as an edit
    // of the numbers alone leaves it; seat 1's is neither its own nor the
    // name file's for its new number.
    const std::string fourthname = sheet.at(3, "driver2");
    const std::string fourthnumber = sheet.at(3, "number2");
    std::swap(sheet.at(3, "number1"), sheet.at(3, "number2"));
    sheet.at(3, "driver1") = "Someone Else";
    writetext(dir / "warned.csv", sheet.text());
    RunResult run = runtable(dir, {"import", samplenamefilename, "warned.csv"});
    EXPECT_EQ(run.status, 0);
    auto line = [](int team) { return "warned.csv:" + std::to_string(team + 2) + ": warning: "; };
    std::vector<std::pair<int, std::string>> warnings;
    std::string teamthree = Sheet(runtable(dir, {"export", samplenamefilename}).out).at(2, "name");
    warnings.push_back({2, line(2) + "name of team 3 is \"Renamed\" but \"" + teamthree +
                               "\" in names.nam; names are not imported, they come from the name "
                               "file"});
    warnings.push_back(
        {highteam, line(highteam) + highq + " of team " + std::to_string(highteam + 1) +
                       " is set to " + sheet.at(highteam, highq) + " for driver number " +
                       highnumber +
                       ", which gp.exe holds no rating for (it holds drivers 1..36): "
                       "it is kept in pado.dta only"});
    warnings.push_back({emptyteam, line(emptyteam) + emptyr + " of team " +
                                       std::to_string(emptyteam + 1) + " is set to " +
                                       sheet.at(emptyteam, emptyr) +
                                       " for an empty seat, which gp.exe holds no rating for: it "
                                       "is kept in pado.dta only"});
    warnings.push_back({18, line(18) + "q2 of team 19 is set to " + sheet.at(18, "q2") +
                                "; gp.exe holds teams 1..18 only: it is kept in pado.dta only"});
    warnings.push_back({3, line(3) + "driver1 of team 4 is \"Someone Else\" (driver number " +
                               fourthnumber + ") but \"" + fourthname +
                               "\" in names.nam; names are not imported, they come from the name "
                               "file"});
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string expected;
    for (const auto& warning : warnings)
        expected += warning.second + "\n";
    EXPECT_EQ(run.err, expected);
    EXPECT_TRUE(std::filesystem::exists(dir / "pado.dta"));
}

TEST(TableProgram, ExportToAFileAndForExcel) {
    TempDir dir;
    makesamplegame(dir);
    std::vector<uint8_t> names = samplenamefile();
    // Team 1's name and the driver of number 7 (team 1, seat 1) as a
    // spreadsheet would run them.
    std::memcpy(&names[960], "=1+2\0", 5);
    std::memcpy(&names[6 * 24], "@SUM(A1)\0", 9);
    writebytes(dir / samplenamefilename, names);
    RunResult plain = runtable(dir, {"export", samplenamefilename});
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(lines(plain.out).at(1).starts_with("1,'=1+2,550,7,'@SUM(A1),")) << plain.out;

    RunResult tofile = runtable(dir, {"export", "-o", "season.csv", samplenamefilename});
    EXPECT_EQ(tofile.status, 0);
    EXPECT_EQ(tofile.out, "");
    EXPECT_EQ(readtext(dir / "season.csv"), plain.out);

    RunResult excel = runtable(dir, {"export", samplenamefilename, "--bom", "-o", "excel.csv"});
    EXPECT_EQ(excel.status, 0);
    std::string text = readtext(dir / "excel.csv");
    // Built piece by piece: "\xEF\xBB\xBF" + expected makes GCC 12 at -O3 warn
    // of an overlapping copy inside std::string that cannot happen.
    std::string expected = "\xEF\xBB\xBF";
    for (char c : plain.out) {
        if (c == '\n')
            expected += '\r';
        expected += c;
    }
    EXPECT_EQ(text, expected);

    for (const char* file : {"season.csv", "excel.csv"}) {
        RunResult back = runtable(dir, {"import", "--dry-run", samplenamefilename, file});
        EXPECT_EQ(back.status, 0) << file;
        // The same values; only what any first save writes.
        EXPECT_EQ(back.out, firstsavewrites) << file;
        EXPECT_EQ(back.err, "") << file;
    }

    RunResult nowhere = runtable(dir, {"export", "-o", "nodir/season.csv", samplenamefilename});
    EXPECT_EQ(nowhere.status, 12);
    EXPECT_EQ(nowhere.err,
              "pado-table: cannot write nodir/season.csv: No such file or directory\n");
    std::filesystem::create_directory(dir / "folder");
    RunResult folder = runtable(dir, {"export", "-o", "folder", samplenamefilename});
    EXPECT_EQ(folder.status, 12);
    EXPECT_EQ(folder.err, "pado-table: cannot write folder: it is a directory\n");
    // Nothing half-written is left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path))
        ++files;
    EXPECT_EQ(files, 5u);
}

// An output path that can take no file is told with its reason, and no
// file is made for it.
TEST(TableProgramOnLinux, AnOutputPathThatTakesNoFileIsTold) {
    TempDir dir;
    makesamplegame(dir);
    writetext(dir / "season.csv", "old");
    std::filesystem::create_symlink("missing.csv", dir / "dangling.csv");
    std::filesystem::create_symlink("loop.csv", dir / "loop.csv");
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"dangling.csv", "it is a symbolic link to a file that does not exist"},
        {"season.csv/inside.csv", "Not a directory"},
        {"loop.csv", "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        RunResult run = runtable(dir, {"export", "-o", c.path, samplenamefilename});
        EXPECT_EQ(run.status, 12) << c.path;
        EXPECT_EQ(run.err,
                  std::string("pado-table: cannot write ") + c.path + ": " + c.reason + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.csv"));
    EXPECT_EQ(readtext(dir / "season.csv"), "old");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path))
        ++files;
    EXPECT_EQ(files, 5u);
}

TEST(TableUnchanged, AgreesWithWhatTheSaveWrites) {
    TempDir dir;
    makesamplegame(dir);
    InDirectory in(dir.path);
    ASSERT_TRUE(loadgameandnames());
    // No pado.dta yet: a save writes one.
    EXPECT_FALSE(savechangesnothing());
    ASSERT_EQ(savefiles().result, SaveResult::saved);
    EXPECT_TRUE(savechangesnothing());
    // Each kind of value, in the game's teams and beyond them.
    const std::vector<std::function<void()>> edits = {
        [] { teamtable[0].performance++; },
        [] { teamtable[17].livery[15] ^= 1; },
        [] { std::swap(teamtable[0].drivernumber[0], teamtable[0].drivernumber[1]); },
        [] { teamtable[3].qrating[1]++; },
        [] { teamtable[5].rrating[0]++; },
        [] { teamtable[19].performance++; },
        [] { teamtable[7].reserved[2] ^= 1; },
        [] { teamtable[2].teamname[0] ^= 1; },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        TeamTable saved;
        std::memcpy(saved, teamtable, sizeof saved);
        edits[i]();
        EXPECT_FALSE(savechangesnothing()) << i;
        ASSERT_EQ(savefiles().result, SaveResult::saved);
        EXPECT_TRUE(savechangesnothing()) << i;
        std::memcpy(teamtable, saved, sizeof saved);
        ASSERT_EQ(savefiles().result, SaveResult::saved);
    }
    // A changed byte in each stretch of gp.exe that the save writes; a
    // rating entry of a number no seat of teams 1..18 has is not written.
    // The start's check of the game against pado.dta looks at the same
    // bytes but the marker.
    bool seated[gamedrivercount + 1] = {};
    for (int team = 0; team < gameteamcount; ++team)
        for (int8_t number : teamtable[team].drivernumber)
            if (number > 0 && number <= gamedrivercount)
                seated[number] = true;
    int unseated = 1;
    while (seated[unseated])
        ++unseated;
    ASSERT_LE(unseated, savedratingcount);
    const int8_t first = teamtable[0].drivernumber[0];
    ASSERT_GT(first, 0);
    const struct {
        int32_t offset;
        GameHolds holds;
    } bytes[] = {
        {gameoffsets.marker + 4, GameHolds::tables},
        {gameoffsets.performance + 2 * 17 + 1, GameHolds::other},
        {gameoffsets.qratings + first - 1, GameHolds::other},
        {gameoffsets.rratings + first - 1, GameHolds::other},
        {gameoffsets.colours + 16 * 17 + 15, GameHolds::other},
        {gameoffsets.drivernumbers + 35, GameHolds::other},
        {gameoffsets.qratings + unseated - 1, GameHolds::everything},
        {gameoffsets.rratings + unseated - 1, GameHolds::everything},
        {gameoffsets.performance + 2 * 18, GameHolds::everything},
    };
    const std::vector<uint8_t> game = readbytes("gp.exe");
    for (const auto& b : bytes) {
        std::vector<uint8_t> changed = game;
        changed[b.offset] ^= 1;
        writebytes("gp.exe", changed);
        EXPECT_EQ(savechangesnothing(), b.holds == GameHolds::everything) << b.offset;
        EXPECT_EQ(gameholds(teamtable), b.holds) << b.offset;
        EXPECT_EQ(gameholdstable(), b.holds != GameHolds::other) << b.offset;
    }
    // A game too short to hold the tables tells nothing: the start does not
    // mark the table for it, and pado-table does not take it as unchanged.
    writebytes("gp.exe", std::vector<uint8_t>(game.begin(), game.begin() + gameoffsets.colours));
    EXPECT_EQ(gameholds(teamtable), GameHolds::unreadable);
    EXPECT_TRUE(gameholdstable());
    EXPECT_FALSE(savechangesnothing());
    writebytes("gp.exe", game);
    EXPECT_TRUE(savechangesnothing());
    EXPECT_EQ(gameholds(teamtable), GameHolds::everything);
    resetteamtable();
}

// A run of a shell command line in dir, with its time and the peak memory
// of the largest process in it.
struct MeasuredRun {
    int status = -1;
    std::string out;
    std::string err;
    double seconds = 0;
    long peak_kb = 0;
};

MeasuredRun measured(const TempDir& dir, const std::string& commandline) {
    TempDir captures;
    std::fflush(nullptr);
    auto start = std::chrono::steady_clock::now();
    // A group of its own, so that a run that hangs goes whole.
    pid_t child = forkgroup();
    if (child == 0) {
        if (chdir(dir.path.c_str()) != 0 || !freopen((captures / "out").c_str(), "w", stdout) ||
            !freopen((captures / "err").c_str(), "w", stderr) || !freopen("/dev/null", "r", stdin))
            _exit(120);
        setenv("TABLE", PADO_TABLE, 1);
        execl(PADO_PEAKRUN, PADO_PEAKRUN, (captures / "peak").c_str(), commandline.c_str(),
              static_cast<char*>(nullptr));
        _exit(123);
    }
    awaitend(child, 60, commandline);
    int status = 0;
    waitpid(child, &status, 0);
    MeasuredRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string peak = readtext(captures / "peak");
    if (peak.empty())
        ADD_FAILURE() << "no peak size of " << commandline;
    run.peak_kb = std::atol(peak.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readtext(captures / "out");
    run.err = readtext(captures / "err");
    return run;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(TableProgramOnLinux, BadInputsAreBoundedAndToldExactly) {
    TempDir dir;
    makesamplegame(dir);
    const std::string toolarge = " is larger than any team table (more than 1 MiB)\n";
    // 100 MB of commas, and a 10 MB field.
    writetext(dir / "commas.csv", std::string(100'000'000, ','));
    writetext(dir / "field.csv", "team,performance\n1,\"" + std::string(10'000'000, 'x') + "\"\n");
    // A field just within the limit, with control bytes in its first characters.
    std::string bigfield = "\t\x01" + std::string(1'000'000, 'y');
    writetext(dir / "bigfield.csv", "team,performance\n1," + bigfield + "\n");
    // A file of exactly 1 MiB is read; one byte more is not.
    const std::string head = "team,performance\n1,";
    const std::string limitfield((std::size_t{1} << 20) - head.size(), 'z');
    writetext(dir / "atlimit.csv", head + limitfield);
    writetext(dir / "overlimit.csv", head + limitfield + "z");
    // 10,000 rows of team 1.
    writetext(dir / "rows.csv", "team,performance\n" + repeated("1,550\n", 10'000));
    std::string rowfaults;
    for (int line = 3; line < 53; ++line)
        rowfaults +=
            "rows.csv:" + std::to_string(line) + ": team 1 given twice (first on line 2)\n";
    rowfaults += "rows.csv: ... and 9950 more faults\n";
    // UTF-16 without its mark, and garbage with and without NUL bytes.
    std::string exported = runtable(dir, {"export", samplenamefilename}).out;
    writetext(dir / "nomark.csv", toutf16(exported, false).substr(2));
    // A single NUL byte in a UTF-8 export is no sign of UTF-16.
    std::string onenul = exported;
    onenul.insert(40, 1, '\0');
    writetext(dir / "onenul.csv", onenul);
    // A NUL in every four bytes, nine in ten on one side: as few as UTF-16
    // of mostly other characters has, and still taken for it.
    std::string quarter(40, 'a');
    for (std::size_t at : {1, 3, 5, 7, 9, 11, 13, 15, 17, 20})
        quarter[at] = '\0';
    writetext(dir / "quarter.csv", quarter);
    // One NUL fewer, all on one side, is too few for UTF-16.
    std::string fewer(40, 'a');
    for (std::size_t at = 1; at < 18; at += 2)
        fewer[at] = '\0';
    writetext(dir / "fewer.csv", fewer);
    // Five NULs in eight bytes, on both sides, are the fewest still taken for
    // UTF-32 (whose ASCII has three in four); one fewer are taken for nothing.
    std::string fiveeighths(40, 'a'), justunder;
    for (std::size_t at = 0; at < 40; at += 8)
        for (std::size_t nul : {1, 2, 3, 5, 6})
            fiveeighths[at + nul] = '\0';
    justunder = fiveeighths;
    justunder[38] = 'a';
    // The same share with the file's first byte among them.
    std::string fromfirst(40, 'a');
    for (std::size_t at = 0; at < 40; at += 8)
        for (std::size_t nul : {0, 1, 2, 4, 5})
            fromfirst[at + nul] = '\0';
    writetext(dir / "fromfirst.csv", fromfirst);
    writetext(dir / "utf32le.csv", std::string("\xFF\xFE\0\0t\0\0\0", 8));
    writetext(dir / "utf32be.csv", std::string("\0\0\xFE\xFF\0\0\0t", 8));
    writetext(dir / "fiveeighths.csv", fiveeighths);
    writetext(dir / "justunder.csv", justunder);
    std::string garbage;
    uint32_t seed = 12345;
    for (int i = 0; i < 200'000; ++i) {
        seed = seed * 1103515245 + 12345;
        garbage += static_cast<char>(seed >> 24);
    }
    writetext(dir / "garbage.csv", garbage);
    std::string nonul = garbage;
    for (char& c : nonul)
        if (c == '\0')
            c = 'z';
    // Under a header, so every line of it is read as a row.
    writetext(dir / "nonul.csv", "team,performance\n" + nonul);
    writetext(dir / "pipes.csv", "team|name|performance\n1|Kestrel|550\n");
    // Spaces are no separator; of two as frequent, the first is named.
    writetext(dir / "ties.csv", "team of the year|name|q.r.s\n");
    // The lowest and highest characters a hint names, and DEL, which it never does.
    writetext(dir / "bangs.csv", "team!name!performance\n");
    writetext(dir / "tildes.csv", "team~name~performance\n");
    writetext(dir / "deletes.csv", "team\x7Fname\x7Fperformance\n");
    // A header of two fields has its separator: no hint of another.
    writetext(dir / "bars.csv", "team|name|performance,extra\n");
    const std::string nomessage =
        "pado-table: nomark.csv: it holds NUL bytes as UTF-16 does, but has no "
        "byte order mark; save it as UTF-8, or as UTF-16 with a byte order "
        "mark\n";

    const struct {
        const char* name;
        std::string command;
        int status;
        std::string err;
    } cases[] = {
        {"100 MB of commas", "$TABLE import names.nam commas.csv", 10,
         "pado-table: commas.csv" + toolarge},
        {"100 MB of commas through a pipe",
         "head -c 100000000 /dev/zero | tr '\\0' , | $TABLE import names.nam -", 10,
         "pado-table: (standard input)" + toolarge},
        {"/dev/zero", "$TABLE import names.nam /dev/zero", 10, "pado-table: /dev/zero" + toolarge},
        {"endless standard input", "yes 1,550 | $TABLE import names.nam -", 10,
         "pado-table: (standard input)" + toolarge},
        {"a 10 MB field", "$TABLE import names.nam field.csv", 10,
         "pado-table: field.csv" + toolarge},
        {"1 MiB", "$TABLE import names.nam atlimit.csv", 10,
         "atlimit.csv:2: performance of team 1: \"" + std::string(40, 'z') + "\"... (" +
             std::to_string(limitfield.size()) +
             " bytes) is not a number\natlimit.csv:2: no rows for teams 2..20\n"},
        {"1 MiB and a byte", "$TABLE import names.nam overlimit.csv", 10,
         "pado-table: overlimit.csv" + toolarge},
        {"1 MiB and a byte, read from standard input", "$TABLE import names.nam - < overlimit.csv",
         10, "pado-table: (standard input)" + toolarge},
        {"a 1 MB field", "$TABLE import names.nam bigfield.csv", 10,
         "bigfield.csv:2: performance of team 1: \"\\t\\x01" + std::string(38, 'y') + "\"... (" +
             std::to_string(bigfield.size()) +
             " bytes) is not a number\nbigfield.csv:2: no rows for teams 2..20\n"},
        {"10,000 rows", "$TABLE import names.nam rows.csv", 10, rowfaults},
        {"UTF-16 without its mark", "$TABLE import names.nam nomark.csv", 10, nomessage},
        {"UTF-16 without its mark, a NUL in four bytes, nine in ten on one side",
         "$TABLE import names.nam quarter.csv", 10,
         "pado-table: quarter.csv: it holds NUL bytes as UTF-16 does, but has no byte order mark; "
         "save it as UTF-8, or as UTF-16 with a byte order mark\n"},
        {"nine NULs in forty bytes, all on one side", "$TABLE import names.nam fewer.csv", 10,
         "pado-table: fewer.csv: it holds NUL bytes (at byte 2), so it is no text file\n"},
        {"UTF-32, little-endian", "$TABLE import names.nam utf32le.csv", 10,
         "pado-table: utf32le.csv: it is in UTF-32; save it as UTF-8 (or UTF-16)\n"},
        {"UTF-32, big-endian", "$TABLE import names.nam utf32be.csv", 10,
         "pado-table: utf32be.csv: it is in UTF-32; save it as UTF-8 (or UTF-16)\n"},
        {"UTF-32 without its mark, five NULs in eight bytes",
         "$TABLE import names.nam fiveeighths.csv", 10,
         "pado-table: fiveeighths.csv: it holds NUL bytes as UTF-32 does; save it as UTF-8 (or "
         "UTF-16)\n"},
        {"UTF-32 without its mark, five NULs in eight bytes from the first",
         "$TABLE import names.nam fromfirst.csv", 10,
         "pado-table: fromfirst.csv: it holds NUL bytes as UTF-32 does; save it as UTF-8 (or "
         "UTF-16)\n"},
        {"one NUL fewer than UTF-32 has", "$TABLE import names.nam justunder.csv", 10,
         "pado-table: justunder.csv: it holds NUL bytes (at byte 2), so it is no text file\n"},
        {"one NUL byte", "$TABLE import names.nam onenul.csv", 10,
         "pado-table: onenul.csv: it holds NUL bytes (at byte 41), so it is no text file\n"},
        {"garbage", "$TABLE import names.nam garbage.csv", 10,
         "pado-table: garbage.csv: it holds NUL bytes (at byte " +
             std::to_string(garbage.find('\0') + 1) + "), so it is no text file\n"},
        {"separated by bars", "$TABLE import names.nam pipes.csv", 10,
         "pipes.csv:1: unknown column \"team|name|performance\"\npipes.csv:1: no column \"team\"; "
         "its fields seem to be separated by \"|\", but pado-table reads only commas, semicolons "
         "and tabs\n"},
        {"separated by bars, as often as by dots", "$TABLE import names.nam ties.csv", 10,
         "ties.csv:1: unknown column \"team of the year|name|q.r.s\"\nties.csv:1: no column "
         "\"team\"; its fields seem to be separated by \"|\", but pado-table reads only commas, "
         "semicolons and tabs\n"},
        {"separated by exclamation marks", "$TABLE import names.nam bangs.csv", 10,
         "bangs.csv:1: unknown column \"team!name!performance\"\nbangs.csv:1: no column \"team\"; "
         "its fields seem to be separated by \"!\", but pado-table reads only commas, semicolons "
         "and tabs\n"},
        {"separated by tildes", "$TABLE import names.nam tildes.csv", 10,
         "tildes.csv:1: unknown column \"team~name~performance\"\ntildes.csv:1: no column "
         "\"team\"; its fields seem to be separated by \"~\", but pado-table reads only commas, "
         "semicolons and tabs\n"},
        {"bars in the first of two fields", "$TABLE import names.nam bars.csv", 10,
         "bars.csv:1: unknown column \"team|name|performance\"\nbars.csv:1: unknown column "
         "\"extra\"\nbars.csv:1: no column \"team\"\n"},
        {"separated by DEL", "$TABLE import names.nam deletes.csv", 10,
         "deletes.csv:1: unknown column \"team\\x7Fname\\x7Fperformance\"\ndeletes.csv:1: no "
         "column \"team\"\n"},
    };
    const std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    for (const auto& c : cases) {
        MeasuredRun run = measured(dir, c.command);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        // Generous bounds for a loaded machine; bench/table-limits.sh measures.
        EXPECT_LT(run.seconds, 5.0) << c.name;
        if (!sanitized) {
            EXPECT_LT(run.peak_kb, 50 * 1024) << c.name;
        }
    }
    // Garbage without NUL bytes: no more than 50 faults and the count of the rest.
    MeasuredRun run = measured(dir, "$TABLE import names.nam nonul.csv");
    EXPECT_EQ(run.status, 10);
    std::vector<std::string> told = lines(run.err);
    ASSERT_EQ(told.size(), 51u) << run.err;
    EXPECT_TRUE(told.back().starts_with("nonul.csv: ... and ")) << told.back();
    EXPECT_TRUE(told.back().ends_with(" more faults")) << told.back();
    for (const std::string& line : told)
        EXPECT_LT(line.size(), 300u) << line;
    // Under a memory limit: the same bounded refusal, never an exception.
    if (!sanitized) {
        MeasuredRun limited = measured(dir, "ulimit -v 60000; $TABLE import names.nam /dev/zero");
        EXPECT_EQ(limited.status, 10);
        EXPECT_EQ(limited.err, "pado-table: /dev/zero" + toolarge);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
    EXPECT_TRUE(readbytes(dir / "gp.exe") == game);
}

TEST(TableProgramOnLinux, ImportsFromStandardInput) {
    const SavedFiles expected = intendedsave();
    TempDir dir;
    makesamplegame(dir);
    std::string text = editedsheet(dir).text();
    text.insert(text.find('\n') + 1, std::string(65537 - text.size(), '\n'));
    writetext(dir / "sheet.csv", text);
    MeasuredRun dry = measured(dir, "$TABLE import --dry-run names.nam - < sheet.csv");
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, intendedchange);
    MeasuredRun run = measured(dir, "cat sheet.csv | $TABLE import names.nam -");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::filesystem::remove(dir / "sheet.csv");
    EXPECT_TRUE(SavedFiles(dir) == expected);

    // From a terminal, which script(1) plays and ends at once, it first says
    // how to end the input; from a pipe or file, as above, it says nothing.
    if (std::filesystem::exists("/usr/bin/script")) {
        MeasuredRun terminal =
            measured(dir, "/usr/bin/script -qec \"$TABLE import names.nam -\" /dev/null");
        EXPECT_TRUE(terminal.out.starts_with("pado-table: reading the table from standard input "
                                             "(end it with Ctrl+D)\r\n"))
            << terminal.out;
    }
}

// A table typed on a terminal ends at the one Ctrl+D the hint asks for,
// given at the start of a line, as a terminal ends any input.
TEST(TableProgramOnLinux, OneEndOfInputEndsATableTypedOnATerminal) {
    TempDir dir;
    makesamplegame(dir);
    const std::string text = editedsheet(dir).text();
    int terminal = -1;
    std::fflush(nullptr);
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No echo: what is typed need not be read back.
        termios modes{};
        tcgetattr(0, &modes);
        modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(0, TCSANOW, &modes);
        if (chdir(dir.path.c_str()) != 0)
            _exit(120);
        execl(PADO_TABLE, PADO_TABLE, "import", "names.nam", "-", static_cast<char*>(nullptr));
        _exit(121);
    }
    std::string shown;
    // What the terminal shows, until want is among it or the program ends;
    // false when neither comes within the deadline.
    auto readuntil = [&](const std::string& want, int deadline_ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
        while (want.empty() || shown.find(want) == std::string::npos) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            end - std::chrono::steady_clock::now())
                                            .count());
            pollfd ready{terminal, POLLIN, 0};
            if (left <= 0 || poll(&ready, 1, left) <= 0)
                return false;
            char buffer[4096];
            ssize_t got = read(terminal, buffer, sizeof buffer);
            if (got <= 0)
                return want.empty();
            shown.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    };
    ASSERT_TRUE(readuntil("(end it with Ctrl+D)", 10000)) << shown;
    for (const std::string& line : lines(text)) {
        std::string typed = line + "\n";
        ASSERT_EQ(write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    }
    ASSERT_EQ(write(terminal, "\x04", 1), 1);
    // The program ends, and the terminal with it, after the one Ctrl+D.
    bool ended = readuntil("", 10000);
    if (!ended) {
        EXPECT_EQ(write(terminal, "\x04", 1), 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    EXPECT_TRUE(ended) << "pado-table waited for a second Ctrl+D: " << shown;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_EQ(Sheet(runtable(dir, {"export", samplenamefilename}).out).at(4, "performance"), "700");
}

TEST(TableProgramOnLinux, ExportOutputGoesWhereARedirectionWould) {
    TempDir dir;
    makesamplegame(dir);
    const std::string table = runtable(dir, {"export", samplenamefilename}).out;
    ASSERT_FALSE(table.empty());
    const std::string old = "old bytes\n";
    auto facts = [&](const std::string& name) {
        struct stat info {};
        EXPECT_EQ(lstat((dir / name).c_str(), &info), 0) << name;
        return info;
    };

    // A FIFO: its reader gets the table, and it stays a FIFO.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    MeasuredRun fifo =
        measured(dir, "cat fifo > fromfifo & $TABLE export -o fifo names.nam; s=$?; wait; exit $s");
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_EQ(readtext(dir / "fromfifo"), table);
    EXPECT_TRUE(S_ISFIFO(facts("fifo").st_mode));

    // A symbolic link: the file it names gets the table, the link stays.
    std::filesystem::create_directory(dir / "sub");
    writetext(dir / "sub/target.csv", old);
    std::filesystem::create_symlink("sub/target.csv", dir / "link.csv");
    // A file of mode 600 that belongs to someone else.
    writetext(dir / "private.csv", old);
    ASSERT_EQ(chmod((dir / "private.csv").c_str(), 0600), 0);
    ASSERT_EQ(chown((dir / "private.csv").c_str(), nobody, nobody), 0);
    // A file with two links.
    writetext(dir / "first.csv", old);
    std::filesystem::create_hard_link(dir / "first.csv", dir / "second.csv");
    const ino_t linked = facts("first.csv").st_ino;
    for (const char* name : {"link.csv", "private.csv", "first.csv"}) {
        RunResult run = runtable(dir, {"export", "-o", name, samplenamefilename});
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(run.out, "") << name;
    }
    EXPECT_TRUE(S_ISLNK(facts("link.csv").st_mode));
    EXPECT_EQ(readtext(dir / "sub/target.csv"), table);
    EXPECT_EQ(facts("private.csv").st_mode & 07777, 0600u);
    EXPECT_EQ(facts("private.csv").st_uid, static_cast<uid_t>(nobody));
    EXPECT_EQ(readtext(dir / "private.csv"), table);
    EXPECT_EQ(readtext(dir / "second.csv"), table);
    EXPECT_EQ(facts("first.csv").st_ino, linked);
    EXPECT_EQ(facts("first.csv").st_nlink, 2u);

    // A new file gets the file mask's bits.
    MeasuredRun masked = measured(dir, "umask 027; $TABLE export -o masked.csv names.nam");
    EXPECT_EQ(masked.status, 0) << masked.err;
    EXPECT_EQ(facts("masked.csv").st_mode & 07777, 0640u);

    // Standard output by its name, into a file and, for a user who may not
    // make files in /dev, into a pipe.
    MeasuredRun named = measured(dir, "$TABLE export -o /dev/stdout names.nam");
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, table);
    TempDir captures;
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    RunResult piped = runcommand(
        dir, {"/bin/sh", "-c", std::string(PADO_TABLE) + " export -o /dev/stdout names.nam | cat"},
        captures, {.uid = nobody});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, table);

    // A character device, made here when the system lets this run make one.
    if (getuid() == 0 && mknod((dir / "device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        RunResult device = runtable(dir, {"export", "-o", "device", samplenamefilename});
        EXPECT_EQ(device.status, 0) << device.err;
        EXPECT_TRUE(S_ISCHR(facts("device").st_mode));
        EXPECT_EQ(facts("device").st_rdev, makedev(1, 3));
    } else {
        std::printf("(the character device case needs root and a file system that allows "
                    "devices)\n");
    }
    // No file of the export's own is left anywhere.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path))
        EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
}

// A spreadsheet's name of a column counted from 0: A, B, ... Z, AA.
std::string columnletters(std::size_t column) {
    std::string letters;
    for (std::size_t left = column + 1; left > 0; left = (left - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (left - 1) % 26));
    return letters;
}

// A palette component of 6 bits spread to 8, rounded, as the window shows it.
int eightbits(uint8_t sixbits) {
    return (sixbits * 255 + 31) / 63;
}

// A palette colour as a workbook's ARGB.
std::string paletteargb(int colour) {
    const PaletteEntry& entry = GamePalette[colour];
    char argb[16];
    std::snprintf(argb, sizeof argb, "FF%02X%02X%02X", eightbits(entry.red), eightbits(entry.green),
                  eightbits(entry.blue));
    return argb;
}

// The number's colour on that fill: black on a light one, white on a dark
// one, by the fill's luma (ITU-R BT.601 weights).
std::string legibleargb(int colour) {
    const PaletteEntry& entry = GamePalette[colour];
    double luma = 0.299 * eightbits(entry.red) + 0.587 * eightbits(entry.green) +
                  0.114 * eightbits(entry.blue);
    return luma >= 128 ? "FF000000" : "FFFFFFFF";
}

TEST(TableProgramOnLinux, WorkbookExportReadsBack) {
    TempDir dir, temporary;
    makesamplegame(dir);
    // The workbook's own temporary file goes where TMPDIR says, and away.
    MeasuredRun named =
        measured(dir, "TMPDIR=" + temporary.path + " $TABLE export -o season.XLSX names.nam");
    if (named.err.find("built without workbooks") != std::string::npos)
        GTEST_SKIP() << "pado-table was built without libxlsxwriter";
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "");
    EXPECT_EQ(named.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path));
    const std::string workbook = readtext(dir / "season.XLSX");
    EXPECT_TRUE(workbook.starts_with("PK\x03\x04"));
    RunResult piped = runtable(dir, {"export", "--xlsx", samplenamefilename});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out.starts_with("PK\x03\x04"));

    auto part = [&](const std::string& name) {
        return measured(dir, "unzip -p season.XLSX " + name).out;
    };
    if (std::filesystem::exists("/usr/bin/unzip")) {
        EXPECT_NE(part("xl/workbook.xml").find("<sheet name=\"teams\""), std::string::npos);
        const std::string sheet = part("xl/worksheets/sheet1.xml");
        EXPECT_NE(sheet.find("state=\"frozen\""), std::string::npos);
        // Every column as wide as its longest text and two characters more
        // (to which libxlsxwriter adds the padding of Excel's own widths):
        // "team", and a driver's name of 18 characters.
        EXPECT_EQ(count(sheet, "<col "), 27);
        EXPECT_NE(sheet.find("<col min=\"1\" max=\"1\" width=\"6.7109375\""), std::string::npos);
        EXPECT_NE(sheet.find("<col min=\"5\" max=\"5\" width=\"20.7109375\""), std::string::npos);
        // Every column but the team and the names, with the import's range.
        EXPECT_EQ(count(sheet, "<dataValidation "), 23);
        EXPECT_NE(sheet.find("<formula1>100</formula1><formula2>999</formula2>"),
                  std::string::npos);
        // Team 1's colour1 is 182; its fill is that palette entry.
        EXPECT_NE(part("xl/styles.xml").find("fgColor rgb=\"" + paletteargb(182)),
                  std::string::npos)
            << paletteargb(182);
    }
    // gnumeric reads it back as the same table.
    if (std::filesystem::exists("/usr/bin/ssconvert")) {
        MeasuredRun converted = measured(dir, "ssconvert season.XLSX back.csv");
        ASSERT_EQ(converted.status, 0) << converted.err;
        RunResult back = runtable(dir, {"import", "--dry-run", samplenamefilename, "back.csv"});
        EXPECT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(back.out, firstsavewrites);
        EXPECT_EQ(back.err, "");
    }
}

// The same table gives the same workbook at any time: its creation time is a
// fixed one, or SOURCE_DATE_EPOCH's where a build or a script sets that.
TEST(TableProgramOnLinux, WorkbookIsTheSameBytesAtAnyTime) {
    TempDir dir;
    makesamplegame(dir);
    const std::string fixed = "env -u SOURCE_DATE_EPOCH $TABLE export -o ";
    MeasuredRun first = measured(dir, fixed + "first.xlsx names.nam");
    if (first.err.find("built without workbooks") != std::string::npos)
        GTEST_SKIP() << "pado-table was built without libxlsxwriter";
    ASSERT_EQ(first.status, 0) << first.err;
    // The second export starts in a later second than the first ended in.
    const std::time_t ended = std::time(nullptr);
    while (std::time(nullptr) <= ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(measured(dir, fixed + "second.xlsx names.nam").status, 0);
    EXPECT_TRUE(readbytes(dir / "first.xlsx") == readbytes(dir / "second.xlsx"));
    ASSERT_EQ(
        measured(dir, "SOURCE_DATE_EPOCH=1700000000 $TABLE export -o dated.xlsx names.nam").status,
        0);
    EXPECT_FALSE(readbytes(dir / "first.xlsx") == readbytes(dir / "dated.xlsx"));
    if (std::filesystem::exists("/usr/bin/unzip")) {
        auto created = [&](const std::string& name) {
            const std::string core = measured(dir, "unzip -p " + name + " docProps/core.xml").out;
            std::size_t at = core.find("<dcterms:created");
            at = core.find('>', at);
            return at == std::string::npos ? core : core.substr(at + 1, 20);
        };
        EXPECT_EQ(created("first.xlsx"), "1980-01-01T00:00:00Z");
        EXPECT_EQ(created("dated.xlsx"), "2023-11-14T22:13:20Z");
    }
}

// Every palette colour in a livery cell: filled with that colour, its number
// in black or white by the fill's luma, reckoned here in floating point; and
// a name's width counted in characters, not in UTF-8's bytes.
TEST(TableProgramOnLinux, WorkbookFillsEveryPaletteColourLegibly) {
    TempDir dir;
    makesamplegame(dir);
    Sheet sheet(runtable(dir, {"export", samplenamefilename}).out);
    for (int team = 0; team < teamcount; ++team)
        for (int colour = 1; colour <= 16; ++colour)
            sheet.at(team, "colour" + std::to_string(colour)) =
                std::to_string((team * 16 + colour - 1) % 256);
    writetext(dir / "all.csv", sheet.text());
    RunResult imported = runtable(dir, {"import", samplenamefilename, "all.csv"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The name file's first driver: 21 characters in CP437, 27 bytes in
    // UTF-8, longer than any other driver's name.
    std::vector<uint8_t> names = readbytes(dir / samplenamefilename);
    const char cp437[24] = "\x90mile \xa5\xa3\xa4"
                           "ez-\x99sterg\x86rd";
    std::memcpy(names.data(), cp437, sizeof cp437);
    writebytes(dir / samplenamefilename, names);
    MeasuredRun exported = measured(dir, "$TABLE export -o all.xlsx names.nam");
    if (exported.err.find("built without workbooks") != std::string::npos)
        GTEST_SKIP() << "pado-table was built without libxlsxwriter";
    ASSERT_EQ(exported.status, 0) << exported.err;
    if (!std::filesystem::exists("/usr/bin/unzip"))
        GTEST_SKIP() << "no unzip to read the workbook's parts";
    const std::string styles = measured(dir, "unzip -p all.xlsx xl/styles.xml").out;
    const std::string cells = measured(dir, "unzip -p all.xlsx xl/worksheets/sheet1.xml").out;
    // The elements that open with open and end with close inside list.
    auto elements = [](const std::string& text, const std::string& list, const std::string& open,
                       const std::string& close) {
        std::vector<std::string> found;
        std::size_t start = text.find("<" + list + " ");
        std::size_t end = text.find("</" + list + ">", start);
        for (std::size_t at = text.find(open, start); at < end; at = text.find(open, at + 1))
            found.push_back(text.substr(at, text.find(close, at) - at));
        return found;
    };
    auto attribute = [](const std::string& element, const std::string& name) {
        std::smatch match;
        std::regex pattern(name + "=\"([^\"]*)\"");
        return std::regex_search(element, match, pattern) ? match[1].str() : std::string();
    };
    const std::vector<std::string> fonts = elements(styles, "fonts", "<font>", "</font>");
    const std::vector<std::string> fills = elements(styles, "fills", "<fill>", "</fill>");
    const std::vector<std::string> formats = elements(styles, "cellXfs", "<xf ", ">");
    ASSERT_FALSE(formats.empty());
    std::set<std::string> colourcolumns;
    const std::vector<TableColumn> columns = tablecolumns();
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].iscolour)
            colourcolumns.insert(columnletters(c));
    std::set<int> seen;
    const std::regex cell("<c r=\"([A-Z]+)([0-9]+)\" s=\"([0-9]+)\"><v>([0-9]+)</v>");
    for (auto it = std::sregex_iterator(cells.begin(), cells.end(), cell);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& match = *it;
        if (!colourcolumns.contains(match[1].str()))
            continue;
        int value = std::stoi(match[4].str());
        SCOPED_TRACE(match[1].str() + match[2].str() + " = " + std::to_string(value));
        const std::string& format = formats.at(std::stoul(match[3].str()));
        const std::string fill = fills.at(std::stoul(attribute(format, "fillId")));
        const std::string font = fonts.at(std::stoul(attribute(format, "fontId")));
        EXPECT_EQ(attribute(fill, "fgColor rgb"), paletteargb(value));
        EXPECT_EQ(attribute(font, "color rgb"), legibleargb(value));
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_NE(cells.find("width=\"23.7109375\""), std::string::npos);
}

// Whether this pado-table makes workbooks (it is built with libxlsxwriter).
bool makesworkbooks(const TempDir& dir) {
    return runtable(dir, {"export", "--xlsx", samplenamefilename}).err.find("built without") ==
           std::string::npos;
}

TEST(TableProgramOnLinux, ClosedStandardInputIsNoFault) {
    // Started with standard input closed, the file made for the output, or
    // the workbook's temporary file, may get descriptor 0, which is as good
    // as any other.
    TempDir dir;
    makesamplegame(dir);
    std::vector<std::pair<std::string, std::string>> commands{
        {"$TABLE export -o out.csv names.nam <&-", "out.csv"}};
    if (makesworkbooks(dir))
        commands.push_back({"$TABLE export --xlsx names.nam <&- > out.xlsx", "out.xlsx"});
    for (const auto& [command, output] : commands) {
        MeasuredRun run = measured(dir, command);
        EXPECT_EQ(run.status, 0) << command << run.err;
        EXPECT_EQ(run.err, "") << command;
        EXPECT_GT(std::filesystem::file_size(dir / output), 0u) << command;
    }
}

TEST(TableProgramOnLinux, AnInputThatWaitsHoldsNoLock) {
    const SavedFiles expected = intendedsave();
    TempDir dir;
    makesamplegame(dir);
    const std::string text = editedsheet(dir).text();
    ASSERT_EQ(mkfifo((dir / "slow.csv").c_str(), 0600), 0);
    // Opened for reading and writing, the FIFO has a writer that sends nothing;
    // no child keeps it, or the import would wait for its own end of input.
    int writer = open((dir / "slow.csv").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    TempDir captures;
    std::fflush(nullptr);
    pid_t import = forkgroup();
    if (import == 0) {
        if (chdir(dir.path.c_str()) != 0 || !freopen((captures / "out").c_str(), "w", stdout) ||
            !freopen((captures / "err").c_str(), "w", stderr))
            _exit(120);
        execl(PADO_TABLE, PADO_TABLE, "import", samplenamefilename, "slow.csv",
              static_cast<char*>(nullptr));
        _exit(123);
    }
    // Time for the import to start and wait on its input. A program that
    // waits for the lock is let go after a while, so a fault fails the test
    // rather than hanging it.
    usleep(300'000);
    bool done = false;
    std::mutex guard;
    std::condition_variable finished;
    std::thread watchdog([&] {
        std::unique_lock lock(guard);
        if (!finished.wait_for(lock, std::chrono::seconds(20), [&] { return done; }))
            kill(-import, SIGKILL);
    });
    auto start = std::chrono::steady_clock::now();
    RunResult exported = runtable(dir, {"export", samplenamefilename});
    EXPECT_EQ(exported.status, 0) << exported.err;
    RunResult started = runheadless(dir, "press 624 192\n", {samplenamefilename});
    EXPECT_EQ(started.status, 0) << started.err;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    {
        std::lock_guard lock(guard);
        done = true;
    }
    finished.notify_one();
    watchdog.join();

    ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(writer);
    int status = 0;
    waitpid(import, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status << ": " << readtext(captures / "err");
    std::filesystem::remove(dir / "slow.csv");
    EXPECT_TRUE(SavedFiles(dir) == expected);
}

// Waits until path exists, for at most the seconds given; false then.
bool awaitfile(const std::string& path, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!std::filesystem::exists(path))
        if (std::chrono::steady_clock::now() > until)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

// A dry run stopped in the middle of applying its input, and an export
// stopped in the middle of writing the table out (each at a breakpoint of
// the debugger), keep no other program waiting: another export, a start of
// the editor and an import that saves all run to their end meanwhile. Let go,
// the dry run applies its input to the files as the import left them.
TEST(TableProgramOnLinux, ADryRunOrAnExportHeldMidwayKeepsNoOneWaiting) {
    if (access("/usr/bin/gdb", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/gdb to hold a run at a breakpoint";
    const struct {
        const char* breakpoint;
        const char* command;
        const char* out;
    } cases[] = {
        {"importtable", "import --dry-run names.nam dry.csv", "no changes\n"},
        {"exporttable", "export names.nam", nullptr},
    };
    for (const auto& c : cases) {
        TempDir dir;
        makesamplegame(dir);
        const std::string before = runtable(dir, {"export", samplenamefilename}).out;
        const std::string edited = editedsheet(dir).text();
        writetext(dir / "dry.csv", edited);
        writetext(dir / "edited.csv", edited);
        TempDir captures;
        std::fflush(nullptr);
        pid_t held = forkgroup();
        if (held == 0) {
            if (chdir(dir.path.c_str()) != 0 || !freopen((captures / "gdb").c_str(), "w", stdout) ||
                !freopen("/dev/null", "r", stdin))
                _exit(120);
            dup2(1, 2);
            // The leak check of a sanitizer's build cannot run under a debugger.
            const char* asan = std::getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS",
                   (asan && *asan ? std::string(asan) + ":" : std::string())
                       .append("detect_leaks=0")
                       .c_str(),
                   1);
            const std::string breakpoint = std::string("break ") + c.breakpoint;
            const std::string run = std::string("run ") + c.command + " > " + captures.path +
                                    "/out 2> " + captures.path + "/err";
            const std::string reached = "shell touch " + captures.path + "/held";
            const std::string letgo =
                "shell while [ ! -e " + captures.path + "/go ]; do sleep 0.01; done";
            execl("/usr/bin/gdb", "gdb", "-q", "-nx", "-batch", "-ex", breakpoint.c_str(), "-ex",
                  run.c_str(), "-ex", reached.c_str(), "-ex", letgo.c_str(), "-ex", "delete", "-ex",
                  "continue", "-ex", "printf \"status %d\\n\", $_exitcode", PADO_TABLE,
                  static_cast<char*>(nullptr));
            _exit(123);
        }
        ASSERT_TRUE(awaitfile(captures / "held", 30)) << c.breakpoint << readtext(captures / "gdb");

        RunResult exported = runtable(dir, {"export", samplenamefilename});
        EXPECT_EQ(exported.status, 0) << c.breakpoint << exported.err;
        EXPECT_EQ(exported.out, before) << c.breakpoint;
        RunResult started = runheadless(dir, "press 624 192\n", {samplenamefilename});
        EXPECT_EQ(started.status, 0) << c.breakpoint << started.err;
        RunResult imported = runtable(dir, {"import", samplenamefilename, "edited.csv"});
        EXPECT_EQ(imported.status, 0) << c.breakpoint << imported.err;

        writetext(captures / "go", "");
        awaitend(held, 60, c.breakpoint);
        int status = 0;
        waitpid(held, &status, 0);
        EXPECT_NE(readtext(captures / "gdb").find("status 0\n"), std::string::npos)
            << c.breakpoint << readtext(captures / "gdb") << readtext(captures / "err");
        EXPECT_EQ(readtext(captures / "out"), c.out ? std::string(c.out) : before) << c.breakpoint;
    }
}

// Exports started all at once read side by side: none is refused for the
// others, and each writes the whole table.
TEST(TableProgramOnLinux, TwentyExportsAtOnceAllEndWell) {
    TempDir dir;
    makesamplegame(dir);
    const std::string table = runtable(dir, {"export", samplenamefilename}).out;
    MeasuredRun run =
        measured(dir, "for i in $(seq 20); do "
                      "($TABLE export names.nam > out$i 2> err$i; echo $? > status$i) & "
                      "done; wait");
    ASSERT_EQ(run.status, 0);
    for (int i = 1; i <= 20; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(readtext(dir / ("status" + n)), "0\n") << n << readtext(dir / ("err" + n));
        EXPECT_EQ(readtext(dir / ("out" + n)), table) << n;
    }
}

// A reader's lock is shared: while another program holds gp.exe's lock as
// a reader does, an export and a dry run read at once, and only a save is
// refused, as another save would be.
TEST(TableProgramOnLinux, AReadersLockKeepsNoReaderOutButASave) {
    TempDir dir;
    makesamplegame(dir);
    writetext(dir / "edited.csv", editedsheet(dir).text());
    const std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    int reader = open((dir / "gp.exe").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(flock(reader, LOCK_SH | LOCK_NB), 0);
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"export", samplenamefilename}, 0},
        {{"import", "--dry-run", samplenamefilename, "edited.csv"}, 0},
        {{"import", samplenamefilename, "edited.csv"}, 14},
    };
    for (const auto& c : cases) {
        RunResult run = runtable(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args[1] << "\n" << run.err;
    }
    close(reader);
    EXPECT_TRUE(readbytes(dir / "gp.exe") == game);
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
}

// A pado.dta far larger than any settings file (a sparse 64 GiB one) is
// never read whole: the editor starts with the table from gp.exe and, like
// pado-table, in a few megabytes. Its save is refused, as no journal could
// keep the file to put it back, and nothing is written, no backup either.
TEST(TableProgramOnLinux, AHugeSettingsFileIsNeverReadAndRefusesTheSave) {
    constexpr int64_t huge = int64_t{64} << 30;
    TempDir dir;
    makesamplegame(dir);
    const std::string fromgame = runtable(dir, {"export", samplenamefilename}).out;
    writetext(dir / "edited.csv", editedsheet(dir).text());
    const std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    {
        std::FILE* file = std::fopen((dir / "pado.dta").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(ftruncate(fileno(file), huge), 0);
        std::fclose(file);
    }
    const std::string size = std::to_string(huge);
    const std::string told = "pado-table: " + dir / "pado.dta" + " is " + size +
                             " bytes, no settings file (1494 or 2360 bytes): the table comes "
                             "from gp.exe\n";
    writetext(dir / "save.script", "press 624 0\nrelease\nwait 2000\npress 624 192\n");
    const struct {
        std::string command;
        int status;
        std::string err;
    } cases[] = {
        {"$TABLE export names.nam", 0, told},
        {"$TABLE import names.nam edited.csv", 9,
         told + "pado-table: not saved: " + dir / "pado.dta" + " is " + size +
             " bytes, no settings file; move it away\n"},
        {std::string(PADO_HEADLESS) + " --script save.script --trace trace -- names.nam", 0, ""},
    };
    for (const auto& c : cases) {
        MeasuredRun run = measured(dir, c.command);
        EXPECT_EQ(run.status, c.status) << c.command << run.err;
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, c.err) << c.command;
        }
        EXPECT_LT(run.peak_kb, 50 * 1024) << c.command;
        EXPECT_EQ(std::filesystem::file_size(dir / "pado.dta"), static_cast<uintmax_t>(huge));
        EXPECT_EQ(readbytes(dir / "gp.exe"), game) << c.command;
        EXPECT_FALSE(std::filesystem::exists(dir / "gp.bak")) << c.command;
        EXPECT_FALSE(std::filesystem::exists(dir / "pado.jnl")) << c.command;
    }
    EXPECT_EQ(runtable(dir, {"export", samplenamefilename}).out, fromgame);
    EXPECT_EQ(titles(readtext(dir / "trace")),
              (std::vector<std::string>{"PADO - not saved: pado.dta is " + size +
                                        " bytes, no settings file; move it away"}));
}

// pado-table run by sh in dir with the file probe preloaded (tests/probe)
// and its settings; the sanitizer's runtime then comes second, which it
// would refuse.
MeasuredRun probed(const TempDir& dir, const std::string& settings, const std::string& command) {
    return measured(dir, "LD_PRELOAD=" PADO_FILEPROBE " " + settings +
                             " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                             "verify_asan_link_order=0 $TABLE " +
                             command);
}

// A settings file of a known size that ends before its records do (cut
// short after the size was looked at), or fails to be read, stops either
// command with code 8 and its own message, and nothing is written.
TEST(TableProgramOnLinux, ASettingsFileThatEndsEarlyOrFailsIsTold) {
    const struct {
        const char* probe;
        const char* err;
    } cases[] = {
        {"PADO_PROBE_ENDS_EARLY=pado.dta",
         "pado-table: cannot read DIR/pado.dta: it ended early\n"},
        {"PADO_PROBE_READ_FAILS=pado.dta",
         "pado-table: cannot read DIR/pado.dta: Input/output error\n"},
    };
    for (int32_t size : {format100size, format130size}) {
        TempDir dir;
        makesamplegame(dir);
        writetext(dir / "table.csv", runtable(dir, {"export", samplenamefilename}).out);
        writebytes(dir / "pado.dta", std::vector<uint8_t>(static_cast<std::size_t>(size), 3));
        const SavedFiles before(dir);
        for (const auto& c : cases)
            for (const char* command : {"export names.nam", "import names.nam table.csv"}) {
                MeasuredRun run = probed(dir, c.probe, command);
                EXPECT_EQ(run.status, 8) << size << " " << c.probe << " " << command;
                EXPECT_EQ(run.out, "") << size << " " << c.probe << " " << command;
                EXPECT_TRUE(sameindir(run.err, c.err, dir))
                    << size << " " << c.probe << " " << command << run.err;
            }
        EXPECT_TRUE(SavedFiles(dir) == before) << size;
    }
}

// A write that fails on a full disk stops the import with the failed file's
// own code (5 for gp.exe, 9 for pado.dta) and leaves both files as they were.
// The put-back's own writes fail too, so its journal stays for the next
// start, which the message says.
TEST(TableProgramOnLinux, AFullDiskGivesTheFilesCodeAndKeepsBothFiles) {
    const struct {
        const char* file;
        int status;
    } cases[] = {{"gp.exe", 5}, {"pado.dta", 9}};
    for (const auto& full : cases) {
        TempDir dir;
        makesamplegame(dir);
        writebytes(dir / "pado.dta", oddsettings());
        Sheet sheet(runtable(dir, {"export", samplenamefilename}).out);
        sheet.at(4, "performance") = "700";
        writetext(dir / "changed.csv", sheet.text());
        const SavedFiles before(dir);
        MeasuredRun run = probed(dir, std::string("PADO_PROBE_FULL=") + full.file,
                                 "import names.nam changed.csv");
        EXPECT_EQ(run.status, full.status) << full.file << run.err;
        EXPECT_TRUE(sameindir(run.err,
                              std::string("pado-table: cannot write DIR/") + full.file +
                                  ": a write failed; the next start puts both files back\n",
                              dir))
            << run.err;
        EXPECT_TRUE(SavedFiles(dir) == before) << full.file;
    }
}

// What -o writes in place (a file of two links, a FIFO) is written whole
// through a write interrupted by a signal and writes cut short.
TEST(TableProgramOnLinux, AnOutputWrittenInPlaceIsWholeThroughShortWrites) {
    TempDir dir;
    makesamplegame(dir);
    const std::string table = runtable(dir, {"export", samplenamefilename}).out;
    writetext(dir / "first.csv", "old bytes\n");
    std::filesystem::create_hard_link(dir / "first.csv", dir / "second.csv");
    MeasuredRun run = probed(dir, "PADO_PROBE_SHORT=first.csv", "export -o first.csv names.nam");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readtext(dir / "second.csv"), table);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    MeasuredRun fifo = probed(dir, "PADO_PROBE_SHORT=fifo",
                              "export -o fifo names.nam & cat fifo > fromfifo; wait $!");
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_EQ(readtext(dir / "fromfifo"), table);
}

// An output written in place on a full disk keeps its old bytes: the room
// for the new text is asked for before any is written.
TEST(TableProgramOnLinux, AnOutputWrittenInPlaceOnAFullDiskKeepsItsOldBytes) {
    TempDir dir;
    makesamplegame(dir);
    const std::string old = std::string(5000, 'o') + "\n";
    writetext(dir / "first.csv", old);
    std::filesystem::create_hard_link(dir / "first.csv", dir / "second.csv");
    for (const char* args :
         {"export -o first.csv names.nam", "export --xlsx -o first.csv names.nam"}) {
        MeasuredRun run = probed(dir, "PADO_PROBE_FULL=first.csv", args);
        EXPECT_EQ(run.status, 12) << args;
        EXPECT_EQ(run.err, "pado-table: cannot write first.csv: No space left on device\n") << args;
        EXPECT_EQ(readtext(dir / "second.csv"), old) << args;
    }
}

// A file replaced by -o keeps its access list; an export ended before its
// rename leaves a complete new file, which the next export of that name
// removes, and nothing else of its own.
TEST(TableProgramOnLinux, AReplacedOutputKeepsItsAccessListAndNoTemporaryFileStays) {
    TempDir dir;
    makesamplegame(dir);
    const std::string table = runtable(dir, {"export", samplenamefilename}).out;
    writetext(dir / "season.csv", "old\n");
    auto accesslist = [&](const char* name) {
        return measured(dir, std::string("getfacl --omit-header ") + name).out;
    };
    bool acl = measured(dir, "setfacl -m u:nobody:rw,g:nogroup:r season.csv").status == 0;
    const std::string list = acl ? accesslist("season.csv") : "";
    if (acl) {
        EXPECT_NE(list.find("user:nobody:rw-"), std::string::npos) << list;
        RunResult run = runtable(dir, {"export", "-o", "season.csv", samplenamefilename});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readtext(dir / "season.csv"), table);
        EXPECT_EQ(accesslist("season.csv"), list);
    } else {
        std::printf("(the access list case needs setfacl, of Debian's acl, and a file system "
                    "with access lists)\n");
    }

    writetext(dir / "season.csv", "old\n");
    MeasuredRun killed =
        probed(dir, "PADO_PROBE_KILL_AT_RENAME=season.csv", "export -o season.csv names.nam");
    EXPECT_NE(killed.status, 0);
    EXPECT_EQ(readtext(dir / "season.csv"), "old\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        if (entry.path().string().ends_with(".tmp"))
            left.push_back(entry.path().string());
    // Where the system makes unnamed files, it is the whole new text.
    for (const std::string& path : left)
        EXPECT_EQ(readtext(path), table) << path;
    // One of a process still running is that process's own.
    const std::string running = dir / ("season.csv." + std::to_string(getpid()) + ".tmp");
    writetext(running, "mine");
    writetext(dir / "other.csv.4194305.tmp", "another file's");
    RunResult next = runtable(dir, {"export", "-o", "season.csv", samplenamefilename});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(readtext(dir / "season.csv"), table);
    for (const std::string& path : left)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(readtext(running), "mine");
    EXPECT_EQ(readtext(dir / "other.csv.4194305.tmp"), "another file's");
    if (acl) {
        EXPECT_EQ(accesslist("season.csv"), list);
    }
}

// A first save where the directory takes no new file (its owner is another
// user) cannot make pado.dta, and says so; nothing is written.
TEST(TableProgramOnLinux, AFirstSaveWhereTheDirectoryTakesNoNewFileIsTold) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run pado-table as another user";
    TempDir dir;
    makesamplegame(dir);
    writetext(dir / "edited.csv", editedsheet(dir).text());
    const std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    ASSERT_EQ(chown((dir / "gp.exe").c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    const std::string asnobody = "setpriv --reuid=" + std::to_string(nobody) +
                                 " --regid=" + std::to_string(nobody) + " --clear-groups ";
    // The dry run refuses it alike.
    MeasuredRun dry = measured(dir, asnobody + "$TABLE import --dry-run names.nam edited.csv");
    EXPECT_EQ(dry.status, 9) << dry.err;
    EXPECT_EQ(dry.out, "");
    EXPECT_TRUE(sameindir(
        dry.err, "pado-table: cannot write DIR/pado.dta: the directory takes no new file\n", dir))
        << dry.err;
    MeasuredRun run = measured(dir, asnobody + "$TABLE import names.nam edited.csv");
    EXPECT_EQ(run.status, 9) << run.err;
    EXPECT_TRUE(sameindir(
        run.err, "pado-table: cannot write DIR/pado.dta: the directory takes no new file\n", dir))
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
    EXPECT_TRUE(readbytes(dir / "gp.exe") == game);
}

// A file written whole by -o is on the disk with its name: after the
// rename, the directory it is in is flushed, whichever that is.
TEST(TableProgramOnLinux, AnOutputFilesDirectoryIsFlushedAfterItsRename) {
    TempDir dir;
    makesamplegame(dir);
    std::filesystem::create_directories(dir / "d");
    std::filesystem::create_directories(dir / "sub/dir");
    const std::string here = std::filesystem::path(dir.path).filename();
    const struct {
        const char* path;
        std::string directory;
    } cases[] = {
        {"season.csv", here},
        {"d/season.csv", "d"},
        {"sub/dir/season.csv", "dir"},
        {"./season.csv", here},
    };
    for (const auto& c : cases) {
        MeasuredRun run =
            probed(dir, "PADO_PROBE_SYNCS=1", std::string("export -o ") + c.path + " names.nam");
        EXPECT_EQ(run.status, 0) << c.path << run.err;
        EXPECT_EQ(run.err, "probe: sync directory " + c.directory + "\n") << c.path;
    }
}

// gp.exe cut short after its size was looked at, or failing to be read or
// positioned in, stops either command with the load's code, told as such;
// so does a name file or an input that fails to be read. Nothing is written.
TEST(TableProgramOnLinux, AFileThatEndsEarlyOrFailsIsTold) {
    TempDir dir;
    makesamplegame(dir);
    writetext(dir / "table.csv", runtable(dir, {"export", samplenamefilename}).out);
    writetext(dir / "large.csv", "");
    std::filesystem::resize_file(dir / "large.csv", 2 << 20);
    const std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    const std::vector<std::string> both{"export names.nam", "import names.nam table.csv"};
    const struct {
        const char* probe;
        std::vector<std::string> commands;
        int status;
        const char* err;
    } cases[] = {
        {"PADO_PROBE_ENDS_EARLY=gp.exe", both, 3,
         "pado-table: cannot read DIR/gp.exe: it ends before its tables\n"},
        {"PADO_PROBE_READ_FAILS=gp.exe", both, 3,
         "pado-table: cannot read DIR/gp.exe: Input/output error\n"},
        {"PADO_PROBE_SEEK_FAILS=gp.exe", both, 2,
         "pado-table: cannot read DIR/gp.exe: positioning in it failed\n"},
        {"PADO_PROBE_READ_FAILS=names.nam", both, 7,
         "pado-table: cannot read the names from DIR/names.nam: a read failed\n"},
        {"PADO_PROBE_READ_FAILS=table.csv",
         {"import names.nam table.csv"},
         10,
         "pado-table: cannot read table.csv: Input/output error\n"},
        {"PADO_PROBE_READ_FAILS=table.csv",
         {"import names.nam - < table.csv"},
         10,
         "pado-table: cannot read (standard input): Input/output error\n"},
        // A file over the limit is refused by its size, before any read.
        {"PADO_PROBE_READ_FAILS=large.csv",
         {"import names.nam large.csv"},
         10,
         "pado-table: large.csv is larger than any team table (more than 1 MiB)\n"},
    };
    for (const auto& c : cases)
        for (const std::string& command : c.commands) {
            MeasuredRun run = probed(dir, c.probe, command);
            EXPECT_EQ(run.status, c.status) << c.probe << " " << command;
            EXPECT_EQ(run.out, "") << c.probe << " " << command;
            EXPECT_TRUE(sameindir(run.err, c.err, dir)) << c.probe << " " << command << run.err;
        }
    EXPECT_TRUE(readbytes(dir / "gp.exe") == game);
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
}

// A backup that cannot be written does not stop the save: it is made, and
// says it has no backup; no half-written copy is left.
TEST(TableProgramOnLinux, ABackupThatCannotBeWrittenIsToldAndTheSaveGoesOn) {
    const SavedFiles expected = intendedsave();
    TempDir dir;
    makesamplegame(dir);
    writetext(dir / "plain.csv", editedsheet(dir).text());
    MeasuredRun run = probed(dir, "PADO_PROBE_FULL=gp.bak.tmp", "import names.nam plain.csv");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "pado-table: saved without a backup: cannot create gp.bak\n");
    EXPECT_TRUE(SavedFiles(dir) == expected);
    EXPECT_FALSE(std::filesystem::exists(dir / "gp.bak"));
    EXPECT_FALSE(std::filesystem::exists(dir / "gp.bak.tmp"));
}

// Where the system cannot rename without replacing (an older kernel), the
// backup gets its name through a second link; where it cannot make links
// either (FAT), by a rename once the name is known to be free. Either way
// gp.bak holds the game as it was and no temporary copy is left. A link
// refused for a full disk is a failure, not a file system without links:
// the save goes on without a backup.
TEST(TableProgramOnLinux, TheBackupIsNamedWhereRenamesCannotRefuseToReplace) {
    const SavedFiles expected = intendedsave();
    const struct {
        const char* system;
        bool backup;
        const char* err;
    } cases[] = {
        {"link", true, ""},
        {"rename", true, ""},
        {"full", false, "pado-table: saved without a backup: cannot create gp.bak\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        makesamplegame(dir);
        writetext(dir / "plain.csv", editedsheet(dir).text());
        const std::vector<uint8_t> game = readbytes(dir / "gp.exe");
        MeasuredRun run =
            probed(dir, std::string("PADO_PROBE_RENAME=") + c.system, "import names.nam plain.csv");
        EXPECT_EQ(run.status, 0) << c.system << run.err;
        EXPECT_EQ(run.err, c.err) << c.system;
        EXPECT_TRUE(SavedFiles(dir) == expected) << c.system;
        if (c.backup)
            EXPECT_TRUE(readbytes(dir / "gp.bak") == game) << c.system;
        else
            EXPECT_FALSE(std::filesystem::exists(dir / "gp.bak")) << c.system;
        EXPECT_FALSE(std::filesystem::exists(dir / "gp.bak.tmp")) << c.system;
    }
}

// A save that another program holds the lock of (the system's lock on
// gp.exe) is not made: code 14, and both files stay as they are. So too
// with standard input closed, where the handle that takes the lock gets
// descriptor 0.
TEST(TableProgramOnLinux, ASaveWhileAnotherSaveHoldsTheLockIsBusy) {
    // The game under its usual name, and in capitals.
    for (const char* game : {"gp.exe", "GP.EXE"}) {
        TempDir dir;
        makesamplegame(dir);
        writetext(dir / "plain.csv", editedsheet(dir).text());
        writebytes(dir / "pado.dta", oddsettings());
        std::filesystem::rename(dir / "gp.exe", dir / game);
        const std::vector<uint8_t> settings = readbytes(dir / "pado.dta");
        const std::vector<uint8_t> image = readbytes(dir / game);
        int held = open((dir / game).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        for (const char* input : {"", " <&-"}) {
            MeasuredRun run =
                measured(dir, std::string("$TABLE import names.nam plain.csv") + input);
            EXPECT_EQ(run.status, 14) << game << input;
            EXPECT_EQ(run.err,
                      "pado-table: another save is in progress; try again when it has ended\n")
                << game << input;
            EXPECT_EQ(readbytes(dir / "pado.dta"), settings) << game << input;
            EXPECT_EQ(readbytes(dir / game), image) << game << input;
            EXPECT_FALSE(std::filesystem::exists(dir / "gp.bak")) << game << input;
        }
        close(held);
    }
}

// Memory that runs out is told, with code 13, and nothing is written.
// A dry run ends as the import of the same table then ends, with the same
// words, and names exactly the files that import changes (a rewrite with
// the same bytes included, by its time); a refused import changes nothing.
TEST(TableProgramOnLinux, TheDryRunEndsAsTheImportAndNamesWhatItChanges) {
    enum Setup { none, foreignjournal, gamereadonly, settingsreadonly, locked };
    // A journal whose game bytes no save of this directory wrote.
    Journal foreign;
    foreign.entries.push_back(
        {JournalFile::game,
         firstbuildsize,
         firstbuildsize,
         {{0, std::vector<uint8_t>(64, 0xEE), std::vector<uint8_t>(64, 0x11)}}});
    foreign.entries.push_back({JournalFile::settings,
                               -1,
                               format130size,
                               {{0, {}, std::vector<uint8_t>(format130size, 1)}}});
    const std::string notfitting = "pado-table: pado.jnl does not fit these files; it is left "
                                   "alone, and nothing is saved until it is removed\n";
    const struct {
        const char* name;
        Setup setup;
        // The edit: a column of a team, and its new value.
        int team;
        const char* column;
        const char* value;
        int status;
        // What both print on standard error, DIR for the game's directory.
        std::string err;
    } cases[] = {
        {"a change of the game's tables", none, 4, "performance", "700", 0, ""},
        // Team 20 is not in the game's tables: gp.exe gets its own bytes.
        {"a change of pado.dta alone", none, 19, "performance", "101", 0, ""},
        {"two seats of one number", none, 1, "number1", "7", 11, ""},
        {"a value out of range", none, 4, "performance", "100000", 10, ""},
        {"a journal that does not fit", foreignjournal, 4, "performance", "700", 15,
         notfitting + "pado-table: not saved: pado.jnl from an unfinished save is in the way\n"},
        {"gp.exe marked read-only", gamereadonly, 4, "performance", "700", 1,
         "pado-table: cannot write DIR/gp.exe: it is marked read-only\n"},
        {"pado.dta marked read-only", settingsreadonly, 4, "performance", "700", 9,
         "pado-table: cannot write DIR/pado.dta: it is marked read-only\n"},
        {"another save running", locked, 4, "performance", "700", 14,
         "pado-table: another save is in progress; try again when it has ended\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        makesamplegame(dir);
        ASSERT_EQ(editandsave(dir, "").status, 0) << c.name;
        Sheet sheet(runtable(dir, {"export", samplenamefilename}).out);
        sheet.at(c.team, c.column) = c.value;
        writetext(dir / "table.csv", sheet.text());
        if (c.setup == foreignjournal)
            writebytes(dir / "pado.jnl", encodejournal(foreign));
        using std::filesystem::perms;
        const perms writable = perms::owner_write | perms::group_write | perms::others_write;
        if (c.setup == gamereadonly || c.setup == settingsreadonly)
            std::filesystem::permissions(dir / (c.setup == gamereadonly ? "gp.exe" : "pado.dta"),
                                         writable, std::filesystem::perm_options::remove);
        int held = c.setup == locked ? open((dir / "gp.exe").c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (c.setup == locked) {
            ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        }
        // Times well in the past, so a rewrite within the same second shows.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path))
            std::filesystem::last_write_time(entry.path(),
                                             std::filesystem::file_time_type::clock::now() -
                                                 std::chrono::hours(24));
        const Snapshot before = snapshot(dir);
        MeasuredRun dry = measured(dir, "$TABLE import --dry-run names.nam table.csv");
        EXPECT_TRUE(snapshot(dir) == before) << c.name;
        MeasuredRun run = measured(dir, "$TABLE import names.nam table.csv");
        if (held >= 0)
            close(held);
        EXPECT_EQ(dry.status, c.status) << c.name << ": " << dry.err;
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        EXPECT_EQ(dry.err, run.err) << c.name;
        if (c.status != 10 && c.status != 11) {
            EXPECT_TRUE(sameindir(run.err, c.err, dir)) << c.name << ": " << run.err;
        }
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(changedfiles(before, snapshot(dir)), listedfiles(dry.out))
            << c.name << ": " << dry.out;
        if (c.status != 0) {
            EXPECT_EQ(dry.out, "") << c.name;
        }
    }
}

TEST(TableProgramOnLinux, MemoryThatRunsOutIsTold) {
    TempDir dir;
    makesamplegame(dir);
    writetext(dir / "big.csv", std::string(300000, 'x'));
    const SavedFiles before(dir);
    MeasuredRun run = probed(dir, "PADO_PROBE_NEW_LIMIT=100000", "import names.nam big.csv");
    EXPECT_EQ(run.status, 13);
    EXPECT_EQ(run.err, "pado-table: out of memory\n");
    EXPECT_TRUE(SavedFiles(dir) == before);
}

// Every file a command reads (the CSV, the name file, the settings file) or
// makes (the workbook's temporary file) is closed once done with; only an
// import keeps gp.exe open, whose handle holds the save lock until the
// process ends (an export lets it go once loaded).
// Standard input, which the program did not open, is left open.
TEST(TableProgramOnLinux, OnlyTheLockIsOpenAtExitAndStandardInputStaysOpen) {
    TempDir dir;
    makesamplegame(dir);
    writetext(dir / "table.csv", runtable(dir, {"export", samplenamefilename}).out);
    writebytes(dir / "pado.dta", oddsettings());
    std::vector<std::string> commands{"export names.nam", "import --dry-run names.nam table.csv",
                                      "import --dry-run names.nam - < table.csv",
                                      "import names.nam table.csv"};
    // The workbook's temporary file too, where pado-table makes workbooks.
    if (makesworkbooks(dir))
        commands.push_back("export -o season.xlsx names.nam");
    for (const std::string& command : commands) {
        MeasuredRun run = probed(dir, "PADO_PROBE_OPEN_AT_EXIT=1", command);
        EXPECT_EQ(run.status, 0) << command << run.err;
        EXPECT_EQ(count(run.err, "probe: exit\n"), 1) << command;
        int held = command.starts_with("export") ? 0 : 1;
        EXPECT_EQ(count(run.err, "probe: open "), held) << command << run.err;
        EXPECT_EQ(count(run.err, "probe: open gp.exe\n"), held) << command << run.err;
        EXPECT_EQ(count(run.err, "probe: standard input closed\n"), 0) << command;
    }
    // A save refused for gp.exe marked read-only closes what it opened too.
    using std::filesystem::perms;
    const perms writable = perms::owner_write | perms::group_write | perms::others_write;
    writetext(dir / "edited.csv", editedsheet(dir).text());
    std::filesystem::permissions(dir / "gp.exe", writable, std::filesystem::perm_options::remove);
    MeasuredRun refused = probed(dir, "PADO_PROBE_OPEN_AT_EXIT=1", "import names.nam edited.csv");
    EXPECT_NE(refused.status, 0) << refused.err;
    EXPECT_EQ(count(refused.err, "probe: open "), 1) << refused.err;
    EXPECT_EQ(count(refused.err, "probe: open gp.exe\n"), 1) << refused.err;
    // So does a name file refused for being no file.
    std::filesystem::create_directory(dir / "folder.nam");
    ASSERT_EQ(mkfifo((dir / "pipe.nam").c_str(), 0600), 0);
    for (const char* name : {"folder.nam", "pipe.nam"}) {
        MeasuredRun run = probed(dir, "PADO_PROBE_OPEN_AT_EXIT=1", std::string("export ") + name);
        EXPECT_NE(run.status, 0) << name << run.err;
        EXPECT_EQ(count(run.err, "probe: exit\n"), 1) << name << run.err;
        EXPECT_EQ(count(run.err, std::string("probe: open ") + name), 0) << run.err;
    }
    // And the directory searched for a game whose name is in capitals.
    TempDir capitals;
    makesamplegame(capitals);
    std::filesystem::rename(capitals / "gp.exe", capitals / "GP.EXE");
    MeasuredRun found = probed(capitals, "PADO_PROBE_OPEN_AT_EXIT=1", "export names.nam");
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(count(found.err, "probe: open "), 0) << found.err;
}

// Standard output that takes nothing (a full disk) is told, with code 12,
// never taken for a written table.
// The game's files, under any name, link or case, and the name file it
// reads are never an export's output: refused, and every file stays as it
// was, down to its time. A pado.jnl or gp.bak is not made either.
TEST(TableProgramOnLinux, AnExportWritesNoneOfTheGamesFilesNorTheNameFile) {
    TempDir dir;
    makesamplegame(dir);
    ASSERT_EQ(editandsave(dir, clickat(330, 50)).status, 0);
    const std::string table = runtable(dir, {"export", samplenamefilename}).out;
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_hard_link(dir / "gp.exe", dir / "sub/game.copy");
    std::filesystem::create_symlink("gp.bak", dir / "backup.csv");
    std::filesystem::create_symlink("../pado.dta", dir / "sub/settings.csv");
    std::filesystem::create_hard_link(dir / "names.nam", dir / "sub/names.csv");
    std::filesystem::create_symlink(dir / "sub", dir / "game");
    const std::string own = "it is one of the game's own files";
    const std::string namefile = "it is the name file the table is read with";
    const std::string workbook = ": an export is CSV or an .xlsx workbook, not ";
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{"-o", "gp.exe"}, own},
        {{"-o", "GP.EXE"}, own},
        {{"--output=gp.bak"}, own},
        {{"-o", "Pado.Dta"}, own},
        {{"--xlsx", "-o", "pado.dta"}, own},
        // Not there now: made, it would be taken for a save's journal.
        {{"-o", "pado.jnl"}, own},
        {{"-o", "PADO.JNL"}, own},
        {{"-o", "sub/../gp.exe"}, own},
        {{"-o", dir / "gp.bak"}, own},
        {{"-o", "game/../../" + std::filesystem::path(dir.path).filename().string() + "/gp.exe"},
         own},
        {{"-o", "sub/game.copy"}, own},
        {{"-o", "backup.csv"}, own},
        {{"-o", "sub/settings.csv"}, own},
        {{"-o", "names.nam"}, namefile},
        {{"-o", "./names.nam"}, namefile},
        {{"-o", "sub/names.csv"}, namefile},
        {{"-o", "season.ods"},
         workbook + ".ods (name it season.xlsx: LibreOffice opens .xlsx too)"},
        {{"-o", "sub/Season.XLS"},
         workbook + ".xls (name it sub/Season.xlsx: LibreOffice opens .xlsx too)"},
        {{"--xlsx", "-o", "season.ods"},
         workbook + ".ods (name it season.xlsx: LibreOffice opens .xlsx too)"},
    };
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path))
        if (!entry.is_symlink())
            std::filesystem::last_write_time(entry.path(),
                                             std::filesystem::file_time_type::clock::now() -
                                                 std::chrono::hours(24));
    const Snapshot before = treesnapshot(dir);
    for (const auto& c : cases) {
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(samplenamefilename);
        RunResult run = runtable(dir, args);
        std::string output =
            c.args.back().starts_with("--output=") ? c.args.back().substr(9) : c.args.back();
        EXPECT_EQ(run.status, 12) << output;
        EXPECT_EQ(run.out, "") << output;
        std::string separator = c.reason.starts_with(":") ? "" : ": ";
        EXPECT_EQ(run.err, "pado-table: cannot write " + output + separator + c.reason + "\n");
    }
    EXPECT_TRUE(treesnapshot(dir) == before);

    // "-" is standard output, as for most programs; "./-" is a file.
    for (const char* args : {"-o -", "--output=-", "-o-"}) {
        MeasuredRun run = measured(dir, std::string("$TABLE export ") + args + " names.nam");
        EXPECT_EQ(run.status, 0) << args << run.err;
        EXPECT_EQ(run.out, table) << args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));
    EXPECT_EQ(runtable(dir, {"export", "-o", "./-", samplenamefilename}).status, 0);
    EXPECT_EQ(readtext(dir / "-"), table);
}

// The name file comes first, and is a name file: none of the game's own
// files (the desktop start refuses them too) and no table.
TEST(TableProgramOnLinux, TheNameFileIsNoneOfTheGamesFilesAndNoTable) {
    TempDir dir;
    makesamplegame(dir);
    ASSERT_EQ(editandsave(dir, clickat(330, 50)).status, 0);
    const std::string table = runtable(dir, {"export", samplenamefilename}).out;
    writetext(dir / "season.csv", table);
    writetext(dir / "short.csv", "team,name\n");
    writetext(dir / "utf16.csv", "\xFF\xFEt\0e\0");
    std::string archive = "PK\x03\x04";
    archive += std::string(40, '\0');
    writetext(dir / "season.xlsx", archive);
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_hard_link(dir / "gp.exe", dir / "sub/game.nam");
    std::filesystem::create_symlink("../pado.dta", dir / "sub/settings.nam");
    const std::string usage = "usage: pado-table export [--bom | --xlsx] [-o FILE] NAMEFILE\n"
                              "       pado-table import [--dry-run] NAMEFILE "
                              "FILE.csv|FILE.xlsx|FILE.ods\n"
                              "       pado-table --help | --version\n";
    auto ownfile = [&](const std::string& name) {
        return "pado-table: " + name +
               " is one of the game's own files, not a name file (the file of team and driver "
               "names, usually ending in .nam)\n" +
               usage;
    };
    auto tablefile = [](const std::string& name) {
        return "pado-table: " + name +
               " looks like a table, not a name file: the name file comes first (pado-table "
               "import NAMEFILE TABLE)\n";
    };
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"import", "gp.exe", "season.csv"}, ownfile("gp.exe")},
        {{"import", "--dry-run", "GP.BAK", "season.csv"}, ownfile("GP.BAK")},
        {{"export", "pado.dta"}, ownfile("pado.dta")},
        {{"export", "pado.jnl"}, ownfile("pado.jnl")},
        // Elsewhere by its name, as the desktop start refuses it.
        {{"export", "sub/GP.exe"}, ownfile("sub/GP.exe")},
        {{"import", "sub/game.nam", "season.csv"}, ownfile("sub/game.nam")},
        {{"export", "sub/settings.nam"}, ownfile("sub/settings.nam")},
        // The operands of an import swapped.
        {{"import", "season.csv", samplenamefilename}, tablefile("season.csv")},
        {{"import", "--dry-run", "season.xlsx", samplenamefilename}, tablefile("season.xlsx")},
        {{"export", "short.csv"}, tablefile("short.csv")},
        {{"export", "utf16.csv"}, tablefile("utf16.csv")},
        // An import's order given to an export: the name file is not written.
        {{"export", "-o", samplenamefilename, "season.csv"}, tablefile("season.csv")},
    };
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        if (!entry.is_symlink())
            std::filesystem::last_write_time(entry.path(),
                                             std::filesystem::file_time_type::clock::now() -
                                                 std::chrono::hours(24));
    const Snapshot before = treesnapshot(dir);
    for (const auto& c : cases) {
        RunResult run = runtable(dir, c.args);
        EXPECT_EQ(run.status, 4) << c.args[1];
        EXPECT_EQ(run.out, "") << c.args[1];
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_TRUE(treesnapshot(dir) == before);
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.jnl"));
}

TEST(TableProgramOnLinux, AnExportThatCannotBeWrittenIsTold) {
    TempDir dir;
    makesamplegame(dir);
    MeasuredRun run = measured(dir, "$TABLE export names.nam > /dev/full");
    EXPECT_EQ(run.status, 12);
    EXPECT_EQ(run.err,
              "pado-table: cannot write the table to standard output: No space left on device\n");
    // Nor is the help, the version or a dry run's list taken for written.
    writetext(dir / "table.csv", runtable(dir, {"export", samplenamefilename}).out);
    for (const char* command : {"--help", "--version", "import --dry-run names.nam table.csv"})
        EXPECT_EQ(measured(dir, std::string("$TABLE ") + command + " > /dev/full").status, 12)
            << command;
    // Nor a file that fills the disk: the old one stays, and no part of the
    // new one is left.
    writetext(dir / "season.csv", "old");
    MeasuredRun full =
        probed(dir, "PADO_PROBE_FULL=season.csv.*.tmp,#*", "export -o season.csv names.nam");
    EXPECT_EQ(full.status, 12);
    EXPECT_EQ(full.err, "pado-table: cannot write season.csv: No space left on device\n");
    EXPECT_EQ(readtext(dir / "season.csv"), "old");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
}

TEST(TableProgramOnLinux, NoChangeNeedsNoRightToWrite) {
    // The files belong to root and may only be read by the user who runs it.
    TempDir dir;
    makesamplegame(dir);
    ASSERT_EQ(editandsave(dir, "").status, 0);
    std::filesystem::remove(dir / "gp.bak");
    writetext(dir / "same.csv", runtable(dir, {"export", samplenamefilename}).out);
    Sheet sheet(readtext(dir / "same.csv"));
    sheet.at(4, "performance") = "700";
    writetext(dir / "changed.csv", sheet.text());
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    auto before = snapshot(dir);
    TempDir captures;
    RunResult same = runcommand(dir, {PADO_TABLE, "import", samplenamefilename, "same.csv"},
                                captures, {.uid = nobody, .silentinput = true});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "no changes\n");
    EXPECT_EQ(same.err, "");
    RunResult changed = runcommand(dir, {PADO_TABLE, "import", samplenamefilename, "changed.csv"},
                                   captures, {.uid = nobody, .silentinput = true});
    EXPECT_EQ(changed.status, 9);
    EXPECT_TRUE(
        sameindir(changed.err, "pado-table: cannot write DIR/pado.dta: Permission denied\n", dir));
    EXPECT_TRUE(snapshot(dir) == before);
}

// A tool's run may start LibreOffice, which takes its time; the test's own
// limit is 300 s.
constexpr int libreofficedeadline_s = 280;

// Writes the intended edit of the export back through a real tool (see
// tests/table_dialects.py); false when the tool is not installed.
bool throughtool(const TempDir& dir, const std::string& mode, const std::string& out) {
    TempDir captures;
    writetext(dir / "export.csv", runtable(dir, {"export", samplenamefilename}).out);
    RunResult run = runcommand(
        dir,
        {"/usr/bin/python3", PADO_SOURCE_DIR "/tests/table_dialects.py", mode, "export.csv", out},
        captures, {.deadline_s = libreofficedeadline_s});
    std::filesystem::remove(dir / "export.csv");
    if (run.status == 77)
        return false;
    EXPECT_EQ(run.status, 0) << mode << ": " << run.err;
    return true;
}

// Each mode's file imports with the intended change and no other. A tool
// that is not installed is skipped and named (tools/test.sh installs them).
void expecttoolsdialects(const std::vector<std::string>& modes) {
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    const SavedFiles expected = intendedsave();
    std::string skipped;
    for (const std::string& mode : modes) {
        TempDir dir;
        makesamplegame(dir);
        if (!throughtool(dir, mode, "sheet.csv")) {
            skipped += " " + mode;
            continue;
        }
        // pandas' index is ignored, and said to be.
        expectintendedchange(dir, "sheet.csv", mode, expected,
                             mode == "pandas-index"
                                 ? "sheet.csv:1: warning: the first column has no name and holds "
                                   "0..19 (a row index, as pandas writes one): it is ignored\n"
                                 : "");
    }
    if (!skipped.empty())
        GTEST_SKIP() << "not installed:" << skipped;
}

TEST(TableDialects, PythonCsvModule) {
    expecttoolsdialects({"csv-excel", "csv-excel-tab", "csv-semicolon", "csv-utf16"});
}

TEST(TableDialects, PandasWithFloatColumns) {
    expecttoolsdialects({"pandas-float", "pandas-semicolon", "pandas-index"});
}

// Over ten seconds: each starts LibreOffice headless with a profile of its
// own, which alone takes that long even on an idle machine; one test for each
// separator, so that the two run side by side.
TEST(TableDialects, LibreOfficeConvertToSemicolons) {
    expecttoolsdialects({"libreoffice-semicolon"});
}

TEST(TableDialects, LibreOfficeConvertToTabs) {
    expecttoolsdialects({"libreoffice-tab"});
}

TEST(TableDialects, WorkbooksOfLibreOfficeAndGnumeric) {
    expecttoolsdialects({"libreoffice-xlsx", "libreoffice-ods", "gnumeric-xlsx"});
}

// A spreadsheet file of tests/table_workbooks.py, from the CSV when given.
void makeworkbook(const TempDir& dir, const std::string& kind, const std::string& out,
                  const std::string& csv = "") {
    TempDir captures;
    std::vector<std::string> command{"/usr/bin/python3",
                                     PADO_SOURCE_DIR "/tests/table_workbooks.py", kind, out};
    if (!csv.empty())
        command.push_back(csv);
    RunResult run = runcommand(dir, command, captures);
    EXPECT_EQ(run.status, 0) << kind << ": " << run.err;
}

TEST(TableSpreadsheets, WorkbooksImportAndBadArchivesAreToldExactly) {
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    const SavedFiles expected = intendedsave();
    {
        TempDir probe;
        makesamplegame(probe);
        makeworkbook(probe, "emptysheet", "probe.xlsx");
        if (runtable(probe, {"import", samplenamefilename, "probe.xlsx"})
                .err.find("built without") != std::string::npos)
            GTEST_SKIP() << "pado-table was built without libzip and expat";
    }
    // The intended edit, as an .xlsx of numbers and inline strings (also
    // with a sheet part of 64 KiB and one byte, with no cell or row
    // references, with cell references that name no column, which count as
    // none, with the sheet's part named from the archive's root, and
    // named in other letter cases, and with its numbers as formulas' cached
    // values), as an .ods with LibreOffice's repeated empty cells (also
    // without its mimetype entry), and as pado's own export.
    for (const char* kind : {"sheet", "padded", "norefs", "badrefs", "absolute", "othercase",
                             "formulas", "ods", "odsbare"}) {
        TempDir dir;
        makesamplegame(dir);
        writetext(dir / "edited.csv", editedsheet(dir).text());
        makeworkbook(dir, kind, "season.x", "edited.csv");
        std::filesystem::remove(dir / "edited.csv");
        expectintendedchange(dir, "season.x", kind, expected);
    }
    TempDir dir;
    makesamplegame(dir);
    if (runtable(dir, {"export", "-o", "own.xlsx", samplenamefilename}).status == 0) {
        RunResult own = runtable(dir, {"import", "--dry-run", samplenamefilename, "own.xlsx"});
        EXPECT_EQ(own.out, firstsavewrites) << own.err;
    }
    Sheet outside = editedsheet(dir);
    outside.at(4, "performance") = "1000";
    writetext(dir / "table.csv", outside.text());

    const struct {
        const char* kind;
        std::string err;
    } cases[] = {
        {"sheet",
         "bad.xlsx:teams!C6: performance of team 5: 1000 is outside 100..999 (it was 684)\n"},
        // Rows and cells without references are counted from A1.
        {"norefs",
         "bad.xlsx:teams!C6: performance of team 5: 1000 is outside 100..999 (it was 684)\n"},
        {"bomb", "pado-table: bad.xlsx: its part xl/workbook.xml unpacks to more than 16 MiB, "
                 "more than any team table\n"},
        {"overbyone", "pado-table: bad.xlsx: its part xl/workbook.xml unpacks to more than 16 "
                      "MiB, more than any team table\n"},
        {"truncated", "pado-table: bad.xlsx: it is a damaged ZIP archive (Not a zip archive)\n"},
        {"noworkbook", "pado-table: bad.xlsx: it is a ZIP archive, but no workbook (.xlsx) or "
                       "OpenDocument spreadsheet (.ods)\n"},
        {"emptysheet", "pado-table: bad.xlsx: its first sheet \"teams\" is empty\n"},
        {"compound", "pado-table: bad.xlsx: it is an encrypted workbook (or an old .xls file): "
                     "save it without a password as .xlsx or .ods, or as CSV\n"},
        {"badshared", "pado-table: bad.xlsx: cell A1 names shared string 1, which the workbook "
                      "does not have (it has 1)\n"},
        // The last row read is a header like any other; the one after lies past.
        {"lastrow", "bad.xlsx:teams!A10000: unknown column \"1\"\nbad.xlsx:teams, row 10000: no "
                    "column \"team\"\n"},
        {"pastrow", "pado-table: bad.xlsx: cell A10001 lies past any team table\n"},
        // A row repeated holds its cells in each of its rows.
        {"odstwice", "bad.xlsx:teams!A4: team 2 given twice (first on row 3)\n"
                     "bad.xlsx:teams!C7: performance of team 5: 1000 is outside 100..999 (it was "
                     "684)\n"},
        {"pastcolumn", "pado-table: bad.xlsx: cell BM1 lies past any team table\n"},
        {"pastcell", "pado-table: bad.xlsx: cell XFD1 lies past any team table\n"},
        // Empty rows repeated more often than the largest sheet has rows
        // count as that many (2^24).
        {"hugerepeat", "pado-table: bad.xlsx: cell A16777217 lies past any team table\n"},
        {"notxml", "pado-table: bad.xlsx: its part xl/worksheets/sheet1.xml is no well-formed "
                   "XML (line 1: mismatched tag)\n"},
        {"nosheet", "pado-table: bad.xlsx: the workbook's first sheet xl/worksheets/sheet1.xml "
                    "is missing\n"},
        {"badcrc", "pado-table: bad.xlsx: its part xl/worksheets/sheet1.xml cannot be read (CRC "
                   "error)\n"},
        {"nosheets", "pado-table: bad.xlsx: the workbook has no sheet\n"},
        // A cell reference that names no cell is as none: the cell follows
        // the one before.
        {"badref", "bad.xlsx:teams!A1: unknown column \"1\"\nbad.xlsx:teams, row 1: no column "
                   "\"team\"\n"},
        {"odslocked", "pado-table: bad.xlsx: it is an encrypted workbook (or an old .xls file): "
                      "save it without a password as .xlsx or .ods, or as CSV\n"},
        // Paragraphs of a cell are its lines, and text is no number.
        {"odslines", "bad.xlsx:teams!C2: performance of team 1: \"6\\n92\" is text, not a number\n"
                     "bad.xlsx:teams!C6: performance of team 5: 1000 is outside 100..999 (it was "
                     "684)\n"},
    };
    const std::vector<uint8_t> game = readbytes(dir / "gp.exe");
    for (const auto& c : cases) {
        makeworkbook(dir, c.kind, "bad.xlsx", "table.csv");
        MeasuredRun run = measured(dir, "$TABLE import names.nam bad.xlsx");
        EXPECT_EQ(run.status, 10) << c.kind;
        EXPECT_EQ(run.out, "") << c.kind;
        EXPECT_EQ(run.err, c.err) << c.kind;
        // Generous bounds for a loaded machine; bench/table-limits.sh measures.
        EXPECT_LT(run.seconds, 5.0) << c.kind;
        if (!sanitized) {
            EXPECT_LT(run.peak_kb, 80 * 1024) << c.kind;
        }
    }
    // The last column read is a header's too: 62 empty ones before it, its
    // own and no "team" are 64 faults, the last 14 of them counted only.
    makeworkbook(dir, "lastcolumn", "bad.xlsx", "table.csv");
    MeasuredRun lastcolumn = measured(dir, "$TABLE import names.nam bad.xlsx");
    EXPECT_EQ(lastcolumn.status, 10);
    EXPECT_TRUE(lastcolumn.err.ends_with("bad.xlsx: ... and 14 more faults\n")) << lastcolumn.err;
    EXPECT_EQ(lastcolumn.err.find("lies past"), std::string::npos) << lastcolumn.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
    EXPECT_TRUE(readbytes(dir / "gp.exe") == game);
}

// A cell is what its spreadsheet stores, told the same from an .xlsx and an
// .ods: a number (also a currency or a percentage, and a formula's computed
// result) is its stored value; a truth value, a date, a time, an error
// value, text and a formula whose result the file does not hold are no
// number, each told with its cell and what it holds. An empty cell at a
// row's end is a cell like any other.
TEST(TableSpreadsheets, CellsAreWhatTheirSpreadsheetStores) {
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    const SavedFiles expected = intendedsave();
    TempDir dir;
    makesamplegame(dir);
    writetext(dir / "edited.csv", editedsheet(dir).text());
    makeworkbook(dir, "xlsx-truth", "probe.x", "edited.csv");
    if (runtable(dir, {"import", samplenamefilename, "probe.x"}).err.find("built without") !=
        std::string::npos)
        GTEST_SKIP() << "pado-table was built without libzip and expat";
    const std::string uncomputed = "teams!L3: colour1 of team 2: =95+1 is a formula the "
                                   "spreadsheet has not computed: open the file in Excel or "
                                   "LibreOffice and save it\n";
    const struct {
        const char* cell;
        std::string err; // empty for the intended change only
        bool odstoo = true;
    } cases[] = {
        {"truth", "teams!F6: q1 of team 5: TRUE is a truth value, not a number\n"},
        {"date", "teams!F6: q1 of team 5: 1900-01-05 is a date, not a number\n"},
        {"time", "teams!F6: q1 of team 5: 10:30:00 is a time, not a number\n"},
        {"error", "teams!F6: q1 of team 5: #DIV/0! is an error value, not a number\n"},
        {"text", "teams!F6: q1 of team 5: \"22\" is text, not a number\n"},
        {"uncomputed", uncomputed},
        // Its stored 0 is no result: the workbook asks to be computed when opened.
        {"fullcalc", uncomputed, false},
        {"emptylast", "teams!AA4: colour16 of team 3: the cell is empty\n"},
        {"leapday", "teams!F6: q1 of team 5: 1900-02-29 is a date, not a number\n", false},
        {"march", "teams!F6: q1 of team 5: 1900-03-01 is a date, not a number\n", false},
        {"datetime", "teams!F6: q1 of team 5: 1900-01-05 12:00:00 is a date, not a number\n",
         false},
        {"elapsed", "teams!F6: q1 of team 5: 36:00:00 is a time, not a number\n", false},
        {"scientific", "", false},
        {"currency", ""},
        {"percentage", ""},
        {"computed", ""},
    };
    for (const auto& c : cases) {
        for (const std::string format : {"xlsx", "ods"}) {
            if (format == "ods" && !c.odstoo)
                continue;
            const std::string kind = format + "-" + c.cell;
            makeworkbook(dir, kind, "cells.x", "edited.csv");
            if (c.err.empty()) {
                expectintendedchange(dir, "cells.x", kind, expected);
                std::filesystem::remove(dir / "pado.dta");
                std::filesystem::remove(dir / "gp.bak");
                makesamplegame(dir);
                continue;
            }
            RunResult run = runtable(dir, {"import", samplenamefilename, "cells.x"});
            EXPECT_EQ(run.status, 10) << kind;
            EXPECT_EQ(run.out, "") << kind;
            EXPECT_EQ(run.err, "cells.x:" + c.err) << kind;
            EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta")) << kind;
        }
    }
}

// Workbooks of at most 1 MiB that name far more than they hold: cells
// repeated past any table, one large text repeated or named by many cells,
// a part at its bound, styles by the hundred thousand, one long attribute,
// elements nested without end.
// Each is read or refused within 64 MB, the cells past any table counted
// and each text kept once.
TEST(TableSpreadsheets, HostileWorkbooksAreReadWithinBounds) {
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    TempDir dir;
    makesamplegame(dir);
    writetext(dir / "table.csv", runtable(dir, {"export", samplenamefilename}).out);
    makeworkbook(dir, "repeatcell", "probe.x");
    if (runtable(dir, {"import", samplenamefilename, "probe.x"}).err.find("built without") !=
        std::string::npos)
        GTEST_SKIP() << "pado-table was built without libzip and expat";
    const std::string past = "its first sheet holds more than 4 MiB of text, more than any "
                             "team table\n";
    const struct {
        const char* kind;
        int status;
        std::string err; // its first line
    } cases[] = {
        {"repeatcell", 10, "pado-table: hostile.x: cell BM1 lies past any team table\n"},
        // 640,000 cells of "1" in 9,999 rows: each row's faults, 50 of them told.
        {"repeatfill", 10, "hostile.x:teams!AB2: \"1\" stands past the header's last column AA\n"},
        {"repeatbig", 10, "pado-table: hostile.x: " + past},
        {"manyspaces", 10, "pado-table: hostile.x: " + past},
        {"sharedbig", 10, "pado-table: hostile.x: " + past},
        {"sharedmany", 10, "hostile.x:teams, row 1: column \"team\" given twice\n"},
        {"sharedempty", 10, "pado-table: hostile.x: its first sheet \"teams\" is empty\n"},
        {"manystyles", 10, "hostile.x:teams!A1: unknown column \"1\"\n"},
        {"bigattribute", 10,
         "pado-table: hostile.x: its part xl/worksheets/sheet1.xml holds an attribute of more "
         "than 64 KiB, more than any spreadsheet's\n"},
        {"deepnesting", 10,
         "pado-table: hostile.x: its part xl/worksheets/sheet1.xml nests its elements deeper "
         "than any spreadsheet does\n"},
        {"bigpart", 0, ""},
    };
    for (const auto& c : cases) {
        makeworkbook(dir, c.kind, "hostile.x", "table.csv");
        ASSERT_LE(std::filesystem::file_size(dir / "hostile.x"), 1024u * 1024u) << c.kind;
        MeasuredRun run = measured(dir, "$TABLE import --dry-run names.nam hostile.x");
        EXPECT_EQ(run.status, c.status) << c.kind << ": " << run.err;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.err) << c.kind;
        if (!sanitized) {
            EXPECT_LT(run.peak_kb, 64 * 1024) << c.kind;
        }
    }
}

// An .ods keeps its spaces as LibreOffice writes them: <text:s/> is a space,
// <text:s text:c="N"/> N of them, <text:tab/> a tab, and a run of white
// space in the text one space. The names that come out as the name file
// has them give no warning.
TEST(TableSpreadsheets, OdsTextKeepsItsSpaces) {
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    const SavedFiles expected = intendedsave();
    TempDir dir;
    makesamplegame(dir);
    writetext(dir / "edited.csv", editedsheet(dir).text());
    makeworkbook(dir, "odsspaces", "spaces.ods", "edited.csv");
    if (runtable(dir, {"import", "--dry-run", samplenamefilename, "spaces.ods"})
            .err.find("built without") != std::string::npos)
        GTEST_SKIP() << "pado-table was built without libzip and expat";
    const std::string tail = "; names are not imported, they come from the name file\n";
    expectintendedchange(dir, "spaces.ods", "odsspaces", expected,
                         "spaces.ods:teams, row 2: warning: driver1 of team 1 is \"Dario   "
                         "Calloway-Vex\" (driver number 7) but \"Dario Calloway-Vex\" in "
                         "names.nam" +
                             tail +
                             "spaces.ods:teams, row 2: warning: driver2 of team 1 is "
                             "\"Emeric\\tDunmore\" (driver number 4) but \"Emeric Dunmore\" in "
                             "names.nam" +
                             tail +
                             "spaces.ods:teams, row 3: warning: driver2 of team 2 is \"Gildas  "
                             "Quarrington\" (driver number 6) but \"Gildas Quarrington\" in "
                             "names.nam" +
                             tail);
}

// The export's workbook as tests/table_roundtrip.py prints what openpyxl
// reads of it, written down from the CSV export, the game's palette and the
// import's columns rather than from the workbook's code: the one sheet
// "teams" with its header row frozen and bold, numbers as numbers and names as
// text (an empty name as no cell), each colour cell filled with its palette
// colour (6-bit components spread to 8 bits, rounded) and its number legible
// on it, and every value column validated with the range an import takes.
std::string workbookasread(const Sheet& sheet) {
    const std::vector<TableColumn> columns = tablecolumns();
    std::string text = "sheets teams\nfrozen A2\n";
    for (std::size_t c = 0; c < columns.size(); ++c)
        text += columnletters(c) + "1 str " + sheet.header.at(c) + " bold\n";
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string& field = sheet.rows[r].at(c);
            text += columnletters(c) + std::to_string(r + 2);
            if (field.empty()) {
                text += " empty\n";
                continue;
            }
            text += std::string(columns[c].isname ? " str " : " int ") + field;
            if (columns[c].iscolour) {
                int colour = std::stoi(field);
                text += " fill " + paletteargb(colour) + " font " + legibleargb(colour);
            }
            text += "\n";
        }
    }
    const std::string lastrow = std::to_string(teamcount + 1);
    for (std::size_t c = 1; c < columns.size(); ++c)
        if (!columns[c].isname)
            text += "validation " + columnletters(c) + "2:" + columnletters(c) + lastrow +
                    " whole between " + std::to_string(columns[c].low) + " " +
                    std::to_string(columns[c].high) + " warning\n";
    return text;
}

// One round trip of the export's workbook through a real spreadsheet tool
// (tests/table_roundtrip.py): the tool opens it, sets the value of column in
// team's row, and saves the files named; each must import with exactly the
// change listed, and save what the same edit of the CSV export saves.
struct RoundTrip {
    const char* tool;
    const char* does;
    int team;
    const char* column;
    const char* value;
    std::vector<std::string> files;
    std::string change;
    // The tool prints what it reads of the export, checked against workbookasread.
    bool reads = false;
    std::string warnings{};
};

void PrintTo(const RoundTrip& trip, std::ostream* out) {
    *out << trip.tool << ": " << trip.does;
}

const std::string pandasindex = "pandas.csv:1: warning: the first column has no name and holds "
                                "0..19 (a row index, as pandas writes one): it is ignored\n";

// LibreOffice takes over ten seconds to start with a fresh profile: its case
// has a ctest entry of its own (tests/CMakeLists.txt).
// clang-format off
const RoundTrip roundtrips[] = {
    {"openpyxl", "reads the cells, types, fills and validation, sets a colour, saves .xlsx",
     2, "colour3", "0", {"openpyxl.xlsx"}, "team 2 (Vantor GP): colour3 157 -> 0", true},
    {"gnumeric", "ssconvert makes its own file of the export, set there, saved as CSV and .xlsx",
     5, "performance", "700", {"gnumeric.csv", "gnumeric.xlsx"},
     "team 5 (Meridian): performance 684 -> 700"},
    {"pandas", "read_excel, one value set, df.to_csv(path) with its defaults",
     12, "q1", "20", {"pandas.csv"}, "team 12 (Pellucid): q1 14 -> 20", false, pandasindex},
    {"libreoffice", "headless, a cell set through UNO, stored as .xlsx and as .ods",
     3, "r1", "30", {"libreoffice.xlsx", "libreoffice.ods"}, "team 3 (Halcyon): r1 32 -> 30"},
};
// clang-format on

class TableRoundTrips : public testing::TestWithParam<RoundTrip> {};

TEST_P(TableRoundTrips, ImportsExactlyTheToolsEdit) {
    const RoundTrip& trip = GetParam();
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    TempDir dir;
    makesamplegame(dir);
    RunResult exported =
        runtable(dir, {"export", "--xlsx", "-o", "season.xlsx", samplenamefilename});
    if (exported.err.find("built without workbooks") != std::string::npos)
        GTEST_SKIP() << "pado-table was built without libxlsxwriter";
    ASSERT_EQ(exported.status, 0) << exported.err;

    // The same edit of the CSV export, imported: what each file must save.
    TempDir plain;
    makesamplegame(plain);
    Sheet sheet(runtable(plain, {"export", samplenamefilename}).out);
    const Sheet unedited = sheet;
    sheet.at(trip.team - 1, trip.column) = trip.value;
    writetext(plain / "edited.csv", sheet.text());
    RunResult listed = runtable(plain, {"import", "--dry-run", samplenamefilename, "edited.csv"});
    ASSERT_EQ(listed.out, trip.change + "\n" + firstsavewrites) << listed.err;
    ASSERT_EQ(runtable(plain, {"import", samplenamefilename, "edited.csv"}).status, 0);
    std::filesystem::remove(plain / "edited.csv");
    const SavedFiles expected(plain);

    std::vector<std::string> command{"/usr/bin/python3",
                                     PADO_SOURCE_DIR "/tests/table_roundtrip.py",
                                     trip.tool,
                                     "season.xlsx",
                                     std::to_string(trip.team),
                                     trip.column,
                                     trip.value};
    command.insert(command.end(), trip.files.begin(), trip.files.end());
    TempDir captures;
    RunResult run = runcommand(dir, command, captures, {.deadline_s = libreofficedeadline_s});
    if (run.status == 77)
        GTEST_SKIP() << trip.tool << " is not installed (tools/packages.sh lists it)";
    ASSERT_EQ(run.status, 0) << run.err;
    if (trip.reads) {
        EXPECT_EQ(run.out, workbookasread(unedited));
    }
    for (const std::string& file : trip.files) {
        TempDir game;
        makesamplegame(game);
        std::filesystem::copy_file(dir / file, game / file);
        expectintendedchange(game, file, file, expected, trip.warnings,
                             trip.change + "\n" + firstsavewrites);
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, TableRoundTrips, testing::ValuesIn(roundtrips),
                         [](const testing::TestParamInfo<RoundTrip>& info) {
                             return std::string(info.param.tool);
                         });

} // namespace
