// Runs one command and reports its wall-clock time and peak resident memory.
//
//   soucet_measure DIR STDIN STDOUT COMMAND [ARG...]
//
// The command runs in DIR with standard input and output redirected to the
// given files; the report is one line on standard error:
//   seconds=<wall clock> maxrss_kb=<peak resident set> exit=<status>
// Peak memory comes from wait4's resource usage of that one child, so nothing
// beyond the C library is needed (GNU time may not be installed).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s DIR STDIN STDOUT COMMAND [ARG...]\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        const int in = open(argv[2], O_RDONLY);
        const int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(argv[1]) != 0) {
            std::perror("soucet_measure: preparing the command");
            _exit(127);
        }
        close(in);
        close(out);
        execvp(argv[4], argv + 4);
        std::perror("soucet_measure: exec");
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("wait4");
            return 2;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::fprintf(stderr, "seconds=%.4f maxrss_kb=%ld exit=%d\n", elapsed.count(), usage.ru_maxrss,
                 exitCode);
    return exitCode;
}
