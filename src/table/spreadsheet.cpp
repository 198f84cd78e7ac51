// Spreadsheet files: the archive by libzip, its XML parts by expat.
#include "table/spreadsheet.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Recognises a spreadsheet by its leading bytes and turns its first sheet into rows of cell texts.
// The bytes are opened in memory as a ZIP archive, and the part found inside decides between the
// two readers. Each reader fetches parts whole through readpart and runs them through parsexml,
// whose handlers are lambdas that share the reader's local variables; finished cells go into the
// sheet through putcell. Failures travel as text in problem, which has to be empty when a reader
// starts, because an empty problem is what tells a missing part from an unreadable one.
constexpr std::string_view zipmagic = "PK\x03\x04";
constexpr std::string_view compoundmagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Shared by three cases: a compound file, a ZIP entry marked as encrypted, and an OpenDocument
// manifest that mentions encryption data.
const std::string encrypted = "it is an encrypted workbook (or an old .xls file): save it "
                              "without a password as .xlsx or .ods, or as CSV";

// The archive, open on the file's bytes.
struct Archive {
    // Stays null when opening fails, so the destructor has to test it. Discarding closes the
    // archive without writing anything back.
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip)
            zip_discard(zip);
    }
};

// The local name of an expat name ("uri|local" or "local").
std::string_view localname(const char* name) {
    // The last bar is the separator: a local name cannot contain one, while the URI before it
    // might.
    const char* bar = std::strrchr(name, '|');
    return bar ? bar + 1 : name;
}

// Expat passes names and values in turn, ended by a null pointer. Namespaces are ignored and case
// counts, so "id" finds r:id but neither "Id" nor "sheetId"; the first match wins. Null when there
// is none.
const char* attribute(const char** attributes, std::string_view local) {
    for (int i = 0; attributes[i]; i += 2)
        if (localname(attributes[i]) == local)
            return attributes[i + 1];
    return nullptr;
}

// An attribute of an OpenDocument namespace (office, table, calcext, text),
// where two namespaces share a local name (office:value-type and
// calcext:value-type); one without a namespace matches any.
const char* attributein(const char** attributes, std::string_view space, std::string_view local) {
    for (int i = 0; attributes[i]; i += 2) {
        std::string_view name = attributes[i];
        std::size_t bar = name.rfind('|');
        if (name.substr(bar == name.npos ? 0 : bar + 1) != local)
            continue;
        if (bar == name.npos)
            return attributes[i + 1];
        std::string_view uri = name.substr(0, bar);
        std::size_t at = uri.find(space);
        if (at != uri.npos && at > 0 && uri[at - 1] == ':' && at + space.size() < uri.size() &&
            uri[at + space.size()] == ':')
            return attributes[i + 1];
    }
    return nullptr;
}

// Element and text handlers for one part. A handler sets stopped to end
// the parse with that problem.
struct XmlHandlers {
    std::function<void(std::string_view, const char**)> start;
    std::function<void(std::string_view)> end;
    std::function<void(std::string_view)> text;
    std::string stopped;
    // The parse, while it runs, its part's name and how deep its elements nest.
    XML_Parser parser = nullptr;
    std::string part;
    std::size_t depth = 0;
};

// Elements nest no deeper than this in any spreadsheet's part; each level
// costs the parser memory of its own.
constexpr std::size_t deepestnesting = 256;

// The stopped parse ends at once, so nothing past the problem is parsed.
void stopif(XmlHandlers* h) {
    if (!h->stopped.empty())
        XML_StopParser(h->parser, XML_FALSE);
}

// An attribute value longer than this is no spreadsheet's: those pado-table
// reads are numbers, names and formulas of a few hundred bytes.
constexpr std::size_t longestattribute = 64 * 1024;

