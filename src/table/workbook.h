// The team table as an Office Open XML workbook (.xlsx), for Excel and
// LibreOffice: the export's columns on one sheet "teams".
#pragma once

#include "core/teamtable.h"

#include <string>

// The workbook's bytes: a bold, frozen header row; numbers stored as numbers
// and names as text; each colour cell filled with its palette colour; the
// ranges an import takes as data validation, with the import's wording as
// input messages; columns wide enough for their text. False with the reason
// when it cannot be made (or this build makes no workbooks).
bool workbookbytes(const TeamTable& table, std::string& bytes, std::string& reason);
