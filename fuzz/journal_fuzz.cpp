// Fuzzes the start-up's dealing with a journal "pado.jnl" left by a save,
// beside a valid "gp.exe" of the first build and a "pado.dta" of 2360
// bytes. The first byte chooses how the rest becomes the journal:
//   0  the rest as it is;
//   1  the rest with a whole journal's header and checksum around it, so the
//      layout itself is fuzzed;
//   2  a journal made from the rest: entries, sizes and stretches near those
//      a save writes, with the checksum right, so it often fits the files;
//   3  the same, with no settings file there.
// After each input: a journal that is not whole is removed and nothing else
// is touched; one that is whole but does not fit is left alone and nothing
// is touched; one that fits is applied exactly and removed.
#include "fuzzsupport.h"

#include "files/fileio.h"
#include "files/gametables.h"
#include "files/journal.h"
#include "sample/samplegame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> game;
std::vector<uint8_t> settings;

std::vector<uint8_t> readfile(const char* name, bool& exists) {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(name, "rb");
    exists = file != nullptr;
    if (!file)
        return bytes;
    uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

// Takes bytes off the front of the input, zeros once it is used up.
struct Input {
    const uint8_t* data;
    std::size_t size;
    uint64_t take(int bytes) {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= static_cast<uint64_t>(size > 0 ? *data : 0) << (8 * i);
            if (size > 0) {
                ++data;
                --size;
            }
        }
        return value;
    }
};

int64_t sizenear(Input& in, int64_t real) {
    switch (in.take(1) % 6) {
    case 0:
        return real;
    case 1:
        return real - 1;
    case 2:
        return real + 1;
    case 3:
        return -1;
    case 4:
        return secondbuildsize;
    default:
        return static_cast<int64_t>(in.take(2));
    }
}

// A range of bytes, changed where the input says: each input byte picks a
// position (its low bits) to flip, or ends the changes.
std::vector<uint8_t> changed(Input& in, std::vector<uint8_t> bytes) {
    for (int n = static_cast<int>(in.take(1) % 4); n > 0 && !bytes.empty(); --n)
        bytes[static_cast<std::size_t>(in.take(2)) % bytes.size()] ^=
            static_cast<uint8_t>(in.take(1) | 1);
    return bytes;
}

std::vector<uint8_t> part(const std::vector<uint8_t>& bytes, int64_t offset, std::size_t size) {
    std::vector<uint8_t> out(size, 0);
    for (std::size_t i = 0; i < size; ++i)
        if (offset >= 0 && static_cast<std::size_t>(offset) + i < bytes.size())
            out[i] = bytes[static_cast<std::size_t>(offset) + i];
    return out;
}

// Mostly laid out as a save writes one, with the files' own bytes as old or
// new ones here and there changed, so that it fits now and then.
std::vector<uint8_t> madejournal(Input& in) {
    Journal journal;
    int count = static_cast<int>(in.take(1) % 4);
    for (int e = 0; e < count; ++e) {
        JournalEntry entry;
        bool isgame = in.take(1) % 2 != 0;
        entry.file = isgame ? JournalFile::game : JournalFile::settings;
        const std::vector<uint8_t>& now = isgame ? game : settings;
        int64_t real = isgame ? firstbuildsize : 2360;
        entry.sizebefore = sizenear(in, real);
        entry.sizeafter = isgame ? sizenear(in, real) : 2360;
        std::vector<GameSpan> spans;
        if (in.take(1) % 4 != 0) {
            if (isgame)
                for (GameSpan span : gamespans(firstbuildoffsets))
                    spans.push_back(span);
            else
                spans.push_back({0, entry.sizebefore < 0 ? 0 : static_cast<std::size_t>(real)});
        } else {
            for (int s = static_cast<int>(in.take(1) % 4); s > 0; --s)
                spans.push_back(
                    {static_cast<int32_t>(in.take(3)), static_cast<std::size_t>(in.take(1)) * 3});
        }
        for (GameSpan span : spans) {
            JournalStretch stretch;
            stretch.offset = span.offset;
            stretch.bytes = changed(in, part(now, span.offset, span.size));
            std::size_t aftersize = isgame ? span.size : 2360;
            stretch.after = in.take(1) % 2 ? part(now, span.offset, aftersize)
                                           : changed(in, part(now, span.offset, aftersize));
            entry.stretches.push_back(stretch);
        }
        journal.entries.push_back(entry);
    }
    return encodejournal(journal);
}

