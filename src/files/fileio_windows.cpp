// The file layer on Windows: the system's calls behind the seam, with paths
// in UTF-16.
#include "files/fileio.h"
#include "files/fileio_system.h"

#include "files/widetext_windows.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

using namespace fileseam;

namespace {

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

bool regularfile(const WIN32_FIND_DATAW& entry) {
    return !(entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

void factsfrom(const struct _stat64& info, FileFacts& facts) {
    facts.regular = (info.st_mode & _S_IFMT) == _S_IFREG;
    // The read-only attribute shows as a missing write permission.
    facts.ownerwritable = (info.st_mode & _S_IWRITE) != 0;
    facts.size_bytes = info.st_size;
    facts.links = static_cast<uint32_t>(info.st_nlink);
    facts.mode = static_cast<uint32_t>(info.st_mode);
    facts.owner = 0;
    facts.group = 0;
}

} // namespace

// Paths are UTF-8 in the program and UTF-16 to the system: the wide calls
// spell every name, the narrow ones only what the ANSI code page holds.

bool findfile(const char* name, std::string& found, int64_t& size_bytes) {
    if (injectedfailure())
        return false;
    // Every name in the directory is looked at, as a directory may tell case
    // apart; the names come as they are stored.
    std::wstring widename = widetext(name);
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(L"*", &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool matched = false;
    do {
        if (!regularfile(entry) || _wcsicmp(entry.cFileName, widename.c_str()) != 0)
            continue;
        bool exact = widename == entry.cFileName;
        if (!matched || exact) {
            found = utf8text(entry.cFileName);
            size_bytes = static_cast<int64_t>((static_cast<uint64_t>(entry.nFileSizeHigh) << 32) |
                                              entry.nFileSizeLow);
            matched = true;
        }
        if (exact)
            break;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return matched;
}

namespace fileseam {

Entry searchentry(const char* name) {
    std::wstring widename = widetext(name);
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(L"*", &entry);
    if (search == INVALID_HANDLE_VALUE)
        return Entry::unreadable;
    bool matched = false;
    do
        matched = _wcsicmp(entry.cFileName, widename.c_str()) == 0;
    while (!matched && FindNextFileW(search, &entry));
    bool ended = matched || GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    return matched ? Entry::found : ended ? Entry::none : Entry::unreadable;
}

} // namespace fileseam

Entry entryat(const char* name) {
    if (injectedfailure())
        return Entry::unreadable;
    if (GetFileAttributesW(widetext(name).c_str()) != INVALID_FILE_ATTRIBUTES)
        return Entry::found;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Entry::none
                                                                          : Entry::unreadable;
}

bool resolvepath(const std::string& name, std::string& path, bool& exists) {
    if (injectedfailure())
        return false;
    // The name is used as found; a link in its place would be replaced by
    // the saved file, and the file it names stays as it was.
    path = name;
    exists = GetFileAttributesW(widetext(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    return true;
}

bool pathfacts(const std::string& path, FileFacts& facts) {
    if (injectedfailure())
        return false;
    struct _stat64 info;
    if (_wstat64(widetext(path).c_str(), &info) != 0)
        return false;
    factsfrom(info, facts);
    return true;
}

std::FILE* fileopen(const char* path, const char* mode, FileFacts& facts) {
    if (injectedfailure())
        return nullptr;
    // Windows has no FIFOs to block on; a directory does not open, and a
    // device name such as NUL opens as a character device, refused here.
    std::FILE* file = _wfopen(widetext(path).c_str(), widetext(mode).c_str());
    if (!file)
        return nullptr;
    struct _stat64 info;
    if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(file);
        return nullptr;
    }
    factsfrom(info, facts);
    if (mode[1] == '+')
        std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

bool fileseek(std::FILE* file, int64_t offset) {
    if (injectedfailure())
        return false;
    std::clearerr(file);
    return _fseeki64(file, offset, SEEK_SET) == 0;
}

bool filetruncate(std::FILE* file, int64_t size_bytes) {
    if (injectedfailure())
        return false;
    if (std::fflush(file) != 0 || _chsize_s(_fileno(file), size_bytes) != 0)
        return false;
    if (watch)
        watch->truncated(file, size_bytes);
    return true;
}

bool filesync(std::FILE* file) {
    if (injectedfailure())
        return false;
    ++flushes;
    // _commit asks the system to write the file's buffers (FlushFileBuffers).
    if (std::fflush(file) != 0 || (diskflushes && _commit(_fileno(file)) != 0))
        return false;
    if (watch)
        watch->synced(file);
    return true;
}

bool syncdirectory() {
    // A name made, renamed or removed is on the disk with the file system's
    // own journal; there is no directory handle to flush.
    bool failed = injectedfailure();
    ++directorysyncs;
    if (!failed && watch)
        watch->directorysynced();
    return !failed;
}

std::FILE* filecreate(const std::string& path, bool& createdenied) {
    createdenied = false;
    if (injectedfailure())
        return nullptr;
    int descriptor = -1;
    errno = _wsopen_s(&descriptor, widetext(path).c_str(),
                      _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (errno != 0) {
        createdenied = errno == EACCES || errno == EROFS;
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (!file) {
        _close(descriptor);
        _wremove(widetext(path).c_str());
    } else if (watch) {
        watch->created(path, file);
    }
    return file;
}

bool filerename(const std::string& from, const std::string& to) {
    if (injectedfailure())
        return false;
    // Without MOVEFILE_REPLACE_EXISTING an existing file is never replaced;
    // on the disk before it returns.
    if (!MoveFileExW(widetext(from).c_str(), widetext(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return false;
    if (watch) {
        watch->renamed(from, to);
        watch->directorysynced();
    }
    return true;
}

bool filereplace(const std::string& from, const std::string& to) {
    if (injectedfailure())
        return false;
    // One rename over the old file, on disk before it returns; the old file
    // stays whole when it fails (a read-only file is never replaced).
    if (!MoveFileExW(widetext(from).c_str(), widetext(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return false;
    if (watch) {
        watch->renamed(from, to);
        watch->directorysynced();
    }
    return true;
}

LockResult filelock(std::FILE* file, LockKind kind, bool wait) {
    if (injectedfailure())
        return LockResult::failed;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE)
        return LockResult::failed;
    // Windows' locks are mandatory for the bytes they cover, so the one byte
    // locked lies at 2^62, far past the end of any file: every read and write
    // goes on as before. The lock goes with the handle when it is closed.
    OVERLAPPED where{};
    where.Offset = 0;
    where.OffsetHigh = 0x40000000;
    // A handle's locks on a byte add up rather than change: the one held is
    // let go first (which fails, harmlessly, when there is none).
    UnlockFileEx(handle, 0, 1, 0, &where);
    DWORD flags = (kind == LockKind::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) |
                  (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (LockFileEx(handle, flags, 0, 1, 0, &where))
        return LockResult::taken;
    return GetLastError() == ERROR_LOCK_VIOLATION ? LockResult::busy : LockResult::failed;
}

bool fileremove(const std::string& path) {
    if (injectedfailure())
        return false;
    if (_wremove(widetext(path).c_str()) != 0)
        return false;
    if (watch)
        watch->removed(path);
    return true;
}