// Parses one part, read whole (never past largestpart bytes) into the
// parser's own buffer and then parsed in one pass, so that its bytes are
// held once and scanned once however long a single tag or text is. The
// elements and text go to the handlers. False with problem for a part that
// cannot be read or is over its bound, XML that is not well formed, or a
// stop a handler asked for; a part that is not there is false with problem
// empty.
bool parsepart(Archive& archive, const std::string& name, XmlHandlers& handlers,
               std::string& problem) {
    // A workbook's package names its parts without regard to case (a
    // relationship may name "Sheet1.xml" for "sheet1.xml"), so they are
    // looked up that way.
    zip_int64_t index = zip_name_locate(archive.zip, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return false;
    zip_stat_t facts;
    zip_stat_init(&facts);
    if (zip_stat_index(archive.zip, static_cast<zip_uint64_t>(index), 0, &facts) == 0 &&
        (facts.valid & ZIP_STAT_ENCRYPTION_METHOD) && facts.encryption_method != ZIP_EM_NONE) {
        problem = encrypted;
        return false;
    }
    zip_file_t* file = zip_fopen_index(archive.zip, static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        problem = "its part " + name + " cannot be read (" + zip_strerror(archive.zip) + ")";
        return false;
    }
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    // The size the archive claims is a hint only; the bound holds whatever
    // it says. The buffer is as large as the bound, and only the pages
    // written to cost memory.
    auto* buffer =
        parser ? static_cast<char*>(XML_GetBuffer(parser, static_cast<int>(largestpart + 1)))
               : nullptr;
    if (!buffer) {
        zip_fclose(file);
        if (parser)
            XML_ParserFree(parser);
        problem = "out of memory";
        return false;
    }
    std::size_t unpacked = 0;
    zip_int64_t got = 0;
    while (unpacked <= largestpart &&
           (got = zip_fread(file, buffer + unpacked, largestpart + 1 - unpacked)) > 0)
        unpacked += static_cast<std::size_t>(got);
    std::string failure = got < 0 ? zip_file_strerror(file) : "";
    zip_fclose(file);
    if (unpacked > largestpart)
        problem = "its part " + name + " unpacks to more than 16 MiB, more than any team table";
    else if (!failure.empty())
        problem = "its part " + name + " cannot be read (" + failure + ")";
    if (!problem.empty()) {
        XML_ParserFree(parser);
        return false;
    }

    handlers.parser = parser;
    handlers.part = name;
    handlers.depth = 0;
    XML_SetUserData(parser, &handlers);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* element, const XML_Char** attributes) {
            auto* h = static_cast<XmlHandlers*>(data);
            if (++h->depth > deepestnesting && h->stopped.empty())
                h->stopped =
                    "its part " + h->part + " nests its elements deeper than any spreadsheet does";
            for (int i = 0; attributes[i] && h->stopped.empty(); i += 2)
                if (std::strlen(attributes[i + 1]) > longestattribute)
                    h->stopped = "its part " + h->part + " holds an attribute of more than 64 " +
                                 "KiB, more than any spreadsheet's";
            if (h->start && h->stopped.empty())
                h->start(localname(element), attributes);
            stopif(h);
        },
        [](void* data, const XML_Char* element) {
            auto* h = static_cast<XmlHandlers*>(data);
            --h->depth;
            if (h->end && h->stopped.empty())
                h->end(localname(element));
            stopif(h);
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        auto* h = static_cast<XmlHandlers*>(data);
        if (h->text && h->stopped.empty())
            h->text(std::string_view(text, static_cast<std::size_t>(length)));
        stopif(h);
    });
    bool parsed = XML_ParseBuffer(parser, static_cast<int>(unpacked), XML_TRUE) == XML_STATUS_OK;
    if (!handlers.stopped.empty())
        problem = handlers.stopped;
    else if (!parsed)
        problem = "its part " + name + " is no well-formed XML (line " +
                  std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                  XML_ErrorString(XML_GetErrorCode(parser)) + ")";
    XML_ParserFree(parser);
    handlers.parser = nullptr;
    return problem.empty();
}

const std::string toomuchtext = "its first sheet holds more than 4 MiB of text, more than any "
                                "team table";

// A cell's place, as a message names it.
std::string cellname(std::size_t row, std::size_t column) {
    return columnletters(column) + std::to_string(row + 1);
}

