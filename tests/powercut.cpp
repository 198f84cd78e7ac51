// The disk that loses power: the changes since each flush, kept aside.
#include "powercut.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The directory entry a path names: every file of the save is in the current
// directory, whether named by itself or by its whole path.
std::string entryname(const std::string& path) {
    // Both "a.dat" and "/tmp/x/a.dat" give "a.dat", so a file saved under either form meets the
    // same key in the name maps.
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> filebytes(const char* name) {
    std::vector<uint8_t> bytes;
    int descriptor = open(name, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return bytes;
    uint8_t block[65536];
    ssize_t got;
    while ((got = read(descriptor, block, sizeof block)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    close(descriptor);
    return bytes;
}

} // namespace

PowerCutDisk::PowerCutDisk() {
    DIR* directory = opendir(".");
    if (!directory) {
        ADD_FAILURE() << "the directory cannot be read";
        return;
    }
    while (dirent* entry = readdir(directory)) {
        struct stat info;
        // lstat does not follow symbolic links, so links, directories, "." and ".." are all passed
        // over.
        if (lstat(entry->d_name, &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // A second hard link finds its inode already in ids and takes the same id: with a.dat and
        // b.dat linked, both names map to 1 and the bytes are read once.
        auto [at, added] = ids.try_emplace(info.st_ino, nextid);
        if (added) {
            durabledata[nextid] = filebytes(entry->d_name);
            ++nextid;
        }
        durablenames[entry->d_name] = at->second;
    }
    closedir(directory);
    watching = true;
    setfilewatch(this);
}

// After a cut, or when the constructor could not read the directory, watching is false and the
// seam's watch is left as it is.
PowerCutDisk::~PowerCutDisk() {
    if (watching)
        setfilewatch(nullptr);
}

// Looks the file up by the inode of the open stream, so a rename does not matter. The 0 given on
// failure is no file's id, since ids start at 1, and changes filed under it are never laid out.
int PowerCutDisk::fileid(std::FILE* file) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0) {
        ADD_FAILURE() << "a watched file cannot be looked at";
        return 0;
    }
    auto [at, added] = ids.try_emplace(info.st_ino, nextid);
    if (added) {
        ADD_FAILURE() << "a file written that was neither there nor made through the seam";
        ++nextid;
    }
    return at->second;
}

void PowerCutDisk::written(std::FILE* file, const void* buffer, std::size_t size) {
    DataChange change;
    // The stream already stands past the bytes written: 2 bytes put at offset 3 leave it at 5, and
    // 5 - 2 gives 3 back.
    change.offset = static_cast<int64_t>(ftello(file)) - static_cast<int64_t>(size);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    change.bytes.assign(bytes, bytes + size);
    pendingdata[fileid(file)].push_back(std::move(change));
}

void PowerCutDisk::truncated(std::FILE* file, int64_t size_bytes) {
    DataChange change;
    change.truncate = true;
    change.offset = size_bytes;
    pendingdata[fileid(file)].push_back(std::move(change));
}

void PowerCutDisk::synced(std::FILE* file) {
    int id = fileid(file);
    // Changes are applied in the order they were made, since later writes may overlap earlier
    // ones. A new file's name stays pending until directorysynced.
    for (const DataChange& change : pendingdata[id])
        applydata(durabledata[id], change);
    pendingdata.erase(id);
}

void PowerCutDisk::created(const std::string& path, std::FILE* file) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0) {
        ADD_FAILURE() << "a new file cannot be looked at";
        return;
    }
    int id = nextid++;
    // Overwrites any id the inode had before. Durable names of a removed file keep the old id, and
    // so its old data.
    ids[info.st_ino] = id;
    // Empty data counts as durable at once, so a cut that keeps only the name leaves an empty
    // file.
    durabledata[id] = {};
    pendingnames.push_back({NameChange::set, entryname(path), "", id});
}

void PowerCutDisk::renamed(const std::string& from, const std::string& to) {
    pendingnames.push_back({NameChange::move, entryname(from), entryname(to), 0});
}

void PowerCutDisk::removed(const std::string& path) {
    pendingnames.push_back({NameChange::unset, entryname(path), "", 0});
}

void PowerCutDisk::directorysynced() {
    for (const NameChange& change : pendingnames)
        applyname(durablenames, change);
    pendingnames.clear();
}

void PowerCutDisk::applydata(std::vector<uint8_t>& data, const DataChange& change) {
    if (change.truncate) {
        data.resize(static_cast<std::size_t>(change.offset));
        return;
    }
    // A write past the end fills the gap with zeros: one byte at offset 5 of a 3-byte file makes 6
    // bytes, with 3 and 4 zero.
    std::size_t end = static_cast<std::size_t>(change.offset) + change.bytes.size();
    if (data.size() < end)
        data.resize(end);
    std::copy(change.bytes.begin(), change.bytes.end(),
              data.begin() + static_cast<std::ptrdiff_t>(change.offset));
}

void PowerCutDisk::applyname(std::map<std::string, int>& names, const NameChange& change) {
    switch (change.kind) {
    case NameChange::set:
        names[change.name] = change.id;
        break;
    case NameChange::unset:
        names.erase(change.name);
        break;
    case NameChange::move:
        // A rename the disk holds without the making of its file's name is
        // no rename at all.
        if (auto at = names.find(change.name); at != names.end()) {
            // The id is copied out because erase invalidates the iterator. A file that held the
            // target name loses only that name; its other links keep their id.
            int id = at->second;
            names.erase(at);
            names[change.to] = id;
        }
        break;
    }
}

namespace {

// The changes a cut keeps, in the order the disk applies them.
template <typename Change>
std::vector<const Change*> survivors(const std::vector<Change>& changes, PowerLoss loss,
                                     std::mt19937& random) {
    // The pointers refer into the caller's list, which must not change while they are in use.
    std::vector<const Change*> kept;
    if (loss == PowerLoss::dropped)
        return kept;
    for (const Change& change : changes)
        if (loss == PowerLoss::kept || random() % 2 == 0)
            kept.push_back(&change);
    if (loss == PowerLoss::scrambled)
        std::shuffle(kept.begin(), kept.end(), random);
    return kept;
}

} // namespace

void PowerCutDisk::cut(PowerLoss loss, unsigned seed) {
    setfilewatch(nullptr);
    watching = false;
    // One generator serves the names first, then each file's data in order of id, so the same seed
    // and changes repeat the same cut.
    std::mt19937 random(seed);
    std::map<std::string, int> names = durablenames;
    for (const NameChange* change : survivors(pendingnames, loss, random))
        applyname(names, *change);
    std::map<int, std::vector<uint8_t>> data = durabledata;
    for (const auto& [id, changes] : pendingdata)
        for (const DataChange* change : survivors(changes, loss, random))
            applydata(data[id], *change);

    // The directory as the disk holds it: what the process had is gone.
    std::vector<std::string> present;
    // The names are gathered before anything is unlinked, so the removals cannot disturb the
    // directory walk.
    if (DIR* directory = opendir(".")) {
        while (dirent* entry = readdir(directory))
            if (std::string name = entry->d_name; name != "." && name != "..")
                present.push_back(name);
        closedir(directory);
    }
    for (const std::string& name : present)
        if (unlink(name.c_str()) != 0)
            ADD_FAILURE() << name << " cannot be removed for the cut";
    // Maps each id to the first name laid out for it; later names of that id become hard links to
    // it.
    std::map<int, std::string> laid;
    for (const auto& [name, id] : names) {
        if (auto at = laid.find(id); at != laid.end()) {
            if (link(at->second.c_str(), name.c_str()) != 0)
                ADD_FAILURE() << name << " cannot be linked for the cut";
            continue;
        }
        // O_EXCL makes a name that could not be removed above fail here instead of being
        // overwritten.
        int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const std::vector<uint8_t>& bytes = data[id];
        if (descriptor < 0 ||
            write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            ADD_FAILURE() << name << " cannot be written for the cut";
        if (descriptor >= 0)
            close(descriptor);
        laid[id] = name;
    }
}
