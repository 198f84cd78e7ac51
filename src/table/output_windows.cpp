// The output file of an export on Windows.
#include "table/output.h"

#include "files/fileio.h"
#include "files/widetext_windows.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <process.h>
#include <string>
#include <sys/stat.h>

bool writeoutput(const std::string& path, const std::string& text, std::string& reason) {
    struct _stat64 info;
    bool exists = _wstat64(widetext(path).c_str(), &info) == 0;
    if (exists && (info.st_mode & _S_IFMT) == _S_IFDIR) {
        reason = "it is a directory";
        return false;
    }
    // A device (NUL, CON) is written as a redirection writes it.
    if (exists && (info.st_mode & _S_IFMT) != _S_IFREG) {
        errno = 0;
        std::FILE* device = _wfopen(widetext(path).c_str(), L"wb");
        if (!device) {
            reason = errno ? std::strerror(errno) : "it could not be opened";
            return false;
        }
        bool written = std::fwrite(text.data(), 1, text.size(), device) == text.size();
        written = std::fclose(device) == 0 && written;
        if (!written)
            reason = errno ? std::strerror(errno) : "a write failed";
        return written;
    }
    // A file is replaced whole: a new one beside it, put in its place once complete.
    std::string temppath = path + "." + std::to_string(_getpid()) + ".tmp";
    bool denied = false;
    errno = 0;
    std::FILE* file = filecreate(temppath, denied);
    if (!file) {
        reason = errno ? std::strerror(errno) : "no file can be made beside it";
        return false;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && filesync(file);
    int error = errno;
    written = fileclose(file) && written;
    if (written) {
        errno = 0;
        if (filereplace(temppath, path))
            return true;
        // Not every system's rename says why in errno.
        reason = errno ? std::strerror(errno) : "it could not be replaced";
    } else {
        reason = error ? std::strerror(error) : "a write failed";
    }
    fileremove(temppath);
    return false;
}