// The sheet as it is read: each text stored once in sheet.texts, then put
// in each cell that shows it.
struct SheetBuilder {
    SheetRows& sheet;
    // Adds text to the sheet's texts; false (with problem) past their bound.
    bool store(std::string_view text, SheetCell& cell, std::string& problem) {
        if (sheet.texts.size() + text.size() > sheettext) {
            problem = toomuchtext;
            return false;
        }
        cell.offset = static_cast<uint32_t>(sheet.texts.size());
        cell.size = static_cast<uint32_t>(text.size());
        sheet.texts += text;
        return true;
    }
    // Puts cell in rows row.. and columns column.., each repeated as often
    // as given; only the cells inside the bounds are kept, so the work is
    // theirs, never the repetition's. False with problem for a value past
    // the bounds.
    bool put(std::size_t row, std::size_t column, std::size_t rows, std::size_t columns,
             const SheetCell& cell, std::string& problem) {
        if (cell.kind == CellKind::empty || !rows || !columns)
            return true;
        std::size_t keptrows = row < sheetrows ? std::min(rows, sheetrows - row) : 0;
        std::size_t keptcolumns =
            column < sheetcolumns ? std::min(columns, sheetcolumns - column) : 0;
        std::size_t filled = keptcolumns ? keptrows : 0;
        if (filled && sheet.rows.size() < row + filled)
            sheet.rows.resize(row + filled);
        for (std::size_t r = row; r < row + filled; ++r) {
            std::vector<SheetCell>& cells = sheet.rows[r];
            if (cells.size() < column + keptcolumns)
                cells.resize(column + keptcolumns);
            std::fill_n(cells.begin() + static_cast<std::ptrdiff_t>(column), keptcolumns, cell);
        }
        if (keptrows == rows && keptcolumns == columns)
            return true;
        // The first cell past the bounds in reading order: along the row
        // before the rows below.
        std::size_t pastrow = row, pastcolumn = column;
        if (keptrows && keptcolumns && keptcolumns < columns)
            pastcolumn += keptcolumns;
        else if (keptrows && keptcolumns)
            pastrow += keptrows;
        problem = "cell " + cellname(pastrow, pastcolumn) + " lies past any team table";
        return false;
    }
};

// A cell reference such as "C7": its column and row from 0. False for none.
bool cellreference(const char* text, std::size_t& row, std::size_t& column) {
    // Letters count as digits 1 to 26 in base 26: "AA10" gives 1 * 26 + 1 = 27 and 10, which
    // become column 26 and row 9. Both numbers stop growing once past a limit far beyond the
    // sheet's bounds, so a long reference cannot overflow and putcell still refuses it.
    std::size_t at = 0, letters = 0;
    column = 0;
    for (; text[at] >= 'A' && text[at] <= 'Z'; ++at, ++letters)
        column = column < (1u << 20) ? column * 26 + static_cast<std::size_t>(text[at] - 'A' + 1)
                                     : column;
    row = 0;
    std::size_t digits = 0;
    for (; text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
        row = row < (1u << 24) ? row * 10 + static_cast<std::size_t>(text[at] - '0') : row;
    // Lower case, "$", trailing characters and row 0 are refused. The row test also keeps the
    // decrement below from wrapping. The outputs have been written by then even when the result is
    // false.
    if (!letters || !digits || text[at] || !row)
        return false;
    --column;
    --row;
    return true;
}

// A stored number as a cell's text: a whole one in plain digits (100 for
// "1E2"), another in the shortest form that reads back; text that is no
// number is kept as it is.
std::string numbertext(std::string_view stored) {
    double value = 0;
    std::string_view digits = stored;
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || at != digits.data() + digits.size() || !std::isfinite(value))
        return std::string(stored);
    char text[400];
    auto [end, failed] =
        value == std::floor(value)
            ? std::to_chars(text, text + sizeof text, value + 0.0, std::chars_format::fixed, 0)
            : std::to_chars(text, text + sizeof text, value);
    return failed == std::errc() ? std::string(text, end) : std::string(stored);
}

// How a number format shows a number: as a number, a date, a time of day
// or a date with one.
enum class Shown : uint8_t { number, date, time, datetime };

// Excel's built-in formats of dates and times (14..22, 45..47, and those of
// East Asian locales), and a format code by its parts outside quotes,
// escapes and brackets: y, d and an era's g make a date, h and s a time,
// m a month unless a time stands beside it; [h], [m] and [s] are elapsed
// times.
Shown builtinformat(unsigned long id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return Shown::date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return Shown::time;
    return id == 22 ? Shown::datetime : Shown::number;
}

Shown formatcode(std::string_view code) {
    auto lower = [&](std::size_t at) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(code[at])));
    };
    bool date = false, time = false, month = false;
    for (std::size_t at = 0; at < code.size(); ++at) {
        char c = lower(at);
        if (c == '"') {
            std::size_t close = code.find('"', at + 1);
            at = close == code.npos ? code.size() : close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++at;
        } else if (c == '[') {
            std::size_t close = code.find(']', at + 1);
            std::string_view inside =
                code.substr(at + 1, close == code.npos ? code.npos : close - at - 1);
            if (!inside.empty() && std::string_view("hHmMsS").find(inside[0]) != code.npos &&
                inside.find_first_not_of(inside[0]) == code.npos)
                time = true;
            at = close == code.npos ? code.size() : close;
        } else if (c == 'g' && at + 7 <= code.size()) {
            // "General" shows a number as it is; another g is an era.
            bool general = true;
            for (std::size_t i = 0; i < 7; ++i)
                general = general && lower(at + i) == "general"[i];
            if (general)
                at += 6;
            else
                date = true;
        } else if (c == 'y' || c == 'd' || c == 'g') {
            date = true;
        } else if (c == 'h' || c == 's') {
            time = true;
        } else if (c == 'm') {
            month = true;
        }
    }
    // m beside a time is minutes; alone it is a month.
    date = date || (month && !time);
    return date && time ? Shown::datetime : date ? Shown::date : time ? Shown::time : Shown::number;
}

