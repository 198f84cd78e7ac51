// Checked stdio wrappers, the program-wide handles and the directory search.
#include "files/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool regularsize(const std::string& name, int32_t& size_bytes) {
    struct stat info;
    if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size_bytes = static_cast<int32_t>(info.st_size);
    return true;
}

} // namespace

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
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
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
}

bool filereplace(const std::string& from, const std::string& to) {
    if (injectedfailure())
        return false;
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    // Make the rename itself durable; a failure here loses nothing.
    std::string directory = to.find('/') == std::string::npos ? "." : to.substr(0, to.rfind('/'));
    if (directory.empty())
        directory = "/";
    int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
    return true;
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