// The checksum a whole journal ends with, as zlib computes CRC-32.
uint32_t crc32of(const std::vector<uint8_t>& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        c ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> checksummed(const uint8_t* body, std::size_t size) {
    std::vector<uint8_t> bytes = {'P', 'A', 'D', 'O', 'J', 'N', 'L', 2};
    uint32_t length = static_cast<uint32_t>(8 + 4 + size + 4);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
    bytes.insert(bytes.end(), body, body + size);
    uint32_t crc = crc32of(bytes);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return bytes;
}

// What the files must be once a journal that fits has been applied.
void applied(const Journal& journal, std::vector<uint8_t>& gamebytes,
             std::vector<uint8_t>& settingsbytes, bool& settingsexist) {
    for (const JournalEntry& entry : journal.entries) {
        bool isgame = entry.file == JournalFile::game;
        std::vector<uint8_t>& bytes = isgame ? gamebytes : settingsbytes;
        if (!isgame && entry.sizebefore < 0) {
            settingsexist = false;
            bytes.clear();
            continue;
        }
        for (const JournalStretch& stretch : entry.stretches) {
            std::size_t end = static_cast<std::size_t>(stretch.offset) + stretch.bytes.size();
            if (bytes.size() < end)
                bytes.resize(end, 0);
            std::copy(stretch.bytes.begin(), stretch.bytes.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(stretch.offset));
        }
        bytes.resize(static_cast<std::size_t>(entry.sizebefore), 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enterprivatedirectory(argc, argv);
    game = buildgameimage(GameVersion::first, sampletables());
    settings = patterntable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    int mode = size > 0 ? data[0] % 4 : 0;
    const uint8_t* rest = data + (size > 0 ? 1 : 0);
    std::size_t restsize = size > 0 ? size - 1 : 0;
    std::vector<uint8_t> journalbytes;
    if (mode == 0) {
        journalbytes.assign(rest, rest + restsize);
    } else if (mode == 1) {
        journalbytes = checksummed(rest, restsize);
    } else {
        Input in{rest, restsize};
        journalbytes = madejournal(in);
    }
    putfile("gp.exe", game);
    if (mode == 3)
        removefile("pado.dta");
    else
        putfile("pado.dta", settings);
    putfile("pado.jnl", journalbytes);

    Recovery result = recoverinterruptedsave(false);
    releasesavelock();
    FUZZ_CHECK(!savelockheld());

    bool settingsexist = false;
    bool gameexists = false;
    bool journalexists = false;
    std::vector<uint8_t> gamenow = readfile("gp.exe", gameexists);
    std::vector<uint8_t> settingsnow = readfile("pado.dta", settingsexist);
    std::vector<uint8_t> journalnow = readfile("pado.jnl", journalexists);
    FUZZ_CHECK(gameexists);
    removefile(backuptempname);

    Journal journal;
    JournalBytes kind = decodejournal(journalbytes, journal);
    bool fits = kind == JournalBytes::complete &&
                journalfits(journal, game, mode == 3 ? nullptr : &settings);
    std::vector<uint8_t> gameexpected = game;
    std::vector<uint8_t> settingsexpected = mode == 3 ? std::vector<uint8_t>() : settings;
    bool settingsexpectedexist = mode != 3;
    if (fits) {
        // Applied exactly, and removed.
        applied(journal, gameexpected, settingsexpected, settingsexpectedexist);
        FUZZ_CHECK(result == Recovery::interrupted);
        FUZZ_CHECK(!journalexists);
    } else if (kind == JournalBytes::incomplete) {
        // Removed; nothing else touched.
        FUZZ_CHECK(result == Recovery::interrupted);
        FUZZ_CHECK(!journalexists);
    } else {
        // Left alone; nothing touched.
        FUZZ_CHECK(result == Recovery::leftalone);
        FUZZ_CHECK(journalexists && journalnow == journalbytes);
    }
    FUZZ_CHECK(gamenow == gameexpected);
    FUZZ_CHECK(settingsexist == settingsexpectedexist);
    FUZZ_CHECK(settingsnow == settingsexpected);
    // A journal is never applied to a game of the wrong size.
    FUZZ_CHECK(gamenow.size() == game.size());
    removefile("pado.jnl");
    return 0;
}
