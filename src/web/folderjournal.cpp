// The folder's journal, built from the two versions of each file, and the
// order in which a save's files reach the folder.
#include "web/folderjournal.h"

#include "files/gametables.h"

#include <cctype>

namespace {

// The name in any case of letters, as the game's own system read names.
bool isname(const std::string& name, const std::string& lower) {
    if (name.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != lower[i])
            return false;
    return true;
}

// The first of names that is lower in any case of letters, or "".
std::string named(const std::vector<std::string>& names, const char* lower) {
    for (const std::string& name : names)
        if (isname(name, lower))
            return name;
    return "";
}

std::string named(const FolderFiles& files, const char* lower) {
    for (const auto& file : files)
        if (isname(file.first, lower))
            return file.first;
    return "";
}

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

std::string writefolder(FolderFiles& held, const FolderFiles& files, const FolderAccess& access) {
    // One write or removal, recorded in held only once it is done.
    auto put = [&](const std::string& name, const std::vector<uint8_t>* bytes) {
        if (bytes ? !access.write(name, *bytes) : !access.remove(name))
            return false;
        if (bytes)
            held[name] = *bytes;
        else
            held.erase(name);
        return true;
    };
    auto wanted = [&](const std::string& name) {
        auto file = files.find(name);
        return file == files.end() ? nullptr : &file->second;
    };
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : files) {
        auto was = held.find(name);
        if (was == held.end() || was->second != bytes)
            changed.push_back(name);
    }
    for (const auto& file : held)
        if (!files.count(file.first))
            changed.push_back(file.first);
    if (changed.empty())
        return "";
    std::string game = named(changed, "gp.exe");
    std::string settings = named(changed, "pado.dta");
    bool keptjournal = !named(files, journalname).empty();
    bool heldjournal = !named(held, journalname).empty();
    // The other files first (a backup the save made), the two files last,
    // as a save writes them after its journal.
    std::vector<std::string> order;
    for (const std::string& name : changed)
        if (!isname(name, "gp.exe") && !isname(name, "pado.dta") && !isname(name, journalname))
            order.push_back(name);
    if (!settings.empty())
        order.push_back(settings);
    if (!game.empty())
        order.push_back(game);

    if (keptjournal || heldjournal || (game.empty() && settings.empty())) {
        // No save: a journal the editor keeps (it does not fit, and no save
        // is made while it is there), files beside the two, or the folder's
        // own journal done with (rolled back at the start, or left by a
        // write that failed), which goes once both files are written whole.
        for (const std::string& name : order)
            if (!put(name, wanted(name)))
                return name;
        for (const std::string& name : changed)
            if (isname(name, journalname) && !put(name, wanted(name)))
                return name;
        return "";
    }

    // A save: its journal from what the folder holds and what the save made.
    std::string gamename = named(files, "gp.exe");
    std::string settingsname = named(files, "pado.dta");
    FolderVersions versions;
    Journal journal;
    if (gamename.empty() || settingsname.empty() || !held.count(gamename))
        return journalname;
    versions.gamebefore = held[gamename];
    versions.gameafter = files.at(gamename);
    versions.settingsexisted = held.count(settingsname) != 0;
    if (versions.settingsexisted)
        versions.settingsbefore = held[settingsname];
    versions.settingsafter = files.at(settingsname);
    std::vector<uint8_t> journalbytes;
    if (folderjournal(versions, journal))
        journalbytes = encodejournal(journal);
    if (journalbytes.empty() || !put(journalname, &journalbytes))
        return journalname;
    const FolderFiles before = held;
    // Every file this save wrote gets its old bytes back (or goes, when the
    // save made it); the journal goes only once all of that is done.
    auto putback = [&](const std::vector<std::string>& written) {
        bool back = true;
        for (const std::string& name : written) {
            auto was = before.find(name);
            back = put(name, was == before.end() ? nullptr : &was->second) && back;
        }
        if (back)
            put(journalname, nullptr);
    };
    std::vector<std::string> written;
    for (const std::string& name : order) {
        if (!put(name, wanted(name))) {
            putback(written);
            return name;
        }
        written.push_back(name);
    }
    if (!put(journalname, nullptr)) {
        // Left, it would undo this save at the next opening: the save fails.
        putback(written);
        return journalname;
    }
    return "";
}

bool folderchanged(FolderFiles& held, const FolderAccess& access, bool take) {
    bool changed = false;
    for (const char* lower : {"gp.exe", "pado.dta"}) {
        std::string name = named(held, lower);
        if (name.empty())
            name = lower;
        std::vector<uint8_t> bytes;
        FolderRead read = access.read(name, bytes);
        if (read == FolderRead::unreadable)
            continue;
        auto was = held.find(name);
        bool found = read == FolderRead::found;
        if (found ? was == held.end() || was->second != bytes : was != held.end())
            changed = true;
        if (!take)
            continue;
        if (found)
            held[name] = bytes;
        else if (was != held.end())
            held.erase(was);
    }
    return changed;
}
