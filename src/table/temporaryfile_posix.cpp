// The workbook's temporary file on POSIX systems: in TMPDIR, or /tmp.
#include "table/temporaryfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

bool maketemporaryfile(TemporaryFile& file, std::string& reason) {
    const char* base = std::getenv("TMPDIR");
    file.directory = base && *base ? base : "/tmp";
    file.path = file.directory + "/pado-table-XXXXXX";
    int descriptor = mkstemp(file.path.data());
    if (descriptor < 0) {
        reason = std::string("no temporary file: ") + std::strerror(errno);
        return false;
    }
    close(descriptor);
    return true;
}
