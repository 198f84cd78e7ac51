// A library the tests preload into pado-table (LD_PRELOAD) for what no file
// on a disk does on demand, steered by the environment:
//
//   PADO_PROBE_ENDS_EARLY=NAME   every read of a file named NAME (its last
//                                path part) finds its end, as a file cut
//                                short after it was looked at would
//   PADO_PROBE_READ_FAILS=NAME   every read of a file named NAME fails
//                                with EIO, as on a failing disk
//   PADO_PROBE_SEEK_FAILS=NAME   every seek in a file named NAME fails
//                                with EIO
//   PADO_PROBE_FULL=NAME         every write to a file named NAME fails
//                                with ENOSPC, as on a full disk, and so
//                                does every request for room in it
//                                (posix_fallocate)
//   PADO_PROBE_NEW_LIMIT=BYTES   every operator new of more than BYTES
//                                throws std::bad_alloc, as when memory
//                                runs out
//   PADO_PROBE_RENAME=link       renameat2 knows no RENAME_NOREPLACE
//                                (EINVAL), as on an older kernel
//   PADO_PROBE_RENAME=rename     nor are hard links made (EPERM), as on a
//                                FAT file system
//   PADO_PROBE_RENAME=full       nor are hard links made, for a full disk
//                                (ENOSPC)
//   PADO_PROBE_SHORT=NAME        the first write to a file named NAME is
//                                interrupted by a signal (EINTR), every
//                                other writes 7 bytes at most, as writes
//                                to a pipe or a slow device may
//   PADO_PROBE_KILL_AT_RENAME=NAME  the program is killed (SIGKILL) as it
//                                renames a file to a name NAME, before
//                                the rename
//   PADO_PROBE_SYNCS=1           writes "probe: sync directory NAME" to
//                                standard error for each directory put on
//                                the disk with fsync ("/" for the root)
//   PADO_PROBE_OPEN_AT_EXIT=1    at exit, writes "probe: exit" to standard
//                                error, then "probe: open NAME" for each
//                                file, directory or FIFO the program
//                                opened and left open (the standard
//                                streams aside) and
//                                "probe: standard input closed" when it is
//
// A NAME is a file's last path part, and may hold the shell's wildcards;
// several are separated by commas. A file made without a name (O_TMPFILE)
// is named as the system names it: "#" and a number, then " (deleted)".
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The last part of the path that a descriptor has open, or "" when the
// system cannot tell.
std::string openname(int descriptor) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[4096];
    ssize_t length = readlink(link, target, sizeof target - 1);
    if (length < 0)
        return {};
    target[length] = '\0';
    const char* slash = std::strrchr(target, '/');
    return slash ? slash + 1 : target;
}

// Whether the environment variable variable names the file a descriptor has open.
bool namesdescriptor(const char* variable, int descriptor) {
    const char* value = std::getenv(variable);
    if (!value || !*value)
        return false;
    std::string patterns = value;
    std::string name = openname(descriptor);
    for (std::size_t start = 0; start <= patterns.size();) {
        std::size_t end = std::min(patterns.find(',', start), patterns.size());
        std::string pattern = patterns.substr(start, end - start);
        if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool names(const char* variable, std::FILE* stream) {
    return namesdescriptor(variable, fileno(stream));
}

bool endsearly(std::FILE* stream) {
    return names("PADO_PROBE_ENDS_EARLY", stream);
}

// A read that fails as the C library reports a failed read: the stream's
// error indicator set, errno telling why.
bool readfails(std::FILE* stream) {
    if (!names("PADO_PROBE_READ_FAILS", stream))
        return false;
    stream->_flags |= _IO_ERR_SEEN;
    errno = EIO;
    return true;
}

// A seek that fails as the C library reports one: -1, errno telling why.
bool seekfails(std::FILE* stream) {
    if (!names("PADO_PROBE_SEEK_FAILS", stream))
        return false;
    errno = EIO;
    return true;
}

void say(const std::string& line) {
    std::string text = "probe: " + line + "\n";
    if (write(2, text.data(), text.size()) < 0)
        return;
}

// Descriptors open before the program ran (a test runner's log handed
// down, say) are not the program's to close.
constexpr int descriptorsseen = 1024;
bool inherited[descriptorsseen] = {};

__attribute__((constructor)) void noteinherited() {
    for (int descriptor = 0; descriptor < descriptorsseen; ++descriptor)
        inherited[descriptor] = fcntl(descriptor, F_GETFD) >= 0;
}

__attribute__((destructor)) void tellopenfiles() {
    if (!std::getenv("PADO_PROBE_OPEN_AT_EXIT"))
        return;
    say("exit");
    if (fcntl(0, F_GETFD) < 0)
        say("standard input closed");
    DIR* descriptors = opendir("/proc/self/fd");
    if (!descriptors)
        return;
    int own = dirfd(descriptors);
    while (dirent* entry = readdir(descriptors)) {
        int descriptor = std::atoi(entry->d_name);
        struct stat info;
        if (entry->d_name[0] == '.' || descriptor <= 2 || descriptor == own ||
            (descriptor < descriptorsseen && inherited[descriptor]) ||
            fstat(descriptor, &info) != 0 ||
            !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode)))
            continue;
        say("open " + openname(descriptor));
    }
    closedir(descriptors);
}

} // namespace

