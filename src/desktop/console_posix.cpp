// The console key wait of start-up on Linux and the other POSIX systems: one
// key, without echo, on the terminal the program was started from.
#include "desktop/console.h"
#include "screen/services.h"

#include <cerrno>
#include <csignal>

#include <termios.h>
#include <unistd.h>

namespace {

// The terminal settings getch replaced, put back if a signal ends the process
// while it waits.
termios savedterminal;

void restoreterminal(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedterminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void readbyte() {
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
    }
}

} // namespace

void getch() {
    termios terminal;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &terminal) != 0) {
        readbyte();
        return;
    }
    savedterminal = terminal;
    // Ctrl-C and the like must not leave the terminal without echo.
    const int signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
    struct sigaction previous[4];
    for (int i = 0; i < 4; ++i) {
        struct sigaction action {};
        sigaction(signals[i], nullptr, &previous[i]);
        if (previous[i].sa_handler == SIG_DFL && !(previous[i].sa_flags & SA_SIGINFO)) {
            action.sa_handler = restoreterminal;
            sigemptyset(&action.sa_mask);
            sigaction(signals[i], &action, nullptr);
        }
    }
    terminal.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    terminal.c_cc[VMIN] = 1;
    terminal.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal);
    readbyte();
    // Flushing drops the rest of a key that sends several bytes (the arrows),
    // which would otherwise reach the shell afterwards.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedterminal);
    for (int i = 0; i < 4; ++i)
        sigaction(signals[i], &previous[i], nullptr);
}

void keepconsoleopen() {
    // A terminal outlives the programs started from it.
}

bool consoleprogram() {
    return true;
}
