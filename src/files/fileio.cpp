// The file seam: the program-wide handles, the count of file operations and
// the failures tests inject into them, and the wrappers that are the same on
// every system (fileio_posix.cpp and fileio_windows.cpp hold the rest).
#include "files/fileio.h"
#include "files/fileio_system.h"

#include <cstdio>

std::FILE* gamefile = nullptr;
std::FILE* namefile = nullptr;
std::string namefilepath;

namespace fileseam {

int flushes = 0;
int directorysyncs = 0;
bool diskflushes = true;
FileWatch* watch = nullptr;

} // namespace fileseam

namespace {

int operations = 0;
// Operations left until the armed failure strikes, that one included; 0 when none is armed.
int failat = 0;
// The failure armed persists once it has struck.
bool failpersists = false;
// Set once a persistent failure has struck; arming or disarming clears it.
bool failing = false;
void (*operationhook)(int) = nullptr;

} // namespace

// Counts the operation even when it is then made to fail. The hook runs first, so it is given the
// number this operation is about to get.
bool fileseam::injectedfailure() {
    if (operationhook)
        operationhook(operations + 1);
    ++operations;
    if (failing)
        return true;
    // With failat 3, two operations pass (3 to 2 to 1) and the third reaches 0 and fails. Testing
    // for > 0 first keeps a disarmed 0 from being counted down.
    if (failat > 0 && --failat == 0) {
        failing = failpersists;
        return true;
    }
    return false;
}

using namespace fileseam;

// Uncounted, and a directory that cannot be read gives false here too.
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
    if (std::fwrite(buffer, 1, size, file) != size)
        return false;
    // A short write has returned by now, so the watch never hears of its partial bytes.
    if (watch)
        watch->written(file, buffer, size);
    return true;
}

bool fileclose(std::FILE*& file) {
    if (!file)
        return true;
    // An injected failure is only noted: the stream is still closed, and the handle cleared even
    // if fclose fails, since it may not be used again.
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
void setfilewatch(FileWatch* newwatch) {
    watch = newwatch;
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
