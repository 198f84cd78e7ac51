// Spreadsheet files: the archive by libzip, its XML parts by expat.
#include "table/spreadsheet.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr std::string_view zipmagic = "PK\x03\x04";
constexpr std::string_view compoundmagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

const std::string encrypted = "it is an encrypted workbook (or an old .xls file): save it "
                              "without a password as .xlsx or .ods, or as CSV";

// The archive, open on the file's bytes.
struct Archive {
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip)
            zip_discard(zip);
    }
};

// One part's bytes, never more than largestpart. False with problem; a part
// that is not there is false with problem empty.
bool readpart(Archive& archive, const std::string& name, std::string& bytes, std::string& problem) {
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
    bytes.clear();
    // The size the archive claims is a hint only; the bound holds whatever it says.
    char buffer[65536];
    if (facts.valid & ZIP_STAT_SIZE)
        bytes.reserve(static_cast<std::size_t>(
            std::min<zip_uint64_t>(facts.size, largestpart + sizeof buffer)));
    zip_int64_t got = 0;
    while (bytes.size() <= largestpart && (got = zip_fread(file, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
    std::string failure = got < 0 ? zip_file_strerror(file) : "";
    zip_fclose(file);
    if (bytes.size() > largestpart) {
        problem = "its part " + name + " unpacks to more than 16 MiB, more than any team table";
        return false;
    }
    if (!failure.empty()) {
        problem = "its part " + name + " cannot be read (" + failure + ")";
        return false;
    }
    return true;
}

// The local name of an expat name ("uri|local" or "local").
std::string_view localname(const char* name) {
    const char* bar = std::strrchr(name, '|');
    return bar ? bar + 1 : name;
}

const char* attribute(const char** attributes, std::string_view local) {
    for (int i = 0; attributes[i]; i += 2)
        if (localname(attributes[i]) == local)
            return attributes[i + 1];
    return nullptr;
}

// Parses one part, handing elements and text to the handlers. False with
// problem for XML that is not well formed, or a stop a handler asked for.
struct XmlHandlers {
    std::function<void(std::string_view, const char**)> start;
    std::function<void(std::string_view)> end;
    std::function<void(std::string_view)> text;
    std::string stopped;
};

bool parsexml(const std::string& name, const std::string& bytes, XmlHandlers& handlers,
              std::string& problem) {
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    if (!parser) {
        problem = "out of memory";
        return false;
    }
    XML_SetUserData(parser, &handlers);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* element, const XML_Char** attributes) {
            auto* h = static_cast<XmlHandlers*>(data);
            if (h->start && h->stopped.empty())
                h->start(localname(element), attributes);
        },
        [](void* data, const XML_Char* element) {
            auto* h = static_cast<XmlHandlers*>(data);
            if (h->end && h->stopped.empty())
                h->end(localname(element));
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        auto* h = static_cast<XmlHandlers*>(data);
        if (h->text && h->stopped.empty())
            h->text(std::string_view(text, static_cast<std::size_t>(length)));
    });
    bool parsed =
        XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
    if (!parsed)
        problem = "its part " + name + " is no well-formed XML (line " +
                  std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                  XML_ErrorString(XML_GetErrorCode(parser)) + ")";
    XML_ParserFree(parser);
    if (parsed && !handlers.stopped.empty()) {
        problem = handlers.stopped;
        return false;
    }
    return parsed;
}

// Puts text into the cell at row, column (from 0), within the bounds.
bool putcell(SheetRows& sheet, std::size_t row, std::size_t column, std::string text,
             std::string& problem) {
    if (text.empty())
        return true;
    if (row >= sheetrows || column >= sheetcolumns) {
        problem =
            "cell " + columnletters(column) + std::to_string(row + 1) + " lies past any team table";
        return false;
    }
    if (sheet.rows.size() <= row)
        sheet.rows.resize(row + 1);
    if (sheet.rows[row].size() <= column)
        sheet.rows[row].resize(column + 1);
    sheet.rows[row][column] = std::move(text);
    return true;
}

// A cell reference such as "C7": its column and row from 0. False for none.
bool cellreference(const char* text, std::size_t& row, std::size_t& column) {
    std::size_t at = 0, letters = 0;
    column = 0;
    for (; text[at] >= 'A' && text[at] <= 'Z'; ++at, ++letters)
        column = column < (1u << 20) ? column * 26 + static_cast<std::size_t>(text[at] - 'A' + 1)
                                     : column;
    row = 0;
    std::size_t digits = 0;
    for (; text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
        row = row < (1u << 24) ? row * 10 + static_cast<std::size_t>(text[at] - '0') : row;
    if (!letters || !digits || text[at] || !row)
        return false;
    --column;
    --row;
    return true;
}

bool readxlsx(Archive& archive, SheetRows& sheet, std::string& problem) {
    std::string bytes;
    // The first sheet of the workbook, and the part its relationship names.
    std::string sheetid;
    XmlHandlers workbook;
    workbook.start = [&](std::string_view element, const char** attributes) {
        if (element == "sheet" && sheetid.empty()) {
            const char* name = attribute(attributes, "name");
            const char* id = attribute(attributes, "id");
            sheet.sheetname = name ? name : "";
            sheetid = id ? id : "";
        }
    };
    if (!readpart(archive, "xl/workbook.xml", bytes, problem) ||
        !parsexml("xl/workbook.xml", bytes, workbook, problem))
        return false;
    std::string target;
    XmlHandlers relations;
    relations.start = [&](std::string_view element, const char** attributes) {
        const char* id = attribute(attributes, "Id");
        const char* where = attribute(attributes, "Target");
        if (element == "Relationship" && id && where && id == sheetid && target.empty())
            target = where[0] == '/' ? std::string(where + 1) : "xl/" + std::string(where);
    };
    if (readpart(archive, "xl/_rels/workbook.xml.rels", bytes, problem) &&
        !parsexml("xl/_rels/workbook.xml.rels", bytes, relations, problem))
        return false;
    if (!problem.empty())
        return false;
    if (target.empty()) {
        problem = "the workbook has no sheet";
        return false;
    }

    // Shared strings: the text of each <si>, its runs joined, phonetic hints left out.
    std::vector<std::string> strings;
    int phonetic = 0;
    bool intext = false;
    XmlHandlers shared;
    shared.start = [&](std::string_view element, const char**) {
        if (element == "si")
            strings.emplace_back();
        phonetic += element == "rPh";
        intext = element == "t" && !phonetic && !strings.empty();
    };
    shared.end = [&](std::string_view element) {
        phonetic -= element == "rPh";
        intext = false;
    };
    shared.text = [&](std::string_view text) {
        if (intext)
            strings.back() += text;
    };
    if (readpart(archive, "xl/sharedStrings.xml", bytes, problem) &&
        !parsexml("xl/sharedStrings.xml", bytes, shared, problem))
        return false;
    if (!problem.empty())
        return false;

    // The cells: each <c> with its reference, type and value (<v>, or the
    // text of an inline string).
    std::size_t row = 0, column = 0, nextrow = 0, nextcolumn = 0;
    std::string type, value;
    bool invalue = false;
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
            value.clear();
        } else if (element == "v" || element == "t") {
            invalue = true;
        }
    };
    cells.end = [&](std::string_view element) {
        invalue = false;
        if (element != "c")
            return;
        std::string text = value;
        if (type == "s") {
            char* end = nullptr;
            unsigned long index = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end || index >= strings.size()) {
                cells.stopped = "cell " + columnletters(column) + std::to_string(row + 1) +
                                " names shared string " + value + ", which the workbook does " +
                                "not have (it has " + std::to_string(strings.size()) + ")";
                return;
            }
            text = strings[index];
        }
        std::string failure;
        if (!putcell(sheet, row, column, std::move(text), failure))
            cells.stopped = failure;
    };
    cells.text = [&](std::string_view text) {
        if (invalue)
            value += text;
    };
    if (!readpart(archive, target, bytes, problem)) {
        if (problem.empty())
            problem = "the workbook's first sheet " + target + " is missing";
        return false;
    }
    return parsexml(target, bytes, cells, problem);
}

