// Checked stdio wrappers, the program-wide handles and the directory search.
#include "files/fileio.h"

#ifdef _WIN32
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

std::FILE* gamefile = nullptr;
std::FILE* namefile = nullptr;
std::string namefilepath;

namespace {

int operations = 0;
int failat = 0;

// Counts one operation; true when the test seam says this one fails.
bool injectedfailure() {
    ++operations;
    if (failat > 0 && --failat == 0)
        return true;
    return false;
}

#ifdef _WIN32

// Every file the program opens, and its standard output and error, are
// binary: a line ends in "\n" alone, so what it prints and writes is the same
// bytes on every system.
struct BinaryFiles {
    BinaryFiles() {
        _fmode = _O_BINARY;
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
    }
} binaryfiles;

bool regularfile(const WIN32_FIND_DATAA& entry) {
    return !(entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

#else

bool regularsize(const std::string& name, int32_t& size_bytes) {
    struct stat info;
    if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size_bytes = static_cast<int32_t>(info.st_size);
    return true;
}

#endif

} // namespace

#ifdef _WIN32

bool findfile(const char* name, std::string& found, int32_t& size_bytes) {
    if (injectedfailure())
        return false;
    // Every name in the directory is looked at, as a directory may tell case
    // apart; the names come as they are stored.
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA("*", &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool matched = false;
    do {
        if (!regularfile(entry) || _stricmp(entry.cFileName, name) != 0)
            continue;
        bool exact = std::strcmp(entry.cFileName, name) == 0;
        if (!matched || exact) {
            found = entry.cFileName;
            uint64_t size = (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
            size_bytes = static_cast<int32_t>(size);
            matched = true;
        }
        if (exact)
            break;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return matched;
}

#else

bool findfile(const char* name, std::string& found, int32_t& size_bytes) {
    if (injectedfailure())
        return false;
    if (regularsize(name, size_bytes)) {
        found = name;
        return true;
    }
    DIR* directory = opendir(".");
    if (!directory)
        return false;
    bool matched = false;
    while (dirent* entry = readdir(directory)) {
        if (strcasecmp(entry->d_name, name) == 0 && regularsize(entry->d_name, size_bytes)) {
            found = entry->d_name;
            matched = true;
            break;
        }
    }
    closedir(directory);
    return matched;
}

#endif

std::FILE* fileopen(const char* path, const char* mode) {
    if (injectedfailure())
        return nullptr;
    return std::fopen(path, mode);
}

bool fileseek(std::FILE* file, long offset) {
    if (injectedfailure())
        return false;
    return std::fseek(file, offset, SEEK_SET) == 0;
}

bool fileread(std::FILE* file, void* buffer, std::size_t size) {
    if (injectedfailure())
        return false;
    return std::fread(buffer, 1, size, file) == size;
}

bool filewrite(std::FILE* file, const void* buffer, std::size_t size) {
    if (injectedfailure())
        return false;
    return std::fwrite(buffer, 1, size, file) == size;
}

bool filesync(std::FILE* file) {
    if (injectedfailure())
        return false;
#ifdef _WIN32
    // _commit asks the system to write the file's buffers (FlushFileBuffers).
    return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
#else
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
#endif
}

bool fileclose(std::FILE*& file) {
    if (!file)
        return true;
    bool failed = injectedfailure();
    bool closed = std::fclose(file) == 0;
    file = nullptr;
    return closed && !failed;
}

std::FILE* filecreatetemp(const std::string& path, std::string& temppath) {
    if (injectedfailure())
        return nullptr;
#ifdef _WIN32
    // _mktemp_s picks a name no file has yet; creating it exclusively makes
    // sure no other file, made meanwhile under that name, is overwritten.
    temppath = path + ".XXXXXX";
    if (_mktemp_s(temppath.data(), temppath.size() + 1) != 0)
        return nullptr;
    int descriptor = -1;
    if (_sopen_s(&descriptor, temppath.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                 _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0)
        return nullptr;
    std::FILE* file = _fdopen(descriptor, "wb");
    if (!file) {
        _close(descriptor);
        std::remove(temppath.c_str());
    }
    return file;
#else
    temppath = path + ".XXXXXX";
    int descriptor = mkstemp(temppath.data());
    if (descriptor < 0)
        return nullptr;
    std::FILE* file = fdopen(descriptor, "wb");
    if (!file) {
        close(descriptor);
        unlink(temppath.c_str());
    }
    return file;
#endif
}

bool filereplace(const std::string& from, const std::string& to) {
    if (injectedfailure())
        return false;
#ifdef _WIN32
    // One rename over the old file, on disk before it returns; the old file
    // stays whole when it fails (a read-only file is never replaced).
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    // Make the rename itself durable; a failure here loses nothing.
    // Built in one expression: assigning "/" afterwards makes GCC 12 at -O3
    // warn of a memcpy overlap inside std::string that cannot happen.
    std::size_t slash = to.rfind('/');
    std::string directory = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : to.substr(0, slash);
    int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
    return true;
#endif
}

bool fileremove(const std::string& path) {
    return std::remove(path.c_str()) == 0;
}

void failfileoperation(int n) {
    failat = n;
}
int fileoperationcount() {
    return operations;
}
