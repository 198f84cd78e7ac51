// pado-mkgame DIR [first|second]: writes a synthetic game directory.
#include "sample/samplegame.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

// Checks the arguments, makes the directory and has writesamplegame fill it; the exit status is 2
// for wrong usage, 1 when writing fails.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 ||
        (argc == 3 && std::strcmp(argv[2], "first") != 0 && std::strcmp(argv[2], "second") != 0)) {
        std::fprintf(stderr, "usage: pado-mkgame DIR [first|second]\n");
        return 2;
    }
    // With no build named, the first is written.
    GameVersion build =
        argc == 3 && std::strcmp(argv[2], "second") == 0 ? GameVersion::second : GameVersion::first;
    // The error code keeps a failure from throwing; writesamplegame's result alone decides the
    // exit status.
    std::error_code ignored;
    std::filesystem::create_directories(argv[1], ignored);
    std::string error;
    if (!writesamplegame(argv[1], build, error)) {
        std::fprintf(stderr, "pado-mkgame: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
