// The file libxlsxwriter writes a workbook to, which takes only file names:
// a new one in the system's temporary directory, made by each system's own
// calls.
#pragma once

#include <string>

// Both names are given as the C library's narrow calls open them, since
// libxlsxwriter opens its files with those: on Windows, in the ANSI code
// page.
struct TemporaryFile {
    // The system's temporary directory, where libxlsxwriter also puts the
    // parts it writes before packing them.
    std::string directory;
    // The new, empty file there; the caller removes it.
    std::string path;
};

// Makes the file. False with the reason when there is no temporary directory
// to make it in, or none whose name the C library can open.
bool maketemporaryfile(TemporaryFile& file, std::string& reason);
