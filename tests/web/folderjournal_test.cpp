// The journal the web page writes into a game folder before a save's files:
// a desktop start finds it beside the new files and rolls both back, byte for
// byte, to what the folder held. And the order of a save's writes there: the
// folder holds the save whole or what it held before, whichever write the
// browser refuses.
#include "../harness.h"

#include "files/journal.h"
#include "web/folderjournal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

// What a save might do to the folder: the two files before, and the bytes it
// changes in each.
struct FolderCase {
    const char* what;
    // The settings file before: absent, damaged (short), or whole.
    int settingsbefore;
    // Offsets in gp.exe the save changes, in the tables it writes: the first
    // and last bytes of a range, neighbours and far apart ones.
    std::vector<int64_t> gamechanges;
};

std::vector<uint8_t> changed(std::vector<uint8_t> bytes, const std::vector<int64_t>& offsets) {
    for (int64_t offset : offsets)
        bytes[static_cast<std::size_t>(offset)] ^= 0x5a;
    return bytes;
}

TEST(FolderJournal, RolledBackByADesktopStartToWhatTheFolderHeld) {
    const GameTableOffsets at = firstbuildoffsets;
    const int64_t marker = at.marker, performance = at.performance, qratings = at.qratings,
                  rratings = at.rratings, colours = at.colours, numbers = at.drivernumbers;
    const FolderCase cases[] = {
        {"the first save: no pado.dta before",
         -1,
         {marker, performance + 3, performance + 4, colours + 100}},
        {"a damaged pado.dta made whole", 50, {marker + 4, numbers + 35}},
        {"a later save", 2360, {qratings, qratings + 1, rratings + 35, colours, colours + 287}},
        {"gp.exe as it was", 2360, {}},
    };
    for (const FolderCase& folder : cases) {
        SCOPED_TRACE(folder.what);
        TempDir dir;
        makesamplegame(dir);
        FolderVersions versions;
        versions.gamebefore = readbytes(dir / "gp.exe");
        versions.gameafter = changed(versions.gamebefore, folder.gamechanges);
        versions.settingsexisted = folder.settingsbefore >= 0;
        if (folder.settingsbefore == 2360) {
            // A whole one, as a save without an edit writes it.
            ASSERT_EQ(
                runheadless(dir, "press 624 0\nrelease\nwait 2000\npress 624 192\n", {"names.nam"})
                    .status,
                0);
            versions.settingsbefore = readbytes(dir / "pado.dta");
            std::filesystem::remove(dir / "gp.bak");
        } else {
            versions.settingsbefore.assign(std::max(folder.settingsbefore, 0), 0x11);
        }
        versions.settingsafter = versions.settingsbefore;
        versions.settingsafter.resize(2360, 0x22);
        versions.settingsafter = changed(versions.settingsafter, {2, 3, 500, 2359});
        Journal journal;
        ASSERT_TRUE(folderjournal(versions, journal));

        // The folder as a save left it with its journal still there.
        writebytes(dir / "gp.exe", versions.gameafter);
        writebytes(dir / "pado.dta", versions.settingsafter);
        writebytes(dir / journalname, encodejournal(journal));
        RunResult run = runheadless(dir, "press 624 192\n", {"names.nam"});
        ASSERT_EQ(run.status, 0) << run.out;
        ASSERT_FALSE(titles(run.trace).empty());
        EXPECT_EQ(titles(run.trace).front(),
                  "PADO - the last save was interrupted; nothing was changed");
        EXPECT_FALSE(std::filesystem::exists(dir / journalname));
        EXPECT_TRUE(readbytes(dir / "gp.exe") == versions.gamebefore);
        if (versions.settingsexisted)
            EXPECT_TRUE(readbytes(dir / "pado.dta") == versions.settingsbefore);
        else
            EXPECT_FALSE(std::filesystem::exists(dir / "pado.dta"));
    }
}

TEST(FolderJournal, NoneForAGameThatChangedSize) {
    FolderVersions versions;
    versions.gamebefore.assign(100, 1);
    versions.gameafter.assign(101, 1);
    Journal journal;
    EXPECT_FALSE(folderjournal(versions, journal));
}

