// The disk the power-cut sweeps cut: what a cut loses of what was never
// flushed, and keeps of what was.
#include "harness.h"
#include "powercut.h"

#include "files/fileio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;

// The directory's files after the steps and a cut of that kind, from "a.dat"
// holding 1 2 3 and "b.dat" a second link to it.
Files afteracut(const std::function<void()>& steps, PowerLoss loss, unsigned seed = 0) {
    TempDir dir;
    InDirectory in(dir.path);
    writebytes(dir / "a.dat", {1, 2, 3});
    std::filesystem::create_hard_link(dir / "a.dat", dir / "b.dat");
    {
        PowerCutDisk disk;
        steps();
        disk.cut(loss, seed);
    }
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        files[entry.path().filename().string()] = readbytes(entry.path().string());
    struct stat a {
    }, b{};
    if (stat("a.dat", &a) == 0 && stat("b.dat", &b) == 0 && a.st_ino != b.st_ino)
        files["links"] = {};
    return files;
}

// Writes bytes at offset of an existing file, flushed or not.
void overwrite(const char* name, int64_t offset, std::vector<uint8_t> bytes, bool flush) {
    std::FILE* file = fileopen(name, "r+b");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(fileseek(file, offset) && filewrite(file, bytes.data(), bytes.size()));
    if (flush) {
        EXPECT_TRUE(filesync(file));
    }
    EXPECT_TRUE(fileclose(file));
}

// Makes name holding 7, with its data and its name flushed or not.
void makefile(const std::string& name, bool flushdata, bool flushname) {
    bool denied = false;
    std::FILE* file = filecreate(name, denied);
    ASSERT_NE(file, nullptr);
    uint8_t seven = 7;
    EXPECT_TRUE(filewrite(file, &seven, 1));
    if (flushdata) {
        EXPECT_TRUE(filesync(file));
    }
    EXPECT_TRUE(fileclose(file));
    if (flushname) {
        EXPECT_TRUE(syncdirectory());
    }
}

const std::vector<uint8_t> old = {1, 2, 3};

TEST(PowerCut, WhatWasNeverFlushedIsLostAndWhatWasIsKept) {
    struct Case {
        const char* what;
        std::function<void()> steps;
        Files dropped;
        Files kept;
    };
    const Case cases[] = {
        {"a write in place",
         [] { overwrite("a.dat", 1, {9}, false); },
         {{"a.dat", old}, {"b.dat", old}},
         {{"a.dat", {1, 9, 3}}, {"b.dat", {1, 9, 3}}}},
        {"a write in place, flushed",
         [] {
             overwrite("a.dat", 3, {9, 9}, true);
         },
         {{"a.dat", {1, 2, 3, 9, 9}}, {"b.dat", {1, 2, 3, 9, 9}}},
         {{"a.dat", {1, 2, 3, 9, 9}}, {"b.dat", {1, 2, 3, 9, 9}}}},
        {"a file cut short",
         [] {
             std::FILE* file = fileopen("b.dat", "r+b");
             EXPECT_TRUE(filetruncate(file, 1));
             EXPECT_TRUE(fileclose(file));
         },
         {{"a.dat", old}, {"b.dat", old}},
         {{"a.dat", {1}}, {"b.dat", {1}}}},
        {"a new file, its data flushed",
         [] { makefile("c.dat", true, false); },
         {{"a.dat", old}, {"b.dat", old}},
         {{"a.dat", old}, {"b.dat", old}, {"c.dat", {7}}}},
        {"a new file, its name flushed",
         [] { makefile("c.dat", false, true); },
         {{"a.dat", old}, {"b.dat", old}, {"c.dat", {}}},
         {{"a.dat", old}, {"b.dat", old}, {"c.dat", {7}}}},
        {"a new file renamed",
         [] {
             makefile("c.dat", true, true);
             EXPECT_TRUE(filerename("c.dat", "d.dat"));
         },
         {{"a.dat", old}, {"b.dat", old}, {"c.dat", {7}}},
         {{"a.dat", old}, {"b.dat", old}, {"d.dat", {7}}}},
        {"a new file put in place of an old one, which flushes its name",
         [] {
             makefile("c.dat", true, false);
             EXPECT_TRUE(filereplace("c.dat", "a.dat"));
         },
         {{"a.dat", {7}}, {"b.dat", old}, {"links", {}}},
         {{"a.dat", {7}}, {"b.dat", old}, {"links", {}}}},
        {"a file removed",
         [] { EXPECT_TRUE(fileremove("a.dat")); },
         {{"a.dat", old}, {"b.dat", old}},
         {{"b.dat", old}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(afteracut(c.steps, PowerLoss::dropped), c.dropped) << c.what;
        EXPECT_EQ(afteracut(c.steps, PowerLoss::kept), c.kept) << c.what;
    }
}

TEST(PowerCut, AScrambledCutKeepsAnyPartOfWhatWasNeverFlushed) {
    // Two writes never flushed: the cuts keep neither, either or both.
    auto steps = [] {
        overwrite("a.dat", 0, {8}, false);
        overwrite("a.dat", 2, {9}, false);
    };
    // Held as text: GCC 12 at -O3 warns, falsely, of the comparison of two
    // byte vectors inside a set.
    std::set<std::string> seen;
    for (unsigned seed = 0; seed < 40; ++seed) {
        std::vector<uint8_t> bytes = afteracut(steps, PowerLoss::scrambled, seed)["a.dat"];
        seen.insert(std::string(bytes.begin(), bytes.end()));
    }
    EXPECT_EQ(seen, (std::set<std::string>{"\1\2\3", "\b\2\3", "\1\2\t", "\b\2\t"}));
}

} // namespace
