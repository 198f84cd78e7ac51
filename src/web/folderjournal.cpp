// The folder's journal, built from the two versions of each file.
#include "web/folderjournal.h"

#include "files/gametables.h"

namespace {

std::vector<uint8_t> part(const std::vector<uint8_t>& bytes, std::size_t offset, std::size_t size) {
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

} // namespace

bool folderjournal(const FolderVersions& versions, Journal& journal) {
    journal.entries.clear();
    int64_t size = static_cast<int64_t>(versions.gamebefore.size());
    if (versions.gameafter.size() != versions.gamebefore.size() ||
        (size != firstbuildsize && size != secondbuildsize))
        return false;
    // The settings file first, as the save writes it first: its whole old
    // content and the records written over it.
    JournalEntry settings;
    settings.file = JournalFile::settings;
    settings.sizeafter = static_cast<int64_t>(versions.settingsafter.size());
    if (versions.settingsexisted)
        settings.sizebefore = static_cast<int64_t>(versions.settingsbefore.size());
    settings.stretches.push_back(
        {0, versions.settingsexisted ? versions.settingsbefore : std::vector<uint8_t>(),
         versions.settingsafter});
    journal.entries.push_back(std::move(settings));
    // The game's ranges a save writes, as the desktop's save journals them,
    // so that the desktop's start-up finds the journal fits the folder.
    JournalEntry game;
    game.file = JournalFile::game;
    game.sizebefore = game.sizeafter = size;
    for (GameSpan span :
         gamespans(size == firstbuildsize ? firstbuildoffsets : secondbuildoffsets)) {
        std::size_t offset = static_cast<std::size_t>(span.offset);
        game.stretches.push_back({span.offset, part(versions.gamebefore, offset, span.size),
                                  part(versions.gameafter, offset, span.size)});
    }
    journal.entries.push_back(std::move(game));
    return true;
}
