// A disk that loses power: watches the file seam (setfilewatch), keeps aside
// every change the system has not been asked to put on the disk, and at a
// cut lays out the current directory as the disk would hold it then.
#pragma once

#include "files/fileio.h"

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <sys/types.h>
#include <vector>

// What a cut does with the changes not yet flushed: loses them all, keeps
// them all, or keeps some of them, each by chance, applied in a shuffled
// order (a disk may write its queue in any order, and stop anywhere in it).
enum class PowerLoss { dropped, kept, scrambled };

class PowerCutDisk : public FileWatch {
  public:
    // Takes the current directory's regular files as they are now as on the
    // disk, and watches the seam from now on; the destructor stops watching.
    PowerCutDisk();
    ~PowerCutDisk() override;
    PowerCutDisk(const PowerCutDisk&) = delete;
    PowerCutDisk& operator=(const PowerCutDisk&) = delete;

    // Stops watching and replaces every file of the current directory with
    // what the disk holds after a cut of this kind (seed chooses the changes
    // a scrambled cut keeps); files that share their data are hard links
    // again. Changes made without the seam are not seen.
    void cut(PowerLoss loss, unsigned seed);

    void written(std::FILE* file, const void* buffer, std::size_t size) override;
    void truncated(std::FILE* file, int64_t size_bytes) override;
    void synced(std::FILE* file) override;
    void created(const std::string& path, std::FILE* file) override;
    void renamed(const std::string& from, const std::string& to) override;
    void removed(const std::string& path) override;
    void directorysynced() override;

  private:
    // A change to a file's data: bytes at offset, or the size cut or
    // extended to size_bytes.
    struct DataChange {
        bool truncate = false;
        int64_t offset = 0;
        std::vector<uint8_t> bytes;
    };
    // A change to the directory: name given to a file (name, id), taken
    // away (name alone) or moved to another name (name, to).
    struct NameChange {
        enum Kind { set, unset, move } kind = set;
        std::string name;
        std::string to;
        int id = 0;
    };
    // Files go by an id of their own: the system may give a removed file's
    // inode number to the next one made.
    int fileid(std::FILE* file);
    static void applydata(std::vector<uint8_t>& data, const DataChange& change);
    static void applyname(std::map<std::string, int>& names, const NameChange& change);

    std::map<ino_t, int> ids;
    int nextid = 1;
    std::map<std::string, int> durablenames;
    std::map<int, std::vector<uint8_t>> durabledata;
    std::map<int, std::vector<DataChange>> pendingdata;
    std::vector<NameChange> pendingnames;
    bool watching = false;
};
