// The command line on Linux and the other POSIX systems, where it comes as
// bytes and is shown as bytes.
#include "core/commandline.h"

std::vector<std::string> commandline(int argc, char** argv) {
    return {argv, argv + argc};
}
