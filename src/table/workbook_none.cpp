// Workbooks for a build without libxlsxwriter: none can be made.
#include "table/workbook.h"

bool workbookbytes(const TeamTable&, std::string&, std::string& reason) {
    reason = "this pado-table was built without workbooks (.xlsx); export CSV instead";
    return false;
}
