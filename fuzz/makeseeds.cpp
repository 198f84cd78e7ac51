// Writes the seed corpora of the fuzz targets from the sample game:
//   pado-fuzz-seeds <corpus directory>
// The seeds are kept in the repository; run this again only to renew them.
#include "core/teamtable.h"
#include "files/byteorder.h"
#include "files/gametables.h"
#include "files/journal.h"
#include "sample/samplegame.h"
#include "table/table.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::string root;
bool ok = true;

void write(const std::string& target, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(root + "/" + target);
    std::string path = root + "/" + target + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ok = ok && file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = ok && file && std::fclose(file) == 0;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes numbers(const GameTablesData& tables) {
    return Bytes(tables.drivernumbers, tables.drivernumbers + 40);
}

// The sample game's teams as the settings file's records.
TeamTable sampleteams;

void makesampleteams() {
    GameTablesData tables = sampletables();
    Bytes names = samplenamefile();
    for (int team = 0; team < teamcount; ++team) {
        TeamRecord& record = sampleteams[team];
        std::memcpy(record.teamname, &names[960 + 13 * team], 13);
        record.performance = tables.performance[team];
        std::memcpy(record.livery, &tables.colours[16 * team], 16);
        for (int seat = 0; seat < 2; ++seat) {
            int8_t number = tables.drivernumbers[2 * team + seat];
            record.drivernumber[seat] = number;
            if (number > 0) {
                std::memcpy(record.drivername[seat], &names[24 * (number - 1)], 24);
                record.qrating[seat] = static_cast<int8_t>(tables.qratings[number - 1]);
                record.rrating[seat] = static_cast<int8_t>(tables.rratings[number - 1]);
            } else {
                record.qrating[seat] = record.rrating[seat] = 34;
            }
        }
    }
}

Bytes format130() {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(sampleteams);
    return Bytes(bytes, bytes + sizeof sampleteams);
}

Bytes format100() {
    Bytes file;
    for (int team = 0; team < gameteamcount; ++team) {
        const TeamRecord& record = sampleteams[team];
        uint8_t bytes[83];
        std::memcpy(bytes, record.teamname, 13);
        writele16(bytes + 13, record.performance);
        std::memcpy(bytes + 15, record.drivername, 48);
        bytes[63] = static_cast<uint8_t>(record.qrating[0]);
        bytes[64] = static_cast<uint8_t>(record.rrating[0]);
        bytes[65] = static_cast<uint8_t>(record.qrating[1]);
        bytes[66] = static_cast<uint8_t>(record.rrating[1]);
        std::memcpy(bytes + 67, record.livery, 16);
        file.insert(file.end(), bytes, bytes + 83);
    }
    return file;
}

// The five tables the game loader reads, in the order the fuzz target lays
// its input over them.
Bytes gametables(const GameTablesData& tables) {
    Bytes bytes = numbers(tables);
    for (int16_t value : tables.performance) {
        uint8_t pair[2];
        writele16(pair, value);
        bytes.insert(bytes.end(), pair, pair + 2);
    }
    bytes.insert(bytes.end(), tables.qratings, tables.qratings + 40);
    bytes.insert(bytes.end(), tables.rratings, tables.rratings + 40);
    bytes.insert(bytes.end(), tables.colours, tables.colours + 320);
    return bytes;
}

// The journal a save over the sample game (first build) and a settings file
// of 2360 bytes writes: their old bytes in every range it writes.
Bytes samplejournal(int64_t gamesize, const GameTableOffsets& at) {
    Bytes image = buildgameimage(GameVersion::first, sampletables());
    Journal journal;
    JournalEntry settings;
    settings.file = JournalFile::settings;
    settings.sizebefore = 2360;
    settings.sizeafter = 2360;
    settings.stretches.push_back({0, format130(), format130()});
    journal.entries.push_back(settings);
    JournalEntry game;
    game.file = JournalFile::game;
    game.sizebefore = game.sizeafter = gamesize;
    for (GameSpan span : gamespans(at)) {
        Bytes bytes(image.begin() + span.offset,
                    image.begin() + span.offset + static_cast<std::ptrdiff_t>(span.size));
        game.stretches.push_back({span.offset, bytes, bytes});
    }
    journal.entries.push_back(game);
    return encodejournal(journal);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pado-fuzz-seeds <corpus directory>\n");
        return 2;
    }
    root = argv[1];
    GameTablesData tables = sampletables();
    Bytes names = samplenamefile();
    makesampleteams();

    write("namefile", "sample", numbers(tables) + names);
    write("namefile", "short", numbers(tables) + Bytes(names.begin(), names.end() - 1));
    write("namefile", "empty", {});
    GameTablesData negative = tables;
    negative.drivernumbers[11] = -1;
    write("namefile", "negative", numbers(negative) + names);
    // 41 reads the team names as a driver's record; 127 the last record
    // a number can reach.
    GameTablesData high = tables;
    high.drivernumbers[3] = 41;
    high.drivernumbers[30] = 127;
    Bytes longnames = names;
    longnames.resize(126 * 24 + 24, 'x');
    write("namefile", "highnumbers", numbers(high) + longnames);

    write("settings", "format100", Bytes{0} + format100());
    write("settings", "format130", Bytes{0} + format130());
    write("settings", "paddedto100", Bytes{1} + Bytes(names.begin(), names.begin() + 100));
    write("settings", "cutto130", Bytes{2} + names + names + names);
    write("settings", "othersize", Bytes{0, 'p', 'a', 'd', 'o'});
    write("settings", "nofile", Bytes{3});

    write("gametables", "first", Bytes{0} + gametables(tables));
    write("gametables", "second", Bytes{1} + gametables(tables));
    GameTablesData odd = tables;
    const int8_t strange[] = {-1, -128, 41, 127, 40, 1, 0, 0};
    std::memcpy(odd.drivernumbers, strange, sizeof strange);
    write("gametables", "oddnumbers", Bytes{0} + gametables(odd));
    write("gametables", "buildonly", Bytes{1});

    // Mode 0 takes the journal as it is: whole, cut short, with a byte
    // changed, of the other build, nothing, garbage. Mode 1 wraps a header
    // and checksum around the bytes; modes 2 and 3 make a journal of them.
    Bytes whole = samplejournal(firstbuildsize, firstbuildoffsets);
    write("journal", "whole", Bytes{0} + whole);
    write("journal", "truncated", Bytes{0} + Bytes(whole.begin(), whole.begin() + 1000));
    Bytes flipped = whole;
    flipped[700] ^= 0x10;
    write("journal", "wrongchecksum", Bytes{0} + flipped);
    write("journal", "otherbuild", Bytes{0} + samplejournal(secondbuildsize, secondbuildoffsets));
    write("journal", "empty", Bytes{0});
    Bytes garbage;
    for (int i = 0; i < 600; ++i)
        garbage.push_back(static_cast<uint8_t>(i * 131 + 7));
    write("journal", "garbage", Bytes{0} + garbage);
    write("journal", "layout", Bytes{1} + Bytes(whole.begin() + 12, whole.end() - 4));
    write("journal", "made", Bytes{2, 2, 1, 0, 0, 2,  1,  0x40, 0x10, 0,  5,  1, 2, 3, 4,
                                   5, 6, 7, 8, 9, 10, 11, 12,   13,   14, 15, 0, 0, 0, 0});
    write("journal", "madenosettings", Bytes{3, 1, 0, 3, 0});

    // The sample table's export, then the same as a spreadsheet might save it
    // with edits, and with faults of every kind.
    std::string exported = exporttable(sampleteams);
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    write("csv", "sample", text(exported));
    std::string spreadsheet = "\xEF\xBB\xBFteam,performance,q1,colour3\r\n";
    for (int team = 1; team <= teamcount; ++team)
        spreadsheet += "\"" + std::to_string(team) + "\"," + std::to_string(100 + 40 * team) + "," +
                       std::to_string(team) + "," + std::to_string(12 * team) + "\r\n";
    write("csv", "spreadsheet", text(spreadsheet + "\r\n"));
    write("csv", "faults",
          text("team,name,performance,colour17\n1,\"open,2\n3,x\"y,4\n21,,1000,5\n2,\"a\"\"b\",,\n"
               "2,\"tail\"x,1,2\n"));
    write("csv", "empty", {});

    // The same table in the dialects spreadsheets write: semicolons with
    // decimal commas, tabs, line ends of a carriage return alone, UTF-16 of
    // both byte orders with their marks (and one without), a header in
    // other case and spacing with the team column last.
    auto replaced = [](std::string s, char from, const std::string& to) {
        std::string out;
        bool inquotes = false;
        for (char c : s) {
            if (c == '"')
                inquotes = !inquotes;
            if (c == from && !inquotes)
                out += to;
            else
                out += c;
        }
        return out;
    };
    std::string semicolons = replaced(exported, ',', ";");
    write("csv", "semicolon", text(semicolons));
    write("csv", "semicolondecimal",
          text("team;performance;q1\n1;551,0;20\n2; 600,00 ;21\n3;700,5;22\n"));
    write("csv", "tab", text(replaced(exported, ',', "\t")));
    write("csv", "cronly", text(replaced(exported, '\n', "\r")));
    auto utf16 = [](const std::string& s, bool bigendian, bool mark) {
        Bytes bytes;
        if (mark)
            bytes = bigendian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
        for (unsigned char c : s) {
            // The sample's names are ASCII; anything else stands for itself
            // as a code unit below 256.
            bytes.push_back(bigendian ? 0 : c);
            bytes.push_back(bigendian ? c : 0);
        }
        return bytes;
    };
    write("csv", "utf16le", utf16(replaced(exported, ',', "\t"), false, true));
    write("csv", "utf16be", utf16(semicolons, true, true));
    write("csv", "utf16nomark", utf16(exported, false, false));
    write("csv", "otherorder", text(" Performance ;Q1; TEAM \r\n550.0;31;1\r\n;;\r\n692;22;2\r\n"));
    write("csv", "pipes", text("team|name|performance\n1|Kestrel|550\n"));

    if (!ok)
        std::fprintf(stderr, "cannot write the seeds under %s\n", root.c_str());
    return ok ? 0 : 1;
}
