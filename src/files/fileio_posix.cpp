// Checked stdio wrappers, the program-wide handles and the directory search
// (for now the Windows calls too, until they move to a file of their own).
#include "files/fileio.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include "files/widetext_windows.h"
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

std::FILE* gamefile = nullptr;
std::FILE* namefile = nullptr;
std::string namefilepath;

namespace {

int operations = 0;
int failat = 0;
// The failure armed persists once it has struck.
bool failpersists = false;
bool failing = false;
void (*operationhook)(int) = nullptr;
int flushes = 0;
int directorysyncs = 0;
bool diskflushes = true;

// Counts one operation; true when the test seam says this one fails.
bool injectedfailure() {
    if (operationhook)
        operationhook(operations + 1);
    ++operations;
    if (failing)
        return true;
    if (failat > 0 && --failat == 0) {
        failing = failpersists;
        return true;
    }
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

#else

void factsfrom(const struct stat& info, FileFacts& facts) {
    facts.regular = S_ISREG(info.st_mode);
    facts.ownerwritable = (info.st_mode & S_IWUSR) != 0;
    facts.size_bytes = static_cast<int64_t>(info.st_size);
    facts.links = static_cast<uint32_t>(info.st_nlink);
    facts.mode = static_cast<uint32_t>(info.st_mode & 07777);
    facts.owner = static_cast<uint32_t>(info.st_uid);
    facts.group = static_cast<uint32_t>(info.st_gid);
}

bool regularsize(const char* name, int64_t& size_bytes) {
    struct stat info;
    if (stat(name, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size_bytes = static_cast<int64_t>(info.st_size);
    return true;
}

#endif

} // namespace

#ifdef _WIN32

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

namespace {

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

} // namespace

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
    return std::fflush(file) == 0 && _chsize_s(_fileno(file), size_bytes) == 0;
}

bool filesync(std::FILE* file) {
    if (injectedfailure())
        return false;
    ++flushes;
    // _commit asks the system to write the file's buffers (FlushFileBuffers).
    return std::fflush(file) == 0 && (!diskflushes || _commit(_fileno(file)) == 0);
}

bool syncdirectory() {
    // A name made, renamed or removed is on the disk with the file system's
    // own journal; there is no directory handle to flush.
    bool failed = injectedfailure();
    ++directorysyncs;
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
    }
    return file;
}

bool filerename(const std::string& from, const std::string& to) {
    if (injectedfailure())
        return false;
    // Without MOVEFILE_REPLACE_EXISTING an existing file is never replaced;
    // on the disk before it returns.
    return MoveFileExW(widetext(from).c_str(), widetext(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool filereplace(const std::string& from, const std::string& to) {
    if (injectedfailure())
        return false;
    // One rename over the old file, on disk before it returns; the old file
    // stays whole when it fails (a read-only file is never replaced).
    return MoveFileExW(widetext(from).c_str(), widetext(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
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
    return _wremove(widetext(path).c_str()) == 0;
}

#else

bool findfile(const char* name, std::string& found, int64_t& size_bytes) {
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

namespace {

Entry searchentry(const char* name) {
    DIR* directory = opendir(".");
    if (!directory)
        return Entry::unreadable;
    bool matched = false;
    errno = 0;
    while (dirent* entry = readdir(directory))
        if ((matched = strcasecmp(entry->d_name, name) == 0))
            break;
    // readdir ends the listing with errno untouched, and fails with it set.
    bool failed = !matched && errno != 0;
    closedir(directory);
    return matched ? Entry::found : failed ? Entry::unreadable : Entry::none;
}

} // namespace

Entry entryat(const char* name) {
    if (injectedfailure())
        return Entry::unreadable;
    struct stat info;
    if (lstat(name, &info) == 0)
        return Entry::found;
    return errno == ENOENT || errno == ENOTDIR ? Entry::none : Entry::unreadable;
}

bool resolvepath(const std::string& name, std::string& path, bool& exists) {
    if (injectedfailure())
        return false;
    if (char* target = realpath(name.c_str(), nullptr)) {
        path = target;
        std::free(target);
        exists = true;
        return true;
    }
    // Nothing there at all is a new file; a link whose target is missing or
    // that loops is left alone.
    struct stat info;
    if (errno != ENOENT || lstat(name.c_str(), &info) == 0 || errno != ENOENT)
        return false;
    path = name;
    exists = false;
    return true;
}

bool pathfacts(const std::string& path, FileFacts& facts) {
    if (injectedfailure())
        return false;
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    factsfrom(info, facts);
    return true;
}

std::FILE* fileopen(const char* path, const char* mode, FileFacts& facts) {
    if (injectedfailure())
        return nullptr;
    bool update = mode[1] == '+';
    // Opening a FIFO or a device may block or have effects of its own, so
    // nothing is opened without O_NONBLOCK before it is known to be a regular
    // file; for a regular file the flag changes nothing and is cleared.
    int descriptor = open(path, (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return nullptr;
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, update ? "r+b" : "rb");
    if (!file) {
        close(descriptor);
        return nullptr;
    }
    factsfrom(info, facts);
    if (update)
        std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

bool fileseek(std::FILE* file, int64_t offset) {
    if (injectedfailure())
        return false;
    // A write that failed before leaves the error mark; the rollback after it
    // starts with a seek and must not be refused for it.
    std::clearerr(file);
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool filetruncate(std::FILE* file, int64_t size_bytes) {
    if (injectedfailure())
        return false;
    return std::fflush(file) == 0 && ftruncate(fileno(file), static_cast<off_t>(size_bytes)) == 0;
}

bool filesync(std::FILE* file) {
    if (injectedfailure())
        return false;
    ++flushes;
    return std::fflush(file) == 0 && (!diskflushes || fsync(fileno(file)) == 0);
}

bool syncdirectory() {
    bool failed = injectedfailure();
    ++directorysyncs;
    if (failed)
        return false;
    ++flushes;
    if (!diskflushes)
        return true;
    int descriptor = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    bool synced = fsync(descriptor) == 0;
    close(descriptor);
    return synced;
}

std::FILE* filecreate(const std::string& path, bool& createdenied) {
    createdenied = false;
    if (injectedfailure())
        return nullptr;
    int descriptor =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0) {
        createdenied = errno == EACCES || errno == EPERM || errno == EROFS;
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "wb");
    if (!file) {
        close(descriptor);
        unlink(path.c_str());
    }
    return file;
}

bool filerename(const std::string& from, const std::string& to) {
    if (injectedfailure())
        return false;
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    // A file system that cannot rename without replacing: a second name,
    // which is never made over an existing one, then the first one removed.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != EMLINK && errno != ENOSYS && errno != ENOTSUP &&
        errno != EOPNOTSUPP)
        return false;
    // Nor hard links (FAT, the browser's file system): the name is looked
    // for first. Every save holds the save lock, so no other save makes it
    // in between.
    struct stat existing {};
    if (lstat(to.c_str(), &existing) == 0 || errno != ENOENT)
        return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool filereplace(const std::string& from, const std::string& to) {
    if (injectedfailure())
        return false;
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    // Make the rename itself durable; a failure here loses nothing.
    std::size_t slash = to.rfind('/');
    std::string directory = slash == std::string::npos ? std::string(".")
                            : slash == 0               ? std::string("/")
                                                       : to.substr(0, slash);
    int descriptor = diskflushes ? open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
    return true;
}

LockResult filelock(std::FILE* file, LockKind kind, bool wait) {
    if (injectedfailure())
        return LockResult::failed;
    // flock, not fcntl: an fcntl lock is the process's and goes when any
    // handle on the file is closed, as the save's own handles on it are.
    int result;
    do
        result = flock(fileno(file),
                       (kind == LockKind::exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB));
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return LockResult::taken;
    return errno == EWOULDBLOCK ? LockResult::busy : LockResult::failed;
}

bool fileremove(const std::string& path) {
    if (injectedfailure())
        return false;
    return std::remove(path.c_str()) == 0;
}

#endif

bool anyentry(const char* name) {
    return searchentry(name) == Entry::found;
}

Entry findentry(const char* name) {
    if (injectedfailure())
        return Entry::unreadable;
    return searchentry(name);
}

std::FILE* fileopen(const char* path, const char* mode) {
    FileFacts facts;
    return fileopen(path, mode, facts);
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

bool fileclose(std::FILE*& file) {
    if (!file)
        return true;
    bool failed = injectedfailure();
    bool closed = std::fclose(file) == 0;
    file = nullptr;
    return closed && !failed;
}

void failfileoperation(int n) {
    failat = n;
    failpersists = false;
    failing = false;
}

void failfileoperationsfrom(int n) {
    failat = n;
    failpersists = true;
    failing = false;
}

void setfileoperationhook(void (*hook)(int number)) {
    operationhook = hook;
}

int fileflushcount() {
    return flushes;
}
void setdiskflushes(bool on) {
    diskflushes = on;
}

int directorysynccount() {
    return directorysyncs;
}
int fileoperationcount() {
    return operations;
}
