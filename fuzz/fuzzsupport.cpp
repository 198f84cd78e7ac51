// Shared support of the fuzz targets.
#include "fuzzsupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Empty until enterprivatedirectory has made the directory and moved into it; set once and then
// left alone, so the pointer privatedirectory returns stays good.
std::string directory;

void removedirectory() {
    // With an error code remove_all reports failure instead of throwing, and an exception leaving
    // an exit handler would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

// An empty path stays empty, so a flag given without a value keeps that meaning. With start
// "/work", "corpus" becomes "/work/corpus".
std::string absolute(const std::string& start, const std::string& path) {
    if (path.empty() || path[0] == '/')
        return path;
    return start + "/" + path;
}

// Flags of libFuzzer whose value names a file or a directory.
constexpr const char* pathflags[] = {
    "-artifact_prefix=", "-exact_artifact_path=", "-dict=",      "-merge_control_file=",
    "-features_dir=",    "-mutation_graph_file=", "-stop_file=", "-focus_function_file="};

} // namespace

void enterprivatedirectory(int* argc, char*** argv) {
    char here[4096];
    if (!getcwd(here, sizeof here))
        invariantfailed("getcwd", __FILE__, __LINE__);
    std::string start = here;

    // libFuzzer reads its arguments only after this, and keeps them, so the
    // new strings must live for the whole run.
    static std::vector<std::string> arguments;
    // These point into the strings' own buffers, so they are collected only after the last
    // push_back: growing the vector can move the strings.
    static std::vector<char*> pointers;
    bool prefixgiven = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        if (i > 0 && argument[0] != '-') {
            argument = absolute(start, argument);
        } else {
            for (const char* flag : pathflags) {
                std::size_t length = std::strlen(flag);
                // From "/work", "-dict=words.txt" becomes "-dict=/work/words.txt"; other flags
                // pass through unchanged.
                if (argument.compare(0, length, flag) == 0)
                    argument = flag + absolute(start, argument.substr(length));
            }
            prefixgiven = prefixgiven || argument.rfind("-artifact_prefix=", 0) == 0;
        }
        arguments.push_back(argument);
    }
    // The slash matters: libFuzzer puts the prefix directly before the artifact's file name.
    if (!prefixgiven)
        arguments.push_back("-artifact_prefix=" + start + "/");
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(arguments.size());
    *argv = pointers.data();

    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/pado-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0)
        invariantfailed("private directory", __FILE__, __LINE__);
    directory = pattern;
    std::atexit(removedirectory);
    if (!std::freopen("/dev/null", "w", stdout))
        invariantfailed("quiet standard output", __FILE__, __LINE__);
}

const char* privatedirectory() {
    return directory.c_str();
}

void putfile(const char* name, const uint8_t* data, std::size_t size) {
    int descriptor = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (descriptor < 0)
        invariantfailed("open for writing", __FILE__, __LINE__);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so each round continues at done. A result of 0 counts
    // as failure, which keeps the loop from spinning.
    while (done < size) {
        ssize_t written = write(descriptor, data + done, size - done);
        if (written <= 0)
            invariantfailed("write", __FILE__, __LINE__);
        done += static_cast<std::size_t>(written);
    }
    if (close(descriptor) != 0)
        invariantfailed("close", __FILE__, __LINE__);
}

void removefile(const char* name) {
    // A file that is already gone counts as removed, so callers need not know whether it exists.
    if (unlink(name) != 0 && errno != ENOENT)
        invariantfailed("unlink", __FILE__, __LINE__);
}

void invariantfailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant does not hold: %s\n", file, line, condition);
    std::fflush(stderr);
    // The abort signal lets libFuzzer save the failing input; exit handlers do not run.
    std::abort();
}

uint8_t patternbyte(std::size_t offset) {
    // Since 167 is odd, any 256 consecutive offsets give 256 different bytes: 0 gives 89, 1 gives
    // 256, stored as 0, and 2 gives 423, stored as 167.
    return static_cast<uint8_t>(offset * 167 + 89);
}

std::vector<uint8_t> patterntable() {
    std::vector<uint8_t> bytes(sizeof teamtable);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = patternbyte(i);
    return bytes;
}

void filltablewithpattern() {
    std::vector<uint8_t> bytes = patterntable();
    std::memcpy(teamtable, bytes.data(), bytes.size());
}

std::vector<uint8_t> currenttable() {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(teamtable);
    // A copy, so a later load into the table does not change it.
    return {bytes, bytes + sizeof teamtable};
}
