// The output file of an export on systems with POSIX files.
#include "table/output.h"

#include "files/fileio.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// All of text to an open descriptor, through short writes and signals.
bool writeall(int descriptor, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = write(descriptor, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

std::string systemreason(const char* otherwise) {
    return errno ? std::strerror(errno) : otherwise;
}

// Opens what is there and writes into it, as a redirection does. A regular
// file first gets the room for the new text, so that a full disk leaves its
// old bytes whole; it is then written over from the start, cut to the new
// text and put on the disk.
bool writeinplace(const std::string& path, const std::string& text, bool regular,
                  std::string& reason) {
    errno = 0;
    int descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (regular ? 0 : O_TRUNC));
    if (descriptor < 0) {
        reason = systemreason("it could not be opened");
        return false;
    }
    if (regular && !text.empty()) {
        int error = posix_fallocate(descriptor, 0, static_cast<off_t>(text.size()));
        // A file system that cannot set room aside is written as before.
        if (error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO) {
            reason = std::strerror(error);
            close(descriptor);
            return false;
        }
    }
    errno = 0;
    bool written = writeall(descriptor, text) &&
                   (!regular || (ftruncate(descriptor, static_cast<off_t>(text.size())) == 0 &&
                                 fsync(descriptor) == 0));
    if (!written)
        reason = systemreason("a write failed");
    int error = errno;
    if (close(descriptor) != 0 && written) {
        reason = systemreason("a write failed");
        written = false;
    }
    errno = error;
    return written;
}

// The directory part of a path, as the system opens it.
std::string directorypart(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

std::string lastpart(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name a new file of target has while it is made: the target's, the
// process's number and ".tmp".
std::string temporaryname(const std::string& target, pid_t process) {
    return target + "." + std::to_string(process) + ".tmp";
}

// What an export of target that was ended (killed, or the machine stopped)
// before its rename left beside it: each name of temporaryname's form whose
// process is gone is removed. One of a process still running is its own.
void removeleftovers(const std::string& target) {
    std::string directory = directorypart(target);
    std::string prefix = lastpart(target) + ".";
    DIR* entries = opendir(directory.c_str());
    if (!entries)
        return;
    while (dirent* entry = readdir(entries)) {
        std::string name = entry->d_name;
        if (!name.starts_with(prefix) || !name.ends_with(".tmp") ||
            name.size() <= prefix.size() + 4)
            continue;
        std::string number = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9)
            continue;
        pid_t process = static_cast<pid_t>(std::stol(number));
        if (process == getpid() || process <= 0 || kill(process, 0) == 0 || errno != ESRCH)
            continue;
        struct stat info;
        std::string path = directory + "/" + name;
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            unlink(path.c_str());
    }
    closedir(entries);
}

// The access list of the old file (beyond the mode's bits) on the new one,
// which the mode alone would lose. True when there is none to keep.
bool keepaccesslist(const std::string& old, int descriptor) {
    constexpr const char* name = "system.posix_acl_access";
    ssize_t size = getxattr(old.c_str(), name, nullptr, 0);
    if (size < 0)
        return errno == ENODATA || errno == ENOTSUP;
    std::vector<char> list(static_cast<std::size_t>(size));
    size = getxattr(old.c_str(), name, list.data(), list.size());
    return size >= 0 &&
           fsetxattr(descriptor, name, list.data(), static_cast<std::size_t>(size), 0) == 0;
}

// Puts the directory's names on the disk; a failure here loses nothing.
void syncdirectoryof(const std::string& path) {
    int descriptor = open(directorypart(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

// A new file, made without a name in target's directory where the system
// can (so that no part of it is ever seen, whenever the export ends), or
// else under temporaryname; false with errno when neither can be made.
std::FILE* makenewfile(const std::string& target, bool& unnamed) {
    unnamed = false;
#ifdef O_TMPFILE
    int descriptor = open(directorypart(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
        unnamed = true;
        std::FILE* file = fdopen(descriptor, "wb");
        if (!file)
            close(descriptor);
        return file;
    }
    // Only a file system without unnamed files is worth the second try.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
        return nullptr;
#endif
    bool denied = false;
    return filecreate(temporaryname(target, getpid()), denied);
}

// A new file beside target, complete and on the disk, then put in its place:
// an unnamed one is given target's name at once where there is no file yet,
// else a name of its own from which one rename replaces the old file.
bool replacefile(const std::string& target, const struct stat* old, const std::string& text,
                 std::string& reason) {
    removeleftovers(target);
    std::string temppath = temporaryname(target, getpid());
    bool unnamed = false;
    errno = 0;
    std::FILE* file = makenewfile(target, unnamed);
    if (!file) {
        reason = systemreason("no file can be made beside it");
        return false;
    }
    bool kept = true;
    if (old) {
        // The owner first: a change of owner may clear the set-ID bits the
        // mode then puts back. Where the user may not give the file away,
        // the group alone may still be kept.
        if (fchown(fileno(file), old->st_uid, old->st_gid) != 0)
            (void)!fchown(fileno(file), static_cast<uid_t>(-1), old->st_gid);
        fchmod(fileno(file), old->st_mode & 07777);
        kept = keepaccesslist(target, fileno(file));
    }
    errno = 0;
    bool written =
        kept && std::fwrite(text.data(), 1, text.size(), file) == text.size() && filesync(file);
    int error = errno;
    // Whether temppath names the new file, which must then go if it fails.
    bool tempnamed = !unnamed;
    std::string procname = "/proc/self/fd/" + std::to_string(fileno(file));
    if (written && unnamed && !old) {
        errno = 0;
        bool linked =
            linkat(AT_FDCWD, procname.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
        // The text is on the disk already: once it has its name, it is written.
        if (linked) {
            fileclose(file);
            syncdirectoryof(target);
            return true;
        }
    }
    if (written && unnamed) {
        errno = 0;
        written =
            linkat(AT_FDCWD, procname.c_str(), AT_FDCWD, temppath.c_str(), AT_SYMLINK_FOLLOW) == 0;
        tempnamed = written;
        error = errno;
    }
    written = fileclose(file) && written;
    if (written) {
        errno = 0;
        if (filereplace(temppath, target))
            return true;
        reason = systemreason("it could not be replaced");
    } else if (!kept) {
        reason = "its access list could not be given to the new file";
    } else {
        reason = error ? std::strerror(error) : "a write failed";
    }
    if (tempnamed)
        fileremove(temppath);
    return false;
}

} // namespace

bool writeoutput(const std::string& path, const std::string& text, std::string& reason) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        struct stat link;
        if (errno == ENOENT && lstat(path.c_str(), &link) == 0) {
            reason = "it is a symbolic link to a file that does not exist";
            return false;
        }
        if (errno != ENOENT) {
            reason = std::strerror(errno);
            return false;
        }
        return replacefile(path, nullptr, text, reason);
    }
    if (S_ISDIR(info.st_mode)) {
        reason = "it is a directory";
        return false;
    }
    // /dev/stdout and its kin name a descriptor of this process: whatever
    // it leads to is written as it is, never replaced.
    bool systempath = path.starts_with("/dev/") || path.starts_with("/proc/");
    if (!S_ISREG(info.st_mode) || systempath)
        return writeinplace(path, text, S_ISREG(info.st_mode), reason);
    if (info.st_nlink > 1)
        return writeinplace(path, text, true, reason);
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) {
        reason = std::strerror(errno);
        return false;
    }
    std::string target = resolved;
    std::free(resolved);
    return replacefile(target, &info, text, reason);
}