// A game folder in memory whose n-th operation from now fails (with
// persists, every one after it too), as the browser refuses a file that
// another program's writer holds.
struct MemoryFolder {
    FolderFiles files;
    int failat = 0;
    bool persists = false;
    std::vector<std::string> unreadable;
    // Each write by name, each removal as "-" and the name.
    std::vector<std::string> operations;
};
// The folder the access functions below work on, for one test at a time.
MemoryFolder* memoryfolder = nullptr;

bool refused() {
    MemoryFolder& folder = *memoryfolder;
    if (folder.failat <= 0)
        return false;
    if (--folder.failat == 0) {
        folder.failat = folder.persists ? 1 : 0;
        return true;
    }
    return false;
}

FolderRead memoryread(const std::string& name, std::vector<uint8_t>& bytes) {
    const MemoryFolder& folder = *memoryfolder;
    if (std::find(folder.unreadable.begin(), folder.unreadable.end(), name) !=
        folder.unreadable.end())
        return FolderRead::unreadable;
    auto file = folder.files.find(name);
    if (file == folder.files.end())
        return FolderRead::missing;
    bytes = file->second;
    return FolderRead::found;
}

bool memorywrite(const std::string& name, const std::vector<uint8_t>& bytes) {
    memoryfolder->operations.push_back(name);
    if (refused())
        return false;
    memoryfolder->files[name] = bytes;
    return true;
}

bool memoryremove(const std::string& name) {
    memoryfolder->operations.push_back("-" + name);
    if (refused())
        return false;
    memoryfolder->files.erase(name);
    return true;
}

const FolderAccess memoryaccess = {memoryread, memorywrite, memoryremove};

struct UseFolder {
    explicit UseFolder(MemoryFolder& folder) { memoryfolder = &folder; }
    ~UseFolder() { memoryfolder = nullptr; }
};

// The folder of a sample game before a save, and the editor's files after
// it: both files changed, and the backup the save made.
void savedfolder(FolderFiles& before, FolderFiles& after, bool settingsbefore) {
    TempDir dir;
    makesamplegame(dir);
    for (const char* name : {"gp.exe", "names.nam"})
        before[name] = readbytes(dir / name);
    if (settingsbefore)
        before["pado.dta"].assign(2360, 0x11);
    after = before;
    after["gp.bak"] = before["gp.exe"];
    after["gp.exe"] = changed(before["gp.exe"],
                              {firstbuildoffsets.performance + 1, firstbuildoffsets.colours + 17});
    after["pado.dta"].assign(2360, 0x22);
}

TEST(FolderWrite, ASaveReachesTheFolderWholeOrNotAtAll) {
    for (bool settingsbefore : {false, true}) {
        SCOPED_TRACE(settingsbefore ? "pado.dta there before" : "the first save");
        FolderFiles before, after;
        savedfolder(before, after, settingsbefore);
        MemoryFolder whole;
        whole.files = before;
        UseFolder use(whole);
        FolderFiles held = before;
        EXPECT_EQ(writefolder(held, after, memoryaccess), "");
        const std::vector<std::string> order = {"pado.jnl", "gp.bak", "pado.dta", "gp.exe",
                                                "-pado.jnl"};
        EXPECT_EQ(whole.operations, order);
        EXPECT_TRUE(whole.files == after);
        EXPECT_TRUE(held == after);

        // Each operation refused in turn, once or from there on.
        for (std::size_t n = 1; n <= order.size(); ++n) {
            for (bool persists : {false, true}) {
                SCOPED_TRACE("operation " + std::to_string(n) + (persists ? " on" : " once"));
                MemoryFolder folder;
                folder.files = before;
                folder.failat = static_cast<int>(n);
                folder.persists = persists;
                UseFolder refusing(folder);
                held = before;
                std::string file = order[n - 1];
                EXPECT_EQ(writefolder(held, after, memoryaccess),
                          file[0] == '-' ? file.substr(1) : file);
                // What the page knows is what the folder holds.
                EXPECT_TRUE(held == folder.files);
                if (!folder.files.count(journalname)) {
                    EXPECT_TRUE(folder.files == before);
                    continue;
                }
                // Left with its journal, the folder is rolled back by the
                // next start to what it held.
                TempDir dir;
                for (const auto& [name, bytes] : folder.files)
                    writebytes(dir / name, bytes);
                Journal journal;
                ASSERT_EQ(decodejournal(folder.files[journalname], journal),
                          JournalBytes::complete);
                ASSERT_TRUE(putback(journal, dir / "gp.exe", dir / "pado.dta"));
                EXPECT_TRUE(readbytes(dir / "gp.exe") == before["gp.exe"]);
                EXPECT_EQ(std::filesystem::exists(dir / "pado.dta"), settingsbefore);
                if (settingsbefore) {
                    EXPECT_TRUE(readbytes(dir / "pado.dta") == before["pado.dta"]);
                }
            }
        }
    }
}

