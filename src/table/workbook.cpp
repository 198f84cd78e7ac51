// The workbook, written by libxlsxwriter.
#include "table/workbook.h"

#include "screen/cartables.h"
#include "table/table.h"
#include "table/temporaryfile.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// A palette colour as 0xRRGGBB, its 6-bit components rounded to 8 bits as
// the window shows them.
uint32_t rgbof(uint8_t colour) {
    const PaletteEntry& entry = GamePalette[colour];
    auto spread = [](uint8_t value) { return (static_cast<uint32_t>(value) * 255 + 31) / 63; };
    return spread(entry.red) << 16 | spread(entry.green) << 8 | spread(entry.blue);
}

// Black on light colours, white on dark ones, by the colour's luma.
uint32_t legibleon(uint32_t rgb) {
    uint32_t luma = (299 * (rgb >> 16) + 587 * (rgb >> 8 & 0xFF) + 114 * (rgb & 0xFF)) / 1000;
    return luma >= 128 ? 0x000000 : 0xFFFFFF;
}

// A colour for libxlsxwriter, which takes 0x000000 for no colour at all
// (LXW_COLOR_UNSET) and names black apart.
lxw_color_t lxwcolour(uint32_t rgb) {
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

bool readwhole(const std::string& path, std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    bool failed = std::ferror(file);
    std::fclose(file);
    return !failed;
}

void writesheet(lxw_workbook* workbook, const TeamTable& table) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "teams");
    const std::vector<TableColumn> columns = tablecolumns();
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* fills[256] = {};
    std::vector<std::size_t> widths(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), columns[c].name.c_str(), bold);
        widths[c] = columns[c].name.size();
    }
    for (int index = 0; index < teamcount; ++index) {
        std::vector<std::string> fields = tablerow(table, index, false);
        auto row = static_cast<lxw_row_t>(index + 1);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            auto column = static_cast<lxw_col_t>(c);
            // Characters, not bytes, for the width; UTF-8 continuation bytes do not count.
            std::size_t characters = static_cast<std::size_t>(
                std::count_if(fields[c].begin(), fields[c].end(), [](char byte) {
                    return (static_cast<uint8_t>(byte) & 0xC0) != 0x80;
                }));
            widths[c] = std::max(widths[c], characters);
            if (columns[c].isname) {
                worksheet_write_string(sheet, row, column, fields[c].c_str(), nullptr);
                continue;
            }
            long value = std::stol(fields[c]);
            lxw_format* format = nullptr;
            if (columns[c].iscolour && value >= 0 && value <= 255) {
                lxw_format*& fill = fills[value];
                if (!fill) {
                    uint32_t rgb = rgbof(static_cast<uint8_t>(value));
                    fill = workbook_add_format(workbook);
                    format_set_bg_color(fill, lxwcolour(rgb));
                    format_set_pattern(fill, LXW_PATTERN_SOLID);
                    format_set_font_color(fill, lxwcolour(legibleon(rgb)));
                }
                format = fill;
            }
            worksheet_write_number(sheet, row, column, static_cast<double>(value), format);
        }
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        auto column = static_cast<lxw_col_t>(c);
        worksheet_set_column(sheet, column, column, static_cast<double>(widths[c] + 2), nullptr);
        if (columns[c].isname || c == 0)
            continue;
        // The import's own ranges; a warning only, since a value loaded from
        // the files may lie outside them and still reads back.
        std::string title = columns[c].name;
        std::string message = "A whole number in " + std::to_string(columns[c].low) + ".." +
                              std::to_string(columns[c].high) +
                              "; an import refuses any other changed value.";
        lxw_data_validation validation{};
        validation.validate = LXW_VALIDATION_TYPE_INTEGER;
        validation.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
        validation.minimum_number = static_cast<double>(columns[c].low);
        validation.maximum_number = static_cast<double>(columns[c].high);
        validation.error_type = LXW_VALIDATION_ERROR_TYPE_WARNING;
        validation.input_title = title.data();
        validation.input_message = message.data();
        validation.error_title = title.data();
        validation.error_message = message.data();
        worksheet_data_validation_range(sheet, 1, column, teamcount, column, &validation);
    }
    worksheet_freeze_panes(sheet, 1, 0);
}

// The creation time the workbook's properties record: SOURCE_DATE_EPOCH
// where a build or a script sets it, else the first time a ZIP archive can
// hold, so the same table always gives the same bytes. libxlsxwriter takes 0
// for the current time, so 0 is never passed.
std::time_t creationtime() {
    constexpr std::time_t earliestzip = 315532800; // 1980-01-01 00:00:00 UTC
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    long long seconds = 0;
    if (epoch && *epoch) {
        const char* end = epoch + std::char_traits<char>::length(epoch);
        auto [at, error] = std::from_chars(epoch, end, seconds);
        if (error == std::errc() && at == end && seconds > 0)
            return static_cast<std::time_t>(seconds);
    }
    return earliestzip;
}

} // namespace

bool workbookbytes(const TeamTable& table, std::string& bytes, std::string& reason) {
    // libxlsxwriter writes to a named file: one made for it in the system's
    // temporary directory, read back and removed. The parts it writes before
    // packing them go to the same directory, never to the current one.
    TemporaryFile file;
    if (!maketemporaryfile(file, reason))
        return false;
    lxw_workbook_options options{};
    options.tmpdir = file.directory.data();
    lxw_workbook* workbook = workbook_new_opt(file.path.c_str(), &options);
    if (!workbook) {
        std::remove(file.path.c_str());
        reason = "the workbook could not be started";
        return false;
    }
    lxw_doc_properties properties{};
    properties.created = creationtime();
    workbook_set_properties(workbook, &properties);
    writesheet(workbook, table);
    lxw_error result = workbook_close(workbook);
    bool read = result == LXW_NO_ERROR && readwhole(file.path, bytes);
    std::remove(file.path.c_str());
    if (result != LXW_NO_ERROR)
        reason = std::string("the workbook could not be written: ") + lxw_strerror(result);
    else if (!read)
        reason = "the workbook could not be read back";
    return result == LXW_NO_ERROR && read;
}
