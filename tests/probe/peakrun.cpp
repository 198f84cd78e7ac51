// Runs a command line through /bin/sh and writes the peak resident size of
// what it ran, in KiB, to a file:
//
//   pado-peakrun PEAKFILE COMMANDLINE
//
// It ends with the shell's exit status, or 128 + the signal that ended it
// (127 when the shell could not be run). A program started straight from the
// test program counts the test program's size too, as every process that
// runs another counts its own size up to then; started from this small one,
// the size counted is what the command itself takes, however large the test
// program has grown.
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 127;
    pid_t shell = fork();
    if (shell == 0) {
        execl("/bin/sh", "sh", "-c", argv[2], static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (shell < 0 || waitpid(shell, &status, 0) != shell)
        return 127;
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::FILE* peak = std::fopen(argv[1], "w");
    if (!peak || std::fprintf(peak, "%ld\n", usage.ru_maxrss) < 0 || std::fclose(peak) != 0)
        return 127;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
