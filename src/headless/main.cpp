// pado-headless: the editor on the scripted backend, for tests.
//
//   pado-headless --script FILE [--trace FILE] [--screen FILE.png] -- [ARG ...]
//
// Runs the editor with ARG... as its command line. Script lines: "press X Y",
// "release", "wait MS", "key"; blank lines and "#" comments are ignored.
// "keypress NAME" presses and releases a key of the window at once: NAME is
// the window system's (SDL's) name of the key, such as "Up", "Tab",
// "Page Down" (or "PageDown"), "F1", "C", "=" or "Keypad +", in any case,
// after any of the prefixes "Ctrl+" and "Shift+". Unlike a click, a key press
// during a wait is not lost: it is reported by a later poll. The key list
// that F1 shows is written to standard error as "message box <<TEXT>>".
//
// The trace has one line per traced call, each starting with the virtual time
// in milliseconds (T): "T sound HZ", "T nosound", "T delay MS" (MS as asked:
// the wait after a key's pass ends early once the key is up), "T hide",
// "T show", and "T title TEXT" whenever the window's title changes (the rest
// of the line is the new title; the window opens titled "PADO"). The
// virtual clock starts at midnight, which is the time of day a save tells.
#include "core/startup.h"
#include "headless/headless.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: pado-headless --script FILE [--trace FILE] [--screen FILE.png] "
                         "-- [ARG ...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string script, tracepath, screen;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        if (option == "--script")
            script = argv[++i];
        else if (option == "--trace")
            tracepath = argv[++i];
        else if (option == "--screen")
            screen = argv[++i];
        else
            return usage();
    }
    if (i >= argc || script.empty())
        return usage();

    std::string error;
    if (!headlessload(script, error)) {
        std::fprintf(stderr, "pado-headless: %s\n", error.c_str());
        return 2;
    }
    if (!tracepath.empty() && !headlesstrace(tracepath)) {
        std::fprintf(stderr, "pado-headless: cannot write %s\n", tracepath.c_str());
        return 2;
    }
    headlessscreen(screen);

    std::vector<char*> args{const_cast<char*>("pado")};
    for (++i; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    startup(static_cast<int>(args.size()) - 1, args.data());
}