// The civil date of a day counted from 1970-01-01.
void civildate(long long days, long long& year, unsigned& month, unsigned& day) {
    days += 719468;
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    auto ofera = static_cast<unsigned>(days - era * 146097);
    unsigned yearofera = (ofera - ofera / 1460 + ofera / 36524 - ofera / 146096) / 365;
    year = static_cast<long long>(yearofera) + era * 400;
    unsigned ofyear = ofera - (365 * yearofera + yearofera / 4 - yearofera / 100);
    unsigned shifted = (5 * ofyear + 2) / 153;
    day = ofyear - (153 * shifted + 2) / 5 + 1;
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    year += month <= 2;
}

std::string twodigits(long long value) {
    // Inserted, not "0" + string: GCC 12 at -O3 warns falsely of
    // overlapping copies in that operator.
    std::string text = std::to_string(value);
    if (value < 10)
        text.insert(text.begin(), '0');
    return text;
}

// A time of day (or an elapsed time) in seconds as h:mm:ss.
std::string clocktext(long long seconds) {
    return std::to_string(seconds / 3600) + ":" + twodigits(seconds / 60 % 60) + ":" +
           twodigits(seconds % 60);
}

// A serial date of Excel as text: days from 1899-12-31 (which Excel shows as
// 1900-01-00), with its 29 February 1900, or from 1904-01-01.
std::string serialtext(std::string_view stored, Shown shown, bool from1904) {
    double serial = 0;
    auto [at, error] = std::from_chars(stored.data(), stored.data() + stored.size(), serial);
    if (error != std::errc() || !std::isfinite(serial) || serial < 0 || serial > 3e6)
        return std::string(stored);
    auto seconds = static_cast<long long>(std::llround(serial * 86400));
    if (shown == Shown::time)
        return clocktext(seconds);
    long long days = seconds / 86400;
    std::string text;
    if (!from1904 && days == 0) {
        text = "1900-01-00";
    } else if (!from1904 && days == 60) {
        text = "1900-02-29";
    } else {
        // 1899-12-31 is day -25568 of 1970; from day 61 on, one less for
        // the day that never was.
        long long epoch = from1904 ? -24107 : days > 60 ? -25569 : -25568;
        long long year = 0;
        unsigned month = 0, day = 0;
        civildate(epoch + days, year, month, day);
        text = std::to_string(year) + "-" + twodigits(month) + "-" + twodigits(day);
    }
    if (shown == Shown::datetime)
        text += " " + clocktext(seconds % 86400);
    return text;
}