extern "C" size_t fread(void* buffer, size_t size, size_t count, std::FILE* stream) {
    using Read = size_t (*)(void*, size_t, size_t, std::FILE*);
    static Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "fread"));
    return endsearly(stream) || readfails(stream) ? 0 : real(buffer, size, count, stream);
}

// The checked form that a build with _FORTIFY_SOURCE calls where it knows the
// buffer's size.
extern "C" size_t __fread_chk(void* buffer, size_t buffersize, size_t size, size_t count,
                              std::FILE* stream) {
    using Read = size_t (*)(void*, size_t, size_t, size_t, std::FILE*);
    static Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "__fread_chk"));
    return endsearly(stream) || readfails(stream) ? 0
                                                  : real(buffer, buffersize, size, count, stream);
}

extern "C" int fseeko(std::FILE* stream, off_t offset, int whence) {
    using Seek = int (*)(std::FILE*, off_t, int);
    static Seek real = reinterpret_cast<Seek>(dlsym(RTLD_NEXT, "fseeko"));
    return seekfails(stream) ? -1 : real(stream, offset, whence);
}

// The name fseeko has where off_t is made 64 bits wide on request.
extern "C" int fseeko64(std::FILE* stream, off64_t offset, int whence) {
    using Seek = int (*)(std::FILE*, off64_t, int);
    static Seek real = reinterpret_cast<Seek>(dlsym(RTLD_NEXT, "fseeko64"));
    return seekfails(stream) ? -1 : real(stream, offset, whence);
}

extern "C" size_t fwrite(const void* buffer, size_t size, size_t count, std::FILE* stream) {
    using Write = size_t (*)(const void*, size_t, size_t, std::FILE*);
    static Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "fwrite"));
    if (names("PADO_PROBE_FULL", stream)) {
        errno = ENOSPC;
        return 0;
    }
    return real(buffer, size, count, stream);
}

extern "C" ssize_t write(int descriptor, const void* buffer, size_t size) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    static bool interrupted = false;
    if (descriptor > 2 && namesdescriptor("PADO_PROBE_FULL", descriptor)) {
        errno = ENOSPC;
        return -1;
    }
    const char* name = std::getenv("PADO_PROBE_SHORT");
    if (descriptor > 2 && name && *name && fnmatch(name, openname(descriptor).c_str(), 0) == 0) {
        if (!interrupted) {
            interrupted = true;
            errno = EINTR;
            return -1;
        }
        size = std::min<size_t>(size, 7);
    }
    return real(descriptor, buffer, size);
}

// No room on a full disk; the error is the result, as posix_fallocate gives it.
extern "C" int posix_fallocate(int descriptor, off_t offset, off_t length) {
    using Allocate = int (*)(int, off_t, off_t);
    static Allocate real = reinterpret_cast<Allocate>(dlsym(RTLD_NEXT, "posix_fallocate"));
    if (namesdescriptor("PADO_PROBE_FULL", descriptor))
        return ENOSPC;
    return real(descriptor, offset, length);
}

extern "C" int posix_fallocate64(int descriptor, off64_t offset, off64_t length) {
    using Allocate = int (*)(int, off64_t, off64_t);
    static Allocate real = reinterpret_cast<Allocate>(dlsym(RTLD_NEXT, "posix_fallocate64"));
    if (namesdescriptor("PADO_PROBE_FULL", descriptor))
        return ENOSPC;
    return real(descriptor, offset, length);
}

extern "C" int fsync(int descriptor) {
    using Sync = int (*)(int);
    static Sync real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    struct stat info;
    if (std::getenv("PADO_PROBE_SYNCS") && fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
        std::string name = openname(descriptor);
        say("sync directory " + (name.empty() ? std::string("/") : name));
    }
    return real(descriptor);
}

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const char* name = std::getenv("PADO_PROBE_KILL_AT_RENAME");
    const char* slash = std::strrchr(to, '/');
    if (name && *name && fnmatch(name, slash ? slash + 1 : to, 0) == 0)
        raise(SIGKILL);
    return real(from, to);
}

extern "C" int renameat2(int fromdir, const char* from, int todir, const char* to,
                         unsigned int flags) {
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    if (std::getenv("PADO_PROBE_RENAME")) {
        errno = EINVAL;
        return -1;
    }
    return real(fromdir, from, todir, to, flags);
}

extern "C" int link(const char* from, const char* to) {
    using Link = int (*)(const char*, const char*);
    static Link real = reinterpret_cast<Link>(dlsym(RTLD_NEXT, "link"));
    const char* rename = std::getenv("PADO_PROBE_RENAME");
    if (rename && std::strcmp(rename, "rename") == 0) {
        errno = EPERM;
        return -1;
    }
    if (rename && std::strcmp(rename, "full") == 0) {
        errno = ENOSPC;
        return -1;
    }
    return real(from, to);
}

// The allocations that std::string and std::vector make, limited on demand.
void* operator new(std::size_t size) {
    static const char* limit = std::getenv("PADO_PROBE_NEW_LIMIT");
    if (limit && size > std::strtoull(limit, nullptr, 10))
        throw std::bad_alloc();
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
