// The name file: which records are read, and where reading stops.
#include "harness.h"

#include "core/teamtable.h"
#include "files/fileio.h"
#include "files/namefile.h"
#include "sample/samplegame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name file whose driver record k holds "driver k+1" and team record i
// "team i", cut to size bytes.
std::vector<uint8_t> namebytes(size_t size) {
    std::vector<uint8_t> bytes(std::max<size_t>(size, 1220), 0);
    for (int k = 0; k < 40; ++k) {
        std::string name = "driver " + std::to_string(k + 1);
        std::memcpy(&bytes[24 * k], name.data(), name.size());
    }
    for (int i = 0; i < 20; ++i) {
        std::string name = "team " + std::to_string(i);
        std::memcpy(&bytes[960 + 13 * i], name.data(), name.size());
    }
    bytes.resize(size);
    return bytes;
}

// Seats numbered 1..40 in order, so team i holds 2i+1 and 2i+2.
void seatinorder() {
    resetteamtable();
    for (int i = 0; i < 20; ++i) {
        teamtable[i].drivernumber[0] = static_cast<int8_t>(2 * i + 1);
        teamtable[i].drivernumber[1] = static_cast<int8_t>(2 * i + 2);
    }
}

std::string field(const char* text, size_t width) {
    return std::string(text, strnlen(text, width));
}

class NameFile : public testing::Test {
  protected:
    TempDir dir;
    InDirectory in{dir.path};
    ExitCode read(const std::vector<uint8_t>& bytes) {
        writebytes(dir / "names.nam", bytes);
        ExitCode result = readnames("names.nam");
        fileclose(namefile);
        return result;
    }
};

TEST_F(NameFile, FullFileFillsEveryNameByNumber) {
    seatinorder();
    teamtable[3].drivernumber[1] = 0;
    std::memcpy(teamtable[3].drivername[1], "kept", 5);
    // Two seats with one number get the same name.
    teamtable[4].drivernumber[1] = 9;
    std::vector<uint8_t> bytes = namebytes(1300);
    std::fill(bytes.begin() + 1220, bytes.end(), 0xFF);
    EXPECT_EQ(read(bytes), exitok);
    EXPECT_EQ(field(teamtable[0].drivername[0], 24), "driver 1");
    EXPECT_EQ(field(teamtable[19].drivername[1], 24), "driver 40");
    EXPECT_EQ(field(teamtable[3].drivername[1], 24), "kept");
    EXPECT_EQ(field(teamtable[4].drivername[0], 24), "driver 9");
    EXPECT_EQ(field(teamtable[4].drivername[1], 24), "driver 9");
    EXPECT_EQ(field(teamtable[0].teamname, 13), "team 0");
    EXPECT_EQ(field(teamtable[19].teamname, 13), "team 19");
}

TEST_F(NameFile, NamesThatFillTheirRecordAreCopiedWhole) {
    seatinorder();
    std::vector<uint8_t> bytes = namebytes(1220);
    std::fill(bytes.begin(), bytes.begin() + 24, 'D');
    std::fill(bytes.begin() + 960, bytes.begin() + 973, 'T');
    EXPECT_EQ(read(bytes), exitok);
    EXPECT_EQ(std::string(teamtable[0].drivername[0], 24), std::string(24, 'D'));
    EXPECT_EQ(std::string(teamtable[0].teamname, 13), std::string(13, 'T'));
    // The byte after the team name is not the name file's.
    EXPECT_EQ(teamtable[0].padding, 0);
}

TEST_F(NameFile, OneByteShortFailsAtTheLastTeamName) {
    seatinorder();
    EXPECT_EQ(read(namebytes(1219)), exitnameread);
    EXPECT_EQ(field(teamtable[19].drivername[1], 24), "driver 40");
    EXPECT_EQ(field(teamtable[18].teamname, 13), "team 18");
}

TEST_F(NameFile, DriverBlockOnlyFailsAtTheFirstTeamName) {
    resetteamtable();
    teamtable[0].drivernumber[0] = 1;
    teamtable[5].drivernumber[1] = 3;
    EXPECT_EQ(read(namebytes(3 * 24)), exitnameread);
    EXPECT_EQ(field(teamtable[5].drivername[1], 24), "driver 3");
    EXPECT_EQ(teamtable[0].teamname[0], 0);
}

TEST_F(NameFile, NumbersPastFortyReadFromTheTeamBlock) {
    resetteamtable();
    teamtable[0].drivernumber[0] = 41;
    teamtable[0].drivernumber[1] = 50;
    std::vector<uint8_t> bytes = namebytes(1220);
    EXPECT_EQ(read(bytes), exitok);
    EXPECT_EQ(std::memcmp(teamtable[0].drivername[0], &bytes[960], 24), 0);
    EXPECT_EQ(std::memcmp(teamtable[0].drivername[1], &bytes[49 * 24], 24), 0);
    teamtable[0].drivernumber[1] = 51;
    EXPECT_EQ(read(bytes), exitnameread);
}

TEST_F(NameFile, NegativeNumberFails) {
    resetteamtable();
    teamtable[2].drivernumber[1] = -128;
    EXPECT_EQ(read(namebytes(1220)), exitnameread);
}

TEST_F(NameFile, MissingFileCannotBeOpened) {
    EXPECT_EQ(readnames("absent.nam"), exitnameopen);
    EXPECT_EQ(namefile, nullptr);
}

// Only a regular file is a name file: a FIFO would block start-up until some
// other program wrote into it, and a directory opens but cannot be read.
TEST_F(NameFile, AnythingButARegularFileCannotBeOpenedAndNeverBlocks) {
    ASSERT_EQ(mkfifo((dir / "fifo.nam").c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "folder.nam");
    ASSERT_EQ(symlink("fifo.nam", (dir / "link.nam").c_str()), 0);
    seatinorder();
    for (const char* path : {"fifo.nam", "folder.nam", "link.nam", "/dev/null", "/dev/zero"}) {
        EXPECT_EQ(readnames(path), exitnameopen) << path;
        EXPECT_EQ(namefile, nullptr) << path;
    }
}

// Through the whole program: messages, line feeds and exit status.
TEST(NameFileStartup, FailuresNameTheFileAsGiven) {
    TempDir dir;
    makesamplegame(dir);
    std::string banner =
        "PADO v1.3\nTeam and driver editor for Formula One Grand Prix\nBelieve it.\n";
    std::string longname = "a-name-file-longer-than-twelve.nam";

    RunResult missing = runheadless(dir, "press 624 192\n", {longname});
    EXPECT_EQ(missing.status, 6);
    EXPECT_EQ(missing.out, banner + "Can't open file " + longname + "\n");

    writebytes(dir / longname, namebytes(1219));
    RunResult shortfile = runheadless(dir, "press 624 192\n", {longname});
    EXPECT_EQ(shortfile.status, 7);
    EXPECT_EQ(shortfile.out,
              std::string(20, '\n') + banner + "Error reading file " + longname + "\n");

    // A failing driver read ends the line feeds at the teams finished before it.
    GameTablesData tables = sampletables();
    tables.drivernumbers[6] = -3; // team 3, seat 1
    writebytes(dir / "gp.exe", buildgameimage(GameVersion::first, tables));
    RunResult negative = runheadless(dir, "press 624 192\n", {"names.nam"});
    EXPECT_EQ(negative.status, 7);
    EXPECT_EQ(negative.out, std::string(3, '\n') + banner + "Error reading file names.nam\n");
}

} // namespace