bool readxlsx(Archive& archive, SheetRows& sheet, std::string& problem) {
    // The first sheet of the workbook, the part its relationship names, and
    // how the workbook keeps dates and formulas' results.
    std::string sheetid;
    bool from1904 = false, computeonopen = false;
    auto yes = [](const char* value) {
        return value && (std::string_view(value) == "1" || std::string_view(value) == "true");
    };
    XmlHandlers workbook;
    workbook.start = [&](std::string_view element, const char** attributes) {
        if (element == "sheet" && sheetid.empty()) {
            const char* name = attribute(attributes, "name");
            const char* id = attribute(attributes, "id");
            sheet.sheetname = name ? name : "";
            sheetid = id ? id : "";
        } else if (element == "workbookPr") {
            from1904 = yes(attribute(attributes, "date1904"));
        } else if (element == "calcPr") {
            computeonopen = yes(attribute(attributes, "fullCalcOnLoad"));
        }
    };
    if (!parsepart(archive, "xl/workbook.xml", workbook, problem))
        return false;
    std::string target;
    XmlHandlers relations;
    relations.start = [&](std::string_view element, const char** attributes) {
        const char* id = attribute(attributes, "Id");
        const char* where = attribute(attributes, "Target");
        if (element == "Relationship" && id && where && id == sheetid && target.empty())
            target = where[0] == '/' ? std::string(where + 1) : "xl/" + std::string(where);
    };
    if (!parsepart(archive, "xl/_rels/workbook.xml.rels", relations, problem) && !problem.empty())
        return false;
    if (target.empty()) {
        problem = "the workbook has no sheet";
        return false;
    }

    // The number formats of the cell styles: which show a date or a time.
    // The format codes come before the styles that use them.
    std::vector<std::pair<unsigned long, Shown>> codes;
    std::vector<Shown> styles;
    bool incellstyles = false;
    XmlHandlers stylesheet;
    stylesheet.start = [&](std::string_view element, const char** attributes) {
        const char* id = attribute(attributes, "numFmtId");
        unsigned long number = id ? std::strtoul(id, nullptr, 10) : 0;
        if (element == "numFmt") {
            const char* code = attribute(attributes, "formatCode");
            codes.emplace_back(number, formatcode(code ? code : ""));
        } else if (element == "cellXfs") {
            // Looked up by number from here on; of two codes of one number
            // the later counts.
            incellstyles = true;
            std::stable_sort(codes.begin(), codes.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        } else if (element == "xf" && incellstyles) {
            Shown shown = builtinformat(number);
            auto after = std::upper_bound(
                codes.begin(), codes.end(), number,
                [](unsigned long id, const auto& code) { return id < code.first; });
            if (after != codes.begin() && (after - 1)->first == number)
                shown = (after - 1)->second;
            styles.push_back(shown);
        }
    };
    stylesheet.end = [&](std::string_view element) {
        if (element == "cellXfs")
            incellstyles = false;
    };
    if (!parsepart(archive, "xl/styles.xml", stylesheet, problem) && !problem.empty())
        return false;

    // The cells: each <c> with its reference, type, style, formula and
    // value (<v>, or the text of an inline string). A shared string's index
    // is held in the cell's offset until the strings are read.
    SheetBuilder builder{sheet};
    std::vector<uint32_t> sharedwanted;
    std::size_t firstshared = sheetrows; // the row of the first cell naming one
    std::size_t row = 0, column = 0, nextrow = 0, nextcolumn = 0;
    std::string type, value, formula;
    Shown shown = Shown::number;
    bool invalue = false, informula = false, hasvalue = false, hasformula = false;
    int phonetic = 0;
    XmlHandlers cells;
    cells.start = [&](std::string_view element, const char** attributes) {
        if (element == "row") {
            const char* number = attribute(attributes, "r");
            std::size_t unused = 0;
            // Appended, not "A" + string: GCC 12 at -O3 warns falsely of
            // overlapping copies in that operator.
            std::string reference = "A";
            if (number)
                reference += number;
            // nextrow is one past the row the cells go in, as it is after a
            // cell of its own reference.
            std::size_t numbered = 0;
            if (number && cellreference(reference.c_str(), numbered, unused))
                nextrow = numbered + 1;
            else
                ++nextrow;
            nextcolumn = 0;
        } else if (element == "c") {
            const char* reference = attribute(attributes, "r");
            if (!reference || !cellreference(reference, row, column)) {
                row = nextrow ? nextrow - 1 : 0;
                column = nextcolumn;
            }
            nextrow = row + 1;
            nextcolumn = column + 1;
            const char* kind = attribute(attributes, "t");
            type = kind ? kind : "n";
            const char* style = attribute(attributes, "s");
            unsigned long index = style ? std::strtoul(style, nullptr, 10) : 0;
            shown = index < styles.size() ? styles[index] : Shown::number;
            value.clear();
            formula.clear();
            hasvalue = hasformula = false;
            phonetic = 0;
        } else if (element == "v" || (element == "t" && !phonetic)) {
            invalue = hasvalue = true;
        } else if (element == "f") {
            informula = hasformula = true;
        } else if (element == "rPh") {
            ++phonetic;
        }
    };
    cells.end = [&](std::string_view element) {
        invalue = informula = false;
        phonetic -= element == "rPh";
        if (element != "c")
            return;
        SheetCell cell;
        std::string text;
        if (hasformula && (computeonopen || !hasvalue)) {
            cell.kind = CellKind::formula;
            text = "=" + formula;
        } else if (!hasvalue ||
                   (value.empty() && type != "s" && type != "inlineStr" && type != "str")) {
            return;
        } else if (type == "s") {
            char* end = nullptr;
            unsigned long index = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end || index > UINT32_MAX) {
                cells.stopped = "cell " + cellname(row, column) + " names shared string " + value +
                                ", which the workbook does not have";
                return;
            }
            cell.kind = CellKind::text;
            cell.offset = static_cast<uint32_t>(index);
            cell.size = UINT32_MAX; // not yet read
            if (row < sheetrows && column < sheetcolumns) {
                sharedwanted.push_back(cell.offset);
                firstshared = std::min(firstshared, row);
            }
            builder.put(row, column, 1, 1, cell, cells.stopped);
            return;
        } else if (type == "inlineStr" || type == "str") {
            cell.kind = CellKind::text;
            text = value;
        } else if (type == "b") {
            cell.kind = CellKind::truth;
            text = value == "0" ? "FALSE" : "TRUE";
        } else if (type == "e") {
            cell.kind = CellKind::error;
            text = value;
        } else if (type == "d") {
            cell.kind = CellKind::date;
            text = value;
            std::size_t t = text.find('T');
            if (t != text.npos)
                text[t] = ' ';
            if (text.ends_with(" 00:00:00"))
                text.resize(text.size() - 9);
        } else if (shown != Shown::number) {
            cell.kind = shown == Shown::time ? CellKind::time : CellKind::date;
            text = serialtext(value, shown, from1904);
        } else {
            cell.kind = CellKind::number;
            text = numbertext(value);
        }
        if (text.empty())
            return;
        if (builder.store(text, cell, cells.stopped))
            builder.put(row, column, 1, 1, cell, cells.stopped);
    };
    cells.text = [&](std::string_view text) {
        std::string& into = invalue ? value : formula;
        if (!invalue && !informula)
            return;
        if (into.size() + text.size() > sheettext)
            cells.stopped = toomuchtext;
        else
            into += text;
    };
    if (!parsepart(archive, target, cells, problem)) {
        if (problem.empty())
            problem = "the workbook's first sheet " + target + " is missing";
        return false;
    }
    if (sharedwanted.empty())
        return true;

    // Shared strings: the text of each <si>, its runs joined, phonetic hints
    // left out, kept only for the strings the sheet's cells name.
    std::sort(sharedwanted.begin(), sharedwanted.end());
    sharedwanted.erase(std::unique(sharedwanted.begin(), sharedwanted.end()), sharedwanted.end());
    std::vector<SheetCell> found(sharedwanted.size(), SheetCell{CellKind::text, 0, UINT32_MAX});
    std::size_t strings = 0, wanted = 0;
    bool intext = false, keep = false;
    std::string current;
    phonetic = 0;
    XmlHandlers shared;
    shared.start = [&](std::string_view element, const char**) {
        if (element == "si") {
            keep = wanted < sharedwanted.size() && sharedwanted[wanted] == strings;
            current.clear();
        }
        phonetic += element == "rPh";
        intext = element == "t" && !phonetic;
    };
    shared.end = [&](std::string_view element) {
        phonetic -= element == "rPh";
        intext = false;
        if (element != "si")
            return;
        if (keep && builder.store(current, found[wanted], shared.stopped))
            ++wanted;
        ++strings;
    };
    shared.text = [&](std::string_view text) {
        if (!intext || !keep)
            return;
        if (sheet.texts.size() + current.size() + text.size() > sheettext)
            shared.stopped = toomuchtext;
        else
            current += text;
    };
    if (!parsepart(archive, "xl/sharedStrings.xml", shared, problem) && !problem.empty())
        return false;
    // Each cell's text, or the first cell (by row and column) that names
    // a string the workbook does not have.
    for (std::size_t r = firstshared; r < sheet.rows.size(); ++r) {
        for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
            SheetCell& cell = sheet.rows[r][c];
            if (cell.kind != CellKind::text || cell.size != UINT32_MAX)
                continue;
            std::size_t at = static_cast<std::size_t>(
                std::lower_bound(sharedwanted.begin(), sharedwanted.end(), cell.offset) -
                sharedwanted.begin());
            if (at >= wanted) {
                problem = "cell " + cellname(r, c) + " names shared string " +
                          std::to_string(cell.offset) +
                          ", which the workbook does not have (it has " + std::to_string(strings) +
                          ")";
                return false;
            }
            cell = found[at];
            if (!cell.size)
                cell.kind = CellKind::empty;
        }
    }
    return true;
}

