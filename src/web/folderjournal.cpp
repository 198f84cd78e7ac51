// The folder's journal, built from the two versions of each file.
#include "web/folderjournal.h"

#include <algorithm>

namespace {

// Differing runs closer than this are kept as one stretch: a stretch costs a
// header of its own in the journal.
constexpr std::size_t joingap = 16;

// The old bytes wherever after differs from before, within the size both
// share, and all of before past the end of after (the part a save cut off).
std::vector<JournalStretch> stretchesof(const std::vector<uint8_t>& before,
                                        const std::vector<uint8_t>& after) {
    std::vector<JournalStretch> stretches;
    std::size_t shared = std::min(before.size(), after.size());
    std::size_t at = 0;
    while (at < shared) {
        if (before[at] == after[at]) {
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        std::size_t same = 0;
        while (end + same < shared && same < joingap) {
            if (before[end + same] != after[end + same]) {
                end += same + 1;
                same = 0;
            } else {
                ++same;
            }
        }
        JournalStretch stretch;
        stretch.offset = static_cast<int64_t>(at);
        stretch.bytes.assign(before.begin() + static_cast<std::ptrdiff_t>(at),
                             before.begin() + static_cast<std::ptrdiff_t>(end));
        stretches.push_back(std::move(stretch));
        at = end;
    }
    if (before.size() > shared) {
        JournalStretch tail;
        tail.offset = static_cast<int64_t>(shared);
        tail.bytes.assign(before.begin() + static_cast<std::ptrdiff_t>(shared), before.end());
        stretches.push_back(std::move(tail));
    }
    return stretches;
}

} // namespace

bool folderjournal(const FolderVersions& versions, Journal& journal) {
    journal.entries.clear();
    if (versions.gamebefore.size() != versions.gameafter.size())
        return false;
    // The settings file first, as the save writes it first.
    JournalEntry settings;
    settings.file = JournalFile::settings;
    settings.sizeafter = static_cast<int64_t>(versions.settingsafter.size());
    if (versions.settingsexisted) {
        settings.sizebefore = static_cast<int64_t>(versions.settingsbefore.size());
        settings.stretches = stretchesof(versions.settingsbefore, versions.settingsafter);
    }
    journal.entries.push_back(std::move(settings));
    JournalEntry game;
    game.file = JournalFile::game;
    game.sizebefore = static_cast<int64_t>(versions.gamebefore.size());
    game.sizeafter = game.sizebefore;
    game.stretches = stretchesof(versions.gamebefore, versions.gameafter);
    journal.entries.push_back(std::move(game));
    return true;
}
