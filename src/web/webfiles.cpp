// Where the page's saves go: the game folder the user chose, written as a
// save writes a disk (folderjournal.cpp); the downloads of "Open files"; or
// nowhere but the page, for a sample game. The editor works on copies of the
// files in the instance's memory file system, and a save is done only once
// the place they came from holds them too.
#include "core/startup.h"
#include "core/windowtitle.h"
#include "files/save.h"
#include "web/folderjournal.h"
#include "web/web.h"

#include <emscripten.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace {

// What the page set the session up with.
enum class Destination { page = 0, folder = 1, downloads = 2 };
Destination destination = Destination::page;
// The folder's files as far as the editor knows: as loaded, then as each
// write there that succeeded left them.
FolderFiles held;

// clang-format off
EM_JS(int, pagedestination, (), {
    return Module.page.destination;
});
// 0 with the file's bytes in /scratch, 1 when there is none, 2 when it
// cannot be read now.
EM_ASYNC_JS(int, pagefolderread, (const char* name), {
    return await Module.page.folderread(UTF8ToString(name), "/scratch");
});
// The bytes are copied out at once: the memory may grow while the write
// waits.
EM_ASYNC_JS(int, pagefolderwrite, (const char* name, const uint8_t* bytes, int size), {
    return await Module.page.folderwrite(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size))
        ? 1 : 0;
});
EM_ASYNC_JS(int, pagefolderremove, (const char* name), {
    return await Module.page.folderremove(UTF8ToString(name)) ? 1 : 0;
});
// The files of a save offered as downloads, in place of those offered before.
EM_JS(void, pageoffer, (const char* game, const uint8_t* gamebytes, int gamesize,
                        const char* settings, const uint8_t* settingsbytes, int settingssize), {
    Module.page.offer([[UTF8ToString(game), HEAPU8.slice(gamebytes, gamebytes + gamesize)],
                       [UTF8ToString(settings),
                        HEAPU8.slice(settingsbytes, settingsbytes + settingssize)]]);
});
// The bar above the screen; "" takes it away.
EM_JS(void, pagenotice, (const char* text), {
    Module.page.notice(UTF8ToString(text));
});
// clang-format on

// Through stdio: the streams of <fstream> would more than double the module.
bool readwhole(const char* path, std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    bytes.clear();
    uint8_t chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    bool read = !std::ferror(file);
    std::fclose(file);
    return read;
}

bool writewhole(const char* path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Every file of the editor's directory.
FolderFiles editorfiles() {
    FolderFiles files;
    DIR* directory = opendir(".");
    if (!directory)
        return files;
    while (dirent* entry = readdir(directory)) {
        struct stat info;
        if (stat(entry->d_name, &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        std::vector<uint8_t> bytes;
        if (readwhole(entry->d_name, bytes))
            files[entry->d_name] = std::move(bytes);
    }
    closedir(directory);
    return files;
}

FolderRead readthere(const std::string& name, std::vector<uint8_t>& bytes) {
    switch (pagefolderread(name.c_str())) {
    case 0:
        if (!readwhole("/scratch", bytes))
            return FolderRead::unreadable;
        std::remove("/scratch");
        return FolderRead::found;
    case 1:
        return FolderRead::missing;
    default:
        return FolderRead::unreadable;
    }
}

bool writethere(const std::string& name, const std::vector<uint8_t>& bytes) {
    return pagefolderwrite(name.c_str(), bytes.data(), static_cast<int>(bytes.size())) != 0;
}

bool removethere(const std::string& name) {
    return pagefolderremove(name.c_str()) != 0;
}

const FolderAccess folder = {readthere, writethere, removethere};

void notwritten(const std::string& name) {
    std::string text = "The browser did not let pado write " + name +
                       " in the game folder. Click W to save again.";
    pagenotice(text.c_str());
}

// The editor's files made what the folder holds again, after a write there
// failed: the next save finds them as the folder has them.
void holdasthere(const FolderFiles& files) {
    for (const auto& [name, bytes] : files)
        if (!held.count(name))
            std::remove(name.c_str());
    for (const auto& [name, bytes] : held) {
        auto here = files.find(name);
        if (here == files.end() || here->second != bytes)
            writewhole(name.c_str(), bytes);
    }
}

bool changedthere(bool overwrite) {
    return destination == Destination::folder && folderchanged(held, folder, overwrite);
}

SaveResult copythere(std::string& failedfile) {
    FolderFiles files = editorfiles();
    if (destination == Destination::downloads) {
        auto game = files.find("gp.exe"), settings = files.find("pado.dta");
        if (game == files.end() || settings == files.end()) {
            failedfile = game == files.end() ? "gp.exe" : "pado.dta";
            return SaveResult::writefailed;
        }
        pageoffer(game->first.c_str(), game->second.data(), static_cast<int>(game->second.size()),
                  settings->first.c_str(), settings->second.data(),
                  static_cast<int>(settings->second.size()));
        return SaveResult::offered;
    }
    if (destination != Destination::folder)
        return SaveResult::saved;
    failedfile = writefolder(held, files, folder);
    if (failedfile.empty()) {
        pagenotice("");
        return SaveResult::saved;
    }
    holdasthere(files);
    notwritten(failedfile);
    return SaveResult::writefailed;
}

} // namespace

// Called by the page once the user has taken every file a save offered.
extern "C" EMSCRIPTEN_KEEPALIVE void webofferedtaken() {
    offeredtaken();
}

void webfilesloaded() {
    destination = static_cast<Destination>(pagedestination());
    held = editorfiles();
    SaveCopy copy;
    copy.changedthere = changedthere;
    copy.copythere = copythere;
    setsavecopy(copy);
    // A sample game is the page's alone: nothing of the user's is lost.
    setexitasks(destination != Destination::page);
}

void webkeepfiles() {
    if (destination != Destination::folder)
        return;
    std::string failed = writefolder(held, editorfiles(), folder);
    if (!failed.empty())
        notwritten(failed);
}
