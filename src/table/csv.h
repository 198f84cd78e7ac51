// A small reader and writer of comma-separated values as RFC 4180 has them,
// and as spreadsheets write them: fields separated by commas (or semicolons
// or tabs), records by line ends (a line feed, a carriage return and a line
// feed, or a carriage return alone), and fields that hold a separator, a
// quote or a line end enclosed in double quotes, with each quote inside
// doubled. The reader keeps a bounded amount of everything it is given.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Appends the UTF-8 encoding of one code point.
void appendutf8(std::string& text, char32_t code);

struct CsvRecord {
    // The line of the text the record starts on, counting from 1.
    int line = 0;
    // How many fields the record has; fields holds the first of them (all
    // unless the reader was told to keep fewer).
    std::size_t count = 0;
    std::vector<std::string> fields;
};

struct CsvProblem {
    // 0 for a fault of the whole file.
    int line = 0;
    std::string what;
    // The field of the record it concerns, from 0; -1 for the whole line.
    int field = -1;
};

// Faults (or warnings) as they are found, of which the first limit by line
// are kept, so a file with a fault on every line costs no more than one with
// fifty; total counts them all.
struct CsvProblems {
    std::size_t limit = 50;
    std::size_t total = 0;
    void add(int line, std::string what, int field = -1);
    bool empty() const { return total == 0; }
    // The faults kept, by line and, on one line, in the order they were found.
    std::vector<CsvProblem> listed() const;

    struct Kept {
        std::size_t found;
        CsvProblem problem;
    };
    std::vector<Kept> kept;
};

// What a file was written as: its encoding and the separator of its fields.
enum class CsvEncoding { utf8, utf16le, utf16be };
struct CsvDialect {
    CsvEncoding encoding = CsvEncoding::utf8;
    char separator = ',';
};

// The file's bytes as UTF-8 text: a UTF-16 file with its byte order mark is
// converted, a UTF-8 byte order mark is dropped, and anything else is taken
// as it is. False, with problem telling the likely cause, for bytes that are
// no text pado-table reads (NUL bytes: UTF-16 without a byte order mark,
// UTF-32 or not text at all).
bool decodetext(std::string_view bytes, std::string& text, CsvDialect& dialect,
                std::string& problem);

// The separator of the first line that is not blank: of comma, semicolon and
// tab, the one found most often outside quotes; a comma when none is.
char detectseparator(std::string_view text);
// The separators that stand outside quotes on one line, from at to its end;
// at is left past the line end and any blank lines after it.
struct SeparatorCount {
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    std::size_t tabs = 0;
};
SeparatorCount countseparators(std::string_view text, std::size_t& at);

// Reads text record by record and hands each to onrecord. Empty lines are
// passed over, and a UTF-8 byte order mark at the very start is dropped. A
// quote inside a field that does not start with one is kept as a character.
// A record with a quoting fault (a quoted field not closed, or text after
// its closing quote) is reported in problems and left out; reading
// goes on with the next line, so one run finds every fault. Of each record
// at most keptfields fields are kept.
void readcsv(std::string_view text, char separator, CsvProblems& problems,
             const std::function<void(const CsvRecord&)>& onrecord, std::size_t keptfields);
// The same, every record and field at once, for small texts.
std::vector<CsvRecord> readcsv(std::string_view text, char separator, CsvProblems& problems);
std::vector<CsvRecord> readcsv(std::string_view text, std::vector<CsvProblem>& problems);

// One field as it is written: in quotes when it needs them.
std::string csvfield(std::string_view text);
// The fields joined by commas, ended by lineend.
std::string csvline(const std::vector<std::string>& fields, std::string_view lineend = "\n");

// A field's text for a message: in double quotes, control bytes and bytes
// that are no UTF-8 written as escapes (\t, \r, \n, \xNN), and cut after 40
// characters, with "..." and the field's whole size after the quotes.
std::string showfield(std::string_view text);
// The same without the quotes, for a number's text.
std::string showvalue(std::string_view text);