bool readods(Archive& archive, SheetRows& sheet, std::string& problem) {
    std::string bytes;
    if (readpart(archive, "META-INF/manifest.xml", bytes, problem) &&
        bytes.find("encryption-data") != std::string::npos) {
        problem = encrypted;
        return false;
    }
    if (!problem.empty() || !readpart(archive, "content.xml", bytes, problem))
        return false;
    // Only the first table; repeated rows and cells advance the position
    // and are put in only where they hold something.
    int tables = 0;
    bool intable = false, incell = false;
    std::size_t row = 0, column = 0, rowrepeat = 1, cellrepeat = 1;
    std::string value, text;
    int paragraphs = 0;
    auto count = [](const char** attributes, std::string_view name) -> std::size_t {
        const char* repeated = attribute(attributes, name);
        unsigned long long times = repeated ? std::strtoull(repeated, nullptr, 10) : 1;
        return times < 1 ? 1 : times > (1u << 24) ? (1u << 24) : static_cast<std::size_t>(times);
    };
    XmlHandlers content;
    content.start = [&](std::string_view element, const char** attributes) {
        if (element == "table") {
            intable = ++tables == 1;
            if (intable) {
                const char* name = attribute(attributes, "name");
                sheet.sheetname = name ? name : "";
            }
        } else if (!intable) {
            return;
        } else if (element == "table-row") {
            rowrepeat = count(attributes, "number-rows-repeated");
            column = 0;
        } else if (element == "table-cell" || element == "covered-table-cell") {
            cellrepeat = count(attributes, "number-columns-repeated");
            const char* kind = attribute(attributes, "value-type");
            const char* number = attribute(attributes, "value");
            value = kind && std::string_view(kind) == "float" && number ? number : "";
            text.clear();
            paragraphs = 0;
            incell = true;
        } else if (incell && element == "p") {
            if (paragraphs++)
                text += '\n';
        }
    };
    content.end = [&](std::string_view element) {
        if (!intable)
            return;
        if (element == "table") {
            intable = false;
        } else if (element == "table-row") {
            row += rowrepeat;
        } else if (element == "table-cell" || element == "covered-table-cell") {
            incell = false;
            std::string cell = value.empty() ? text : value;
            std::string failure;
            for (std::size_t r = 0; r < rowrepeat && !cell.empty() && failure.empty(); ++r)
                for (std::size_t c = 0; c < cellrepeat && failure.empty(); ++c)
                    putcell(sheet, row + r, column + c, cell, failure);
            if (!failure.empty())
                content.stopped = failure;
            column += cellrepeat;
        }
    };
    content.text = [&](std::string_view piece) {
        if (intable && incell && paragraphs)
            text += piece;
    };
    return parsexml("content.xml", bytes, content, problem);
}

} // namespace

std::string columnletters(std::size_t column) {
    std::string letters;
    for (std::size_t left = column + 1; left > 0; left = (left - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (left - 1) % 26));
    return letters;
}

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
    if (read && sheet.rows.empty()) {
        problem = "its first sheet" +
                  (sheet.sheetname.empty() ? "" : " \"" + sheet.sheetname + "\"") + " is empty";
        return false;
    }
    return read;
}
