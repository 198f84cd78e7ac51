// A small reader and writer of comma-separated values as RFC 4180 has them:
// fields separated by commas, records by line feeds (a carriage return before
// the line feed is accepted), and fields that hold a comma, a quote or a line
// end enclosed in double quotes, with each quote inside doubled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CsvRecord {
    // The line of the text the record starts on, counting from 1.
    int line = 0;
    std::vector<std::string> fields;
};

struct CsvProblem {
    int line = 0;
    std::string what;
};

// Splits text into records. Empty lines are passed over, and a UTF-8 byte
// order mark at the very start is dropped (spreadsheets write one). A record
// with a quoting fault is reported in problems and left out; reading goes on
// with the next line, so one run finds every fault.
std::vector<CsvRecord> readcsv(std::string_view text, std::vector<CsvProblem>& problems);

// One field as it is written: in quotes when it needs them.
std::string csvfield(std::string_view text);
// The fields joined by commas, ended by a line feed.
std::string csvline(const std::vector<std::string>& fields);