TEST(FolderWrite, TheFoldersJournalGoesOnlyOnceBothFilesAreRolledBack) {
    // The folder as a save cut short left it; the editor's start rolled its
    // own files back and removed its journal.
    FolderFiles rolledback, left;
    savedfolder(rolledback, left, true);
    left.erase("gp.bak");
    left["PADO.JNL"] = {1, 2, 3};
    for (int n = 0; n <= 3; ++n) {
        SCOPED_TRACE("operation " + std::to_string(n) + " refused");
        MemoryFolder folder;
        folder.files = left;
        folder.failat = n;
        UseFolder use(folder);
        FolderFiles held = left;
        std::string failed = writefolder(held, rolledback, memoryaccess);
        EXPECT_TRUE(held == folder.files);
        if (n == 0) {
            EXPECT_EQ(failed, "");
            EXPECT_EQ(folder.operations,
                      (std::vector<std::string>{"pado.dta", "gp.exe", "-PADO.JNL"}));
            EXPECT_TRUE(folder.files == rolledback);
        } else {
            EXPECT_NE(failed, "");
            EXPECT_TRUE(folder.files.count("PADO.JNL")) << "the journal kept for the next start";
        }
    }
}

TEST(FolderWrite, FilesChangedByAnotherProgramAreSeenAndTakenWhenOverwritten) {
    const std::vector<uint8_t> ours = {1, 2, 3}, theirs = {1, 2, 4};
    struct ChangedCase {
        const char* what;
        bool settingsheld;
        std::vector<std::string> unreadable;
        std::map<std::string, std::vector<uint8_t>> folder;
        bool changed;
    };
    const ChangedCase cases[] = {
        {"as loaded", true, {}, {{"gp.exe", ours}, {"pado.dta", ours}}, false},
        {"gp.exe written", true, {}, {{"gp.exe", theirs}, {"pado.dta", ours}}, true},
        {"pado.dta written", true, {}, {{"gp.exe", ours}, {"pado.dta", theirs}}, true},
        {"pado.dta removed", true, {}, {{"gp.exe", ours}}, true},
        {"pado.dta made", false, {}, {{"gp.exe", ours}, {"pado.dta", theirs}}, true},
        {"no pado.dta, as loaded", false, {}, {{"gp.exe", ours}}, false},
        {"gp.exe held by a writer",
         true,
         {"gp.exe"},
         {{"gp.exe", theirs}, {"pado.dta", ours}},
         false},
    };
    for (const ChangedCase& test : cases) {
        SCOPED_TRACE(test.what);
        MemoryFolder folder;
        folder.files = test.folder;
        folder.unreadable = test.unreadable;
        UseFolder use(folder);
        FolderFiles held = {{"gp.exe", ours}, {"names.nam", ours}};
        if (test.settingsheld)
            held["pado.dta"] = ours;
        FolderFiles loaded = held;
        EXPECT_EQ(folderchanged(held, memoryaccess, false), test.changed);
        EXPECT_TRUE(held == loaded) << "nothing taken without overwrite";
        EXPECT_EQ(folderchanged(held, memoryaccess, true), test.changed);
        // Taken: the folder as it is, what cannot be read as it was known.
        FolderFiles taken = folder.files;
        taken["names.nam"] = ours;
        for (const std::string& name : test.unreadable)
            taken[name] = loaded[name];
        EXPECT_TRUE(held == taken);
        EXPECT_FALSE(folderchanged(held, memoryaccess, false)) << "the same once taken";
    }
}

} // namespace
