// The file layer on POSIX systems: the system's calls behind the seam.
#include "files/fileio.h"
#include "files/fileio_system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fileseam;

namespace {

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

} // namespace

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

namespace fileseam {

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

} // namespace fileseam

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
    if (std::fflush(file) != 0 || ftruncate(fileno(file), static_cast<off_t>(size_bytes)) != 0)
        return false;
    if (watch)
        watch->truncated(file, size_bytes);
    return true;
}

bool filesync(std::FILE* file) {
    if (injectedfailure())
        return false;
    ++flushes;
    if (std::fflush(file) != 0 || (diskflushes && fsync(fileno(file)) != 0))
        return false;
    if (watch)
        watch->synced(file);
    return true;
}

bool syncdirectory() {
    bool failed = injectedfailure();
    ++directorysyncs;
    if (failed)
        return false;
    ++flushes;
    bool synced = true;
    if (diskflushes) {
        int descriptor = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        synced = fsync(descriptor) == 0;
        close(descriptor);
    }
    if (synced && watch)
        watch->directorysynced();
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
    } else if (watch) {
        watch->created(path, file);
    }
    return file;
}

namespace {

bool renamenoreplace(const std::string& from, const std::string& to) {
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

} // namespace

bool filerename(const std::string& from, const std::string& to) {
    if (injectedfailure() || !renamenoreplace(from, to))
        return false;
    if (watch)
        watch->renamed(from, to);
    return true;
}

bool filereplace(const std::string& from, const std::string& to) {
    if (injectedfailure())
        return false;
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    if (watch)
        watch->renamed(from, to);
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
    if (watch)
        watch->directorysynced();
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
    if (std::remove(path.c_str()) != 0)
        return false;
    if (watch)
        watch->removed(path);
    return true;
}
