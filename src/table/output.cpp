// The output file of an export on systems with POSIX files.
#include "table/output.h"

#include "files/fileio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
// file is cut to the new text and put on the disk.
bool writeinplace(const std::string& path, const std::string& text, bool regular,
                  std::string& reason) {
    errno = 0;
    int descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        reason = systemreason("it could not be opened");
        return false;
    }
    errno = 0;
    bool written = writeall(descriptor, text) && (!regular || fsync(descriptor) == 0);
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

// A new file beside target, complete and on the disk, then put in its place.
bool replacefile(const std::string& target, const struct stat* old, const std::string& text,
                 std::string& reason) {
    std::string temppath = target + "." + std::to_string(getpid()) + ".tmp";
    bool denied = false;
    errno = 0;
    std::FILE* file = filecreate(temppath, denied);
    if (!file) {
        reason = systemreason("no file can be made beside it");
        return false;
    }
    if (old) {
        // The owner first: a change of owner may clear the set-ID bits the
        // mode then puts back. Where the user may not give the file away,
        // the group alone may still be kept.
        if (fchown(fileno(file), old->st_uid, old->st_gid) != 0)
            (void)!fchown(fileno(file), static_cast<uid_t>(-1), old->st_gid);
        fchmod(fileno(file), old->st_mode & 07777);
    }
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && filesync(file);
    int error = errno;
    written = fileclose(file) && written;
    if (written) {
        errno = 0;
        if (filereplace(temppath, target))
            return true;
        reason = systemreason("it could not be replaced");
    } else {
        reason = error ? std::strerror(error) : "a write failed";
    }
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
