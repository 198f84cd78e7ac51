// The file layer under every load and save: the program-wide handles, the
// directory search, and thin checked wrappers around stdio and the system's
// file calls. Every operation that can fail passes through one counter, so
// tests can make the n-th operation fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The one handle that the load and the save use for "gp.exe" and "pado.dta"
// in turn, and the name file's handle; exitwithcode closes them.
extern std::FILE* gamefile;
extern std::FILE* namefile;
// The name file as given on the command line, for the exit messages.
extern std::string namefilepath;

// The directory search: finds a regular file in the current directory whose
// name matches, ignoring case as the game's own system did (an exact match is
// preferred). Returns false when there is none; fills the name found and its
// whole size.
bool findfile(const char* name, std::string& found, int64_t& size_bytes);
// True when the current directory holds an entry of that name in any case of
// letters, whatever kind of entry it is.
bool anyentry(const char* name);
// The same, telling a directory that could not be read from one without the
// name; counted as a file operation.
enum class Entry { none, found, unreadable };
Entry findentry(const char* name);
// Whether the current directory holds this exact name, of any kind (a link
// that leads nowhere too), without following it: unreadable when the
// system cannot tell.
Entry entryat(const char* name);

// What the system says of a file, for the checks of the save.
struct FileFacts {
    bool regular = false;
    // The owner may write it: a file marked read-only is never written, by
    // anyone (root would be let through by the system itself).
    bool ownerwritable = false;
    int64_t size_bytes = 0;
    uint32_t links = 0;
    uint32_t mode = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
};

// The file a save of name writes: a symbolic link is followed to the file it
// names (the link stays). exists tells whether there is a file there now.
// False when the name cannot be resolved: a link that names nothing, or
// leads round in a loop.
bool resolvepath(const std::string& name, std::string& path, bool& exists);
// Facts of the file a path names, following symbolic links; false when there
// is none or it cannot be looked at.
bool pathfacts(const std::string& path, FileFacts& facts);

// Opens a regular file that exists, in mode "rb" or "r+b", without ever
// blocking on a FIFO or device: anything else is refused (nullptr). Fills the
// facts of what was opened. A file opened "r+b" is unbuffered, so every
// write reaches the system at once and a failure is seen where it happens.
std::FILE* fileopen(const char* path, const char* mode, FileFacts& facts);
// The same, for callers that need no facts.
std::FILE* fileopen(const char* path, const char* mode);
// Each returns false on failure; a read or write fails unless it moves the
// whole item.
bool fileseek(std::FILE* file, int64_t offset);
bool fileread(std::FILE* file, void* buffer, std::size_t size);
bool filewrite(std::FILE* file, const void* buffer, std::size_t size);
// Cuts or extends the file to size_bytes.
bool filetruncate(std::FILE* file, int64_t size_bytes);
// Flushes the stream and asks the system to put it on disk.
bool filesync(std::FILE* file);
bool fileclose(std::FILE*& file);

// Creates path as a new, empty file for writing (never an existing one, never
// through a link), readable and writable as the user's file mask allows.
// nullptr on failure; then createdenied says whether the directory refused a
// new file (no right, read-only file system) rather than something going
// wrong on the way.
std::FILE* filecreate(const std::string& path, bool& createdenied);
// Renames from to to, never over an existing file of that name (false then,
// and from stays); on the disk once the directory is synced.
bool filerename(const std::string& from, const std::string& to);
// Puts from in place of to in one step: readers see the old file or the new.
bool filereplace(const std::string& from, const std::string& to);
bool fileremove(const std::string& path);
// Asks the system to put the current directory's names on disk: a file
// created, renamed or removed in it. Windows needs no such step.
bool syncdirectory();

// The system's lock on an open file (flock; LockFileEx on a byte far past the
// end, so that reads and writes are never in its way), which keeps a save
// apart from every other save and load in whatever programs they run: a
// shared lock is held by any number of readers at once, an exclusive one by
// one writer alone. It is the open file's own: closing another handle on the
// same file does not release it, closing this one does, as does the end of
// the process, however it ends. Taking the other kind on a handle that holds
// one changes it, the old kind being let go first. With wait, blocks until
// the lock is free; without, a lock held elsewhere is busy at once.
enum class LockResult { taken, busy, failed };
enum class LockKind { shared, exclusive };
LockResult filelock(std::FILE* file, LockKind kind, bool wait);

// Test seam: the n-th file operation from now (1 = the next) fails; 0 disarms.
void failfileoperation(int n);
// The n-th file operation from now and every one after it fail, until
// failfileoperation disarms them: an error that persists.
void failfileoperationsfrom(int n);
// Called before every file operation with the number fileoperationcount will
// give once it is counted; nullptr removes it. Tests stop or end the process
// there, as a crash would at that point.
void setfileoperationhook(void (*hook)(int number));
// Test seam: with false, filesync and syncdirectory count, and fail when
// told to, as ever, but ask nothing of the system: for tests of kills and
// errors, which lose nothing the system holds, on a disk where flushes are
// slow. True again restores them.
void setdiskflushes(bool on);
// Test seam: told of each change to a file or to the directory's names that
// the system may hold in memory before it reaches the disk, once the
// operation has made it, and of each request that puts such changes on the
// disk; the power-cut tests keep the changes aside and lose them at the
// operation they choose. nullptr (as in every program) tells no one, and
// costs each operation one test. Paths are as the operations were given them.
struct FileWatch {
    virtual ~FileWatch() = default;
    // size bytes from buffer, written through file at the position it had
    // before the write (its position now less size).
    virtual void written(std::FILE* file, const void* buffer, std::size_t size) = 0;
    virtual void truncated(std::FILE* file, int64_t size_bytes) = 0;
    // What was written through file, and its size, are on the disk.
    virtual void synced(std::FILE* file) = 0;
    // path names a new, empty file, open as file.
    virtual void created(const std::string& path, std::FILE* file) = 0;
    // to names what from named, and from nothing (filerename, filereplace).
    virtual void renamed(const std::string& from, const std::string& to) = 0;
    virtual void removed(const std::string& path) = 0;
    // The directory's names as they are now are on the disk (syncdirectory,
    // and the flush of filereplace and of Windows' renames).
    virtual void directorysynced() = 0;
};
void setfilewatch(FileWatch* watch);
// Number of file operations made so far.
int fileoperationcount();
// Number of requests so far to put a file or the directory on disk (filesync,
// syncdirectory), for the benchmark.
int fileflushcount();
// Number of calls of syncdirectory so far, those that failed included, for
// the tests that check a name's change is followed by one.
int directorysynccount();