// An OpenDocument time value (PT10H30M00S, or with a fraction of seconds)
// as h:mm:ss; another text as it is.
std::string durationtext(std::string_view stored) {
    std::string_view left = stored;
    if (!left.starts_with("PT") && !left.starts_with("-PT"))
        return std::string(stored);
    left.remove_prefix(left.find('T') + 1);
    long long seconds = 0;
    while (!left.empty()) {
        double amount = 0;
        auto [at, error] = std::from_chars(left.data(), left.data() + left.size(), amount);
        if (error != std::errc() || at == left.data() + left.size())
            return std::string(stored);
        char unit = *at;
        long long scale = unit == 'H' ? 3600 : unit == 'M' ? 60 : unit == 'S' ? 1 : 0;
        if (!scale || amount > 1e9)
            return std::string(stored);
        seconds += std::llround(amount * static_cast<double>(scale));
        left.remove_prefix(static_cast<std::size_t>(at - left.data()) + 1);
    }
    return clocktext(seconds);
}

bool readods(Archive& archive, SheetRows& sheet, std::string& problem) {
    XmlHandlers manifest;
    manifest.start = [&](std::string_view element, const char**) {
        if (element == "encryption-data")
            manifest.stopped = encrypted;
    };
    if (!parsepart(archive, "META-INF/manifest.xml", manifest, problem) && !problem.empty())
        return false;
    // Only the first table; repeated rows and cells advance the position
    // and are put in only where they hold something.
    SheetBuilder builder{sheet};
    int tables = 0;
    bool intable = false, incell = false, inparagraph = false, blankbefore = false;
    int annotation = 0;
    std::size_t row = 0, column = 0, rowrepeat = 1, cellrepeat = 1;
    CellKind kind = CellKind::empty;
    std::string value, text;
    int paragraphs = 0;
    auto count = [](const char** attributes, std::string_view name) -> std::size_t {
        const char* repeated = attributein(attributes, "table", name);
        unsigned long long times = repeated ? std::strtoull(repeated, nullptr, 10) : 1;
        return times < 1 ? 1 : times > (1u << 24) ? (1u << 24) : static_cast<std::size_t>(times);
    };
    XmlHandlers content;
    // Appends to the cell's text within the sheet's bound.
    auto append = [&](std::string_view piece, std::size_t times = 1) {
        if (times > sheettext || text.size() + piece.size() * times > sheettext) {
            content.stopped = toomuchtext;
            return;
        }
        for (std::size_t i = 0; i < times; ++i)
            text += piece;
    };
    content.start = [&](std::string_view element, const char** attributes) {
        if (element == "table") {
            intable = ++tables == 1;
            if (intable) {
                const char* name = attributein(attributes, "table", "name");
                sheet.sheetname = name ? name : "";
            }
        } else if (!intable) {
            return;
        } else if (element == "table-row") {
            rowrepeat = count(attributes, "number-rows-repeated");
            column = 0;
        } else if (element == "table-cell" || element == "covered-table-cell") {
            cellrepeat = count(attributes, "number-columns-repeated");
            const char* type = attributein(attributes, "office", "value-type");
            const char* extended = attributein(attributes, "calcext", "value-type");
            const char* formula = attributein(attributes, "table", "formula");
            std::string_view of = type ? type : "";
            auto stored = [&](const char* name) {
                const char* got = attributein(attributes, "office", name);
                return std::string(got ? got : "");
            };
            value.clear();
            if (extended && std::string_view(extended) == "error") {
                kind = CellKind::error;
            } else if (of == "float" || of == "percentage" || of == "currency") {
                kind = CellKind::number;
                value = numbertext(stored("value"));
            } else if (of == "boolean") {
                kind = CellKind::truth;
                value = stored("boolean-value") == "true" ? "TRUE" : "FALSE";
            } else if (of == "date") {
                kind = CellKind::date;
                value = stored("date-value");
                std::size_t t = value.find('T');
                if (t != value.npos)
                    value[t] = ' ';
                if (value.ends_with(" 00:00:00"))
                    value.resize(value.size() - 9);
            } else if (of == "time") {
                kind = CellKind::time;
                value = durationtext(stored("time-value"));
            } else if (formula && of.empty()) {
                // A formula with no value type holds no result.
                kind = CellKind::formula;
                std::string_view written = formula;
                std::size_t equals = written.find('=');
                value = equals == written.npos ? "=" + std::string(written)
                                               : std::string(written.substr(equals));
            } else {
                // Text is its paragraphs; a writer may give it as an
                // attribute alone.
                kind = CellKind::text;
                value = stored("string-value");
            }
            text.clear();
            paragraphs = 0;
            annotation = 0;
            incell = true;
        } else if (!incell) {
            return;
        } else if (element == "annotation") {
            ++annotation;
        } else if (annotation) {
            return;
        } else if (element == "p" || element == "h") {
            // The paragraphs of a cell are its lines, as LibreOffice shows them.
            if (paragraphs++)
                append("\n");
            inparagraph = true;
            blankbefore = false;
        } else if (element == "s") {
            const char* spaces = attributein(attributes, "text", "c");
            unsigned long long times = spaces ? std::strtoull(spaces, nullptr, 10) : 1;
            append(" ", static_cast<std::size_t>(
                            std::max(1ull, std::min<unsigned long long>(times, sheettext + 1))));
            blankbefore = false;
        } else if (element == "tab") {
            append("\t");
            blankbefore = false;
        } else if (element == "line-break") {
            append("\n");
            blankbefore = false;
        }
    };
    content.end = [&](std::string_view element) {
        if (!intable)
            return;
        if (element == "table") {
            intable = false;
        } else if (element == "table-row") {
            row += rowrepeat;
        } else if (element == "annotation") {
            --annotation;
        } else if (element == "p" || element == "h") {
            inparagraph = false;
        } else if (element == "table-cell" || element == "covered-table-cell") {
            incell = false;
            SheetCell cell;
            cell.kind = kind;
            const std::string& shown = (kind == CellKind::text && !text.empty()) ||
                                               kind == CellKind::error ||
                                               (kind != CellKind::formula && value.empty())
                                           ? text
                                           : value;
            if (shown.empty())
                cell.kind = CellKind::empty;
            else if (!builder.store(shown, cell, content.stopped))
                return;
            builder.put(row, column, rowrepeat, cellrepeat, cell, content.stopped);
            column += cellrepeat;
        }
    };
    content.text = [&](std::string_view piece) {
        if (!intable || !incell || !inparagraph || annotation)
            return;
        // Text's own white space is one space wherever it stands in a run
        // of it, as OpenDocument has it; spaces kept as such are <text:s>.
        std::string collapsed;
        for (char c : piece) {
            bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            if (blank && blankbefore)
                continue;
            collapsed += blank ? ' ' : c;
            blankbefore = blank;
        }
        append(collapsed);
    };
    if (!parsepart(archive, "content.xml", content, problem)) {
        if (problem.empty())
            problem = "it is a ZIP archive, but no workbook (.xlsx) or OpenDocument spreadsheet "
                      "(.ods)";
        return false;
    }
    return true;
}

} // namespace

