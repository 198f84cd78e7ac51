// The journal the web page writes into a game folder before a save's files:
// a desktop start finds it beside the new files and rolls both back, byte for
// byte, to what the folder held.
#include "../harness.h"

#include "files/journal.h"
#include "web/folderjournal.h"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