// There is no zero digit, hence the - 1 at each step: column 27 starts as 28, gives B, leaves 1,
// gives A, and so reads "AB". This is the inverse of the letters in cellreference.
std::string columnletters(std::size_t column) {
    std::string letters;
    for (std::size_t left = column + 1; left > 0; left = (left - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (left - 1) % 26));
    return letters;
}

// Looks at the leading bytes only, so any ZIP file that starts with an entry passes;
// readspreadsheet then tells whether it holds a sheet.
bool isspreadsheetfile(std::string_view bytes) {
    return bytes.starts_with(zipmagic) || bytes.starts_with(compoundmagic);
}

bool readspreadsheet(std::string_view bytes, SheetRows& sheet, std::string& problem) {
    sheet = {};
    problem.clear();
    if (bytes.starts_with(compoundmagic)) {
        problem = encrypted;
        return false;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    Archive archive;
    if (source)
        archive.zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive.zip) {
        problem = std::string("it is a damaged ZIP archive (") + zip_error_strerror(&error) + ")";
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    bool read = false;
    if (zip_name_locate(archive.zip, "xl/workbook.xml", ZIP_FL_NOCASE) >= 0)
        read = readxlsx(archive, sheet, problem);
    else if (zip_name_locate(archive.zip, "content.xml", ZIP_FL_NOCASE) >= 0)
        read = readods(archive, sheet, problem);
    else
        problem = "it is a ZIP archive, but no workbook (.xlsx) or OpenDocument spreadsheet (.ods)";
    // The text the cells show, each counted in every cell it stands in.
    std::size_t shown = 0;
    bool holds = false;
    for (const std::vector<SheetCell>& cells : sheet.rows) {
        for (const SheetCell& cell : cells) {
            shown += cell.size;
            holds = holds || cell.kind != CellKind::empty;
        }
    }
    if (read && shown > sheettext) {
        problem = toomuchtext;
        return false;
    }
    if (read && !holds) {
        sheet.rows.clear();
        problem = "its first sheet" +
                  (sheet.sheetname.empty() ? "" : " \"" + sheet.sheetname + "\"") + " is empty";
        return false;
    }
    return read;
}
