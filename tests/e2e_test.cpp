// Whole runs of the built program: real files, real descriptors, a real
// terminal and real pipes.
//
// The program under test is the native build unless SOUCET_E2E_PROGRAM names
// another executable; SOUCET_E2E_LAUNCHER names a program to start it with
// (an emulator: qemu-user for another processor, wine for a Windows one).  A
// Windows executable meets Windows error codes and wine's handles: the cases
// that depend on what only a POSIX program sees are skipped for it, each
// saying why.
#include "support/report_cases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string environmentOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

const std::string program =
    fs::absolute(environmentOr("SOUCET_E2E_PROGRAM", SOUCET_PROGRAM)).string();
const std::string launcher = environmentOr("SOUCET_E2E_LAUNCHER", "");
// The module a failure report names: the executable's file name, unless
// SOUCET_E2E_MODULE_NAME says otherwise (the WebAssembly build names the
// WebAssembly program, not the script that carries it).
const std::string moduleName =
    environmentOr("SOUCET_E2E_MODULE_NAME", fs::path(program).filename().string());
const bool windowsProgram = fs::path(program).extension() == ".exe";

#define SKIP_FOR_WINDOWS_PROGRAM(why)                                          \
    if (windowsProgram) {                                                      \
        GTEST_SKIP() << "a Windows program under " << launcher << ": " << why; \
    }

// The WebAssembly build's command-line form, a script node runs.
const bool nodeProgram = fs::path(program).extension() == ".js";

#define SKIP_FOR_NODE_PROGRAM(why)                                                   \
    if (nodeProgram) {                                                               \
        GTEST_SKIP() << "the WebAssembly program under " << launcher << ": " << why; \
    }

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// A fresh working directory, removed at the end.
class WorkDir {
public:
    WorkDir() {
        std::string pattern = (fs::temp_directory_path() / "soucet-e2e-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~WorkDir() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const fs::path& path() const { return path_; }
    void measurements(const std::string& data) const { writeFile(path_ / "mereni.txt", data); }

private:
    fs::path path_;
};

struct Child {
    pid_t pid;
};

// The child's exit code when it could not be started as asked.
constexpr int notStarted = 125;

// Takes from the calling process, and from every program it executes, the
// power to pass over file permissions (CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH): out of its current sets, and for root also out of the
// bounding set, from which a program executed by root takes its
// capabilities.  The user stays the same, so the program, the emulator and
// everything they load stay as reachable as before, wherever the clone lies.
// True when the process and what it executes now meet file permissions as
// any other user does; an ordinary user had nothing to give up.
bool dropPermissionOverride() {
    const int dropped[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};
    const bool root = geteuid() == 0;
    for (int capability : dropped) {
        if (root && prctl(PR_CAPBSET_READ, capability) == 1 &&
            prctl(PR_CAPBSET_DROP, capability) != 0) {
            return false;
        }
    }
    // Giving up a capability of the current sets needs no privilege; the
    // ambient set follows the permitted and inheritable ones down.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, sets) != 0) {
        return false;
    }
    for (int capability : dropped) {
        const auto bit = static_cast<std::uint32_t>(CAP_TO_MASK(capability));
        auto& set = sets[CAP_TO_INDEX(capability)];
        set.effective &= ~bit;
        set.permitted &= ~bit;
        set.inheritable &= ~bit;
    }
    if (syscall(SYS_capset, &header, sets) != 0) {
        return false;
    }
    for (int capability : dropped) {
        if ((root && prctl(PR_CAPBSET_READ, capability) != 0) ||
            prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, capability, 0, 0) == 1) {
            return false;
        }
    }
    return true;
}

constexpr int closedDescriptor = -1;

// Starts the program in `dir` with the given descriptors as its 0, 1 and 2
// (closedDescriptor: that one is closed in the child).  The parent's copies
// of the descriptors are closed once the child has them.  `keepPermissions`:
// the program meets file permissions even when run by root; the child ends
// with notStarted when that cannot be arranged.
Child spawn(const fs::path& dir, const int (&standard)[3],
            const std::vector<std::string>& args = {}, bool keepPermissions = false) {
    pid_t pid = fork();
    if (pid == 0) {
        // Move the chosen descriptors out of the way first, then into place.
        int moved[3];
        for (int i = 0; i < 3; ++i) {
            moved[i] = standard[i] == closedDescriptor ? -1 : fcntl(standard[i], F_DUPFD, 10);
        }
        for (int i = 0; i < 3; ++i) {
            if (moved[i] == -1) {
                close(i);
            } else {
                dup2(moved[i], i);
            }
        }
        for (int fd = 3; fd < 1024; ++fd) {
            close(fd);
        }
        if (chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        if (keepPermissions && !dropPermissionOverride()) {
            _exit(notStarted);
        }
        signal(SIGPIPE, SIG_DFL);
        std::vector<std::string> words;
        if (!launcher.empty()) {
            words.push_back(launcher);
        }
        words.push_back(program);
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    for (int i = 0; i < 3; ++i) {
        bool seenBefore =
            (i > 0 && standard[0] == standard[i]) || (i > 1 && standard[1] == standard[i]);
        if (standard[i] != closedDescriptor && !seenBefore) {
            close(standard[i]);
        }
    }
    return {pid};
}

int nullInput() { return open("/dev/null", O_RDONLY); }

int nullOutput() { return open("/dev/null", O_WRONLY); }

int outputFile(const WorkDir& dir, const char* name) {
    return open((dir.path() / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

int waitExit(Child child) {
    int status = 0;
    while (waitpid(child.pid, &status, 0) == -1 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool stillRunning(Child child) {
    int status = 0;
    return waitpid(child.pid, &status, WNOHANG) == 0;
}

// Reads from `fd` until `count` bytes have come, the other end closes, or
// `patienceMs` pass without a byte.
std::string readSome(int fd, std::size_t count, int patienceMs) {
    std::string data;
    while (data.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, patienceMs) <= 0) {
            break;
        }
        char buffer[512];
        ssize_t got = read(fd, buffer, std::min(sizeof buffer, count - data.size()));
        if (got <= 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(got));
    }
    return data;
}

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// The failure report with its address digits as ########.
std::string masked(const std::string& err) {
    return std::regex_replace(err, std::regex(" at [0-9A-F]{8}\\."), " at ########.");
}

std::string report(const char* className, const char* message) {
    return "Exception " + std::string(className) + " in module " + moduleName +
           " at ########.\r\n" + message + ".\r\n\r\n";
}

// One run with standard input from /dev/null (or `input`), standard output
// and standard error to files.
Outcome runIn(const WorkDir& dir, const std::vector<std::string>& args = {},
              std::optional<std::string> input = std::nullopt) {
    fs::path in = dir.path() / ".in";
    writeFile(in, input.value_or(""));
    int inFd = open(input ? in.c_str() : "/dev/null", O_RDONLY);
    Child child = spawn(dir.path(), {inFd, outputFile(dir, ".out"), outputFile(dir, ".err")}, args);
    int exitCode = waitExit(child);
    return {exitCode, readFile(dir.path() / ".out"), masked(readFile(dir.path() / ".err"))};
}

const soucet::test::ReportCase& typical = soucet::test::reportCases().front();

TEST(EndToEnd, Reports) {
    for (const auto& c : soucet::test::reportCases()) {
        WorkDir dir;
        dir.measurements(c.data);
        Outcome outcome = runIn(dir);
        EXPECT_EQ(outcome.out, c.out) << c.name;
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(outcome.err, *c.failure != '\0' ? report(c.failure, c.message) : "") << c.name;
    }
}

TEST(EndToEnd, ArgumentsChangeNothing) {
    WorkDir dir;
    dir.measurements(typical.data);
    Outcome outcome = runIn(dir, {"other.txt", "--help", "/?"});
    EXPECT_EQ(outcome.out, typical.out);
    EXPECT_EQ(outcome.exitCode, 0);
}

TEST(EndToEnd, AMeasurementFileThatCannotBeOpened) {
    const std::string line = "Soubor mereni.txt neexistuje\r\n";
    {
        WorkDir dir;
        Outcome outcome = runIn(dir);
        EXPECT_EQ(outcome.out, line);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.err, "");
    }
    {
        WorkDir dir;
        fs::create_directory(dir.path() / "mereni.txt");
        Outcome outcome = runIn(dir);
        EXPECT_EQ(outcome.out, line);
        EXPECT_EQ(outcome.exitCode, 1);
    }
}

TEST(EndToEnd, AnUnreadableMeasurementFile) {
    SKIP_FOR_WINDOWS_PROGRAM(
        "wine's server opens the file for the program, with the rights of "
        "whoever started the server");
    WorkDir dir;
    dir.measurements("1\r\n");
    chmod((dir.path() / "mereni.txt").c_str(), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Child child = spawn(dir.path(), {nullInput(), fds[1], fds[1]}, {}, /*keepPermissions=*/true);
    std::string out = readSome(fds[0], 4096, 10000);
    close(fds[0]);
    int exitCode = waitExit(child);
    ASSERT_NE(exitCode, notStarted) << "root's power to pass over file permissions could not be "
                                       "given up (CAP_SETPCAP is needed for that)";
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(out, "Soubor mereni.txt neexistuje\r\n");
}

TEST(EndToEnd, NoStandardOutput) {
    SKIP_FOR_WINDOWS_PROGRAM("a closed standard handle cannot be handed through wine");
    SKIP_FOR_NODE_PROGRAM(
        "node opens /dev/null on a standard descriptor that is closed when it "
        "starts, so the program never meets a closed one");
    WorkDir dir;
    dir.measurements("1\r\n2\r\n");
    Child child = spawn(dir.path(), {nullInput(), closedDescriptor, outputFile(dir, ".err")});
    EXPECT_EQ(waitExit(child), 1);
    EXPECT_EQ(masked(readFile(dir.path() / ".err")), report("EInOutError", "I/O error 105"));
}

TEST(EndToEnd, AFullDisk) {
    WorkDir dir;
    dir.measurements("1\r\n2\r\n");
    // /dev/full: a character device, so the first line is written at once.
    Child child =
        spawn(dir.path(), {nullInput(), open("/dev/full", O_WRONLY), outputFile(dir, ".err")});
    EXPECT_EQ(waitExit(child), 1);
    // On POSIX a full disk is given the code of "Disk full"; Windows passes
    // its own code for it (112) through unchanged.
    EXPECT_EQ(masked(readFile(dir.path() / ".err")), windowsProgram
                                                         ? report("EInOutError", "I/O error 112")
                                                         : report("EInOutError", "Disk full"));
}

TEST(EndToEnd, APipeWhoseReaderHasGone) {
    SKIP_FOR_WINDOWS_PROGRAM(
        "wine reports a write to a pipe whose reader has gone as 233 (the pipe is "
        "not connected), where Windows reports 232 (the pipe is being closed)");
    WorkDir dir;
    std::string data;
    for (int i = 0; i < 20; ++i) {
        data += "1\r\n";  // 200 bytes of report: one block leaves mid-run
    }
    dir.measurements(data);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    Child child = spawn(dir.path(), {nullInput(), fds[1], outputFile(dir, ".err")});
    EXPECT_EQ(waitExit(child), 1);
    EXPECT_EQ(masked(readFile(dir.path() / ".err")), report("EInOutError", "I/O error 232"));
}

TEST(EndToEnd, ClosedStandardInputAndStandardError) {
    SKIP_FOR_WINDOWS_PROGRAM("a closed standard handle cannot be handed through wine");
    SKIP_FOR_NODE_PROGRAM(
        "node opens /dev/null on a standard descriptor that is closed when it "
        "starts, so the program never meets a closed one");
    WorkDir dir;
    dir.measurements("1\r\n");
    {
        // The pause has no handle: the whole report, then I/O error 104.
        Child child =
            spawn(dir.path(), {closedDescriptor, outputFile(dir, ".out"), outputFile(dir, ".err")});
        EXPECT_EQ(waitExit(child), 1);
        EXPECT_EQ(readFile(dir.path() / ".out"), "    1.00\r\n----------\r\n    1.00\r\n");
        EXPECT_EQ(masked(readFile(dir.path() / ".err")), report("EInOutError", "I/O error 104"));
    }
    {
        // A failure with nowhere to report it: exit code 1 all the same.  The
        // measurement file must not take over the closed descriptor 2.
        dir.measurements("1e400\r\n");
        Child child = spawn(dir.path(), {nullInput(), outputFile(dir, ".out"), closedDescriptor});
        EXPECT_EQ(waitExit(child), 1);
        EXPECT_EQ(readFile(dir.path() / ".out"), "");
        EXPECT_EQ(readFile(dir.path() / "mereni.txt"), "1e400\r\n");
    }
    {
        // Standard input closed: the measurement file, opened first, must not
        // become standard input at the pause.
        dir.measurements("1\r\n\r\n");
        Child child =
            spawn(dir.path(), {closedDescriptor, outputFile(dir, ".out"), outputFile(dir, ".err")});
        EXPECT_EQ(waitExit(child), 1);
        EXPECT_EQ(masked(readFile(dir.path() / ".err")), report("EInOutError", "I/O error 104"));
    }
}

TEST(EndToEnd, TheSameFailureHasTheSameAddressEveryRun) {
    WorkDir dir;
    dir.measurements("1\r\n1e400\r\n");
    auto address = [&] {
        runIn(dir);
        std::smatch match;
        std::string err = readFile(dir.path() / ".err");
        return std::regex_search(err, match, std::regex(" at ([0-9A-F]{8})\\.")) ? match[1].str()
                                                                                 : std::string();
    };
    std::string first = address();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(address(), first);
    dir.measurements("1e308\r\n1e308\r\n");
    EXPECT_NE(address(), first);  // detected at another statement
}

TEST(EndToEnd, RedirectedOutputLeavesInBlocksAndTheRestAfterThePause) {
    WorkDir dir;
    std::string data;
    std::string expected;
    for (int i = 1; i <= 20; ++i) {
        data += std::to_string(i) + "\r\n";
        expected += (i < 10 ? "    " : "   ") + std::to_string(i) + ".00\r\n";
    }
    expected += "----------\r\n  210.00\r\n";  // 222 bytes
    dir.measurements(data);
    int inPipe[2];
    int outPipe[2];
    ASSERT_EQ(pipe(inPipe), 0);
    ASSERT_EQ(pipe(outPipe), 0);
    Child child = spawn(dir.path(), {inPipe[0], outPipe[1], nullOutput()});

    std::string before = readSome(outPipe[0], 128, 20000);
    EXPECT_EQ(before, expected.substr(0, 128));
    // Nothing more comes while the program waits at the pause.
    EXPECT_EQ(readSome(outPipe[0], 1, 500), "");
    EXPECT_TRUE(stillRunning(child));

    ASSERT_EQ(write(inPipe[1], "\n", 1), 1);
    close(inPipe[1]);
    std::string after = readSome(outPipe[0], 4096, 20000);
    close(outPipe[0]);
    EXPECT_EQ(before + after, expected);
    EXPECT_EQ(waitExit(child), 0);
}

TEST(EndToEnd, OnATerminalEveryLineArrivesBeforeThePauseAndOneLineEndsIt) {
    SKIP_FOR_WINDOWS_PROGRAM("wine's console is not the terminal it is started on");
    WorkDir dir;
    dir.measurements(typical.data);
    int master = -1;
    int slave = -1;
    termios settings{};
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    tcgetattr(slave, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // bytes as the program writes them
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);   // typed lines are not shown back
    settings.c_lflag |= ICANON;                         // a read gives one typed line
    tcsetattr(slave, TCSANOW, &settings);
    Child child = spawn(dir.path(), {slave, slave, nullOutput()});

    std::string shown = readSome(master, typical.out.size(), 20000);
    EXPECT_EQ(shown, typical.out);
    EXPECT_EQ(readSome(master, 1, 300), "");
    EXPECT_TRUE(stillRunning(child));

    // Two lines typed at once: the first ends the pause.
    ASSERT_EQ(write(master, "first\nsecond\n", 13), 13);
    EXPECT_EQ(waitExit(child), 0);
    close(master);
}

// With standard output to a file or a pipe, a short report leaves only when
// the run ends, after the pause.  If it cannot be written then, the run says
// so and fails, instead of ending as if the report had arrived.
TEST(EndToEnd, TheLastWriteOutFailingIsReported) {
    SKIP_FOR_WINDOWS_PROGRAM(
        "wine reports a write to a pipe whose reader has gone as 233 (the pipe "
        "is not connected), where Windows reports 232 (the pipe is being closed)");
    WorkDir dir;
    dir.measurements(typical.data);
    int inPipe[2];
    int outPipe[2];
    ASSERT_EQ(pipe(inPipe), 0);
    ASSERT_EQ(pipe(outPipe), 0);
    close(outPipe[0]);  // nobody will read the report
    Child child = spawn(dir.path(), {inPipe[0], outPipe[1], outputFile(dir, ".err")});
    // The pause comes first: nothing is said while the program waits there.
    usleep(200000);
    EXPECT_TRUE(stillRunning(child));
    EXPECT_EQ(readFile(dir.path() / ".err"), "");
    ASSERT_EQ(write(inPipe[1], "\n", 1), 1);
    close(inPipe[1]);
    EXPECT_EQ(waitExit(child), 1);
    EXPECT_EQ(masked(readFile(dir.path() / ".err")), report("EInOutError", "I/O error 232"));
}

bool writeSmallFile(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY);
    bool written =
        fd != -1 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd != -1) {
        close(fd);
    }
    return written;
}

// Gives this test process mounts of its own, which no other process sees.
// Root unshares its mount namespace; any other user first enters a user
// namespace of its own, with the same user and group ids, where it may
// mount a file system of the kinds the kernel allows there (tmpfs).
bool privateMounts() {
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) {
        const uid_t user = geteuid();
        const gid_t group = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !writeSmallFile("/proc/self/setgroups", "deny") ||
            !writeSmallFile("/proc/self/uid_map",
                            std::to_string(user) + " " + std::to_string(user) + " 1") ||
            !writeSmallFile("/proc/self/gid_map",
                            std::to_string(group) + " " + std::to_string(group) + " 1")) {
            return false;
        }
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The same on a full file system: a tiny one of its own, mounted where only
// this test process sees it.
TEST(EndToEnd, AFullFileSystemAtTheLastWriteOut) {
    if (!privateMounts()) {
        GTEST_SKIP() << "this process can make no mount namespace of its own (" << strerror(errno)
                     << ")";
    }
    WorkDir dir;
    dir.measurements(typical.data);
    fs::path small = dir.path() / "small";
    fs::create_directory(small);
    ASSERT_EQ(mount("soucet-full", small.c_str(), "tmpfs", 0, "size=4k"), 0) << strerror(errno);
    {
        // Fill it up; one more, empty file still fits.
        int fill = open((small / "fill").c_str(), O_WRONLY | O_CREAT, 0644);
        char block[1024] = {};
        while (write(fill, block, sizeof block) > 0) {
        }
        close(fill);
    }
    int reportFile = open((small / "report.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_NE(reportFile, -1) << strerror(errno);
    Child child = spawn(dir.path(), {nullInput(), reportFile, outputFile(dir, ".err")});
    int exitCode = waitExit(child);
    std::string err = masked(readFile(dir.path() / ".err"));
    umount2(small.c_str(), MNT_DETACH);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(err, windowsProgram ? report("EInOutError", "I/O error 112")
                                  : report("EInOutError", "Disk full"));
}

// Memory that runs out, from any allocation of the process on: the run either
// needs none of what is refused and completes, or reports that memory ran
// out; a failure of another kind is still reported as itself.
TEST(EndToEnd, MemoryRunningOutFromAnyAllocationOn) {
    if (SOUCET_SANITIZED) {
        GTEST_SKIP() << "the sanitizers keep the heap to themselves";
    }
    // The library is built for the program under test: under qemu-user it
    // is handed to the emulated program alone (QEMU_SET_ENV), since
    // LD_PRELOAD would reach the emulator's own heap.
    const std::string failingMalloc = environmentOr("SOUCET_E2E_FAILING_MALLOC", "");
    const char* preloadVariable = "LD_PRELOAD";
    std::string preload = SOUCET_FAILING_MALLOC;
    SKIP_FOR_WINDOWS_PROGRAM(
        "its memory is made to run out by tests/wine/memory_check instead, "
        "for the 32-bit executable");
    SKIP_FOR_NODE_PROGRAM(
        "its heap lies in the WebAssembly memory, which no preloaded library "
        "reaches");
    if (!launcher.empty()) {
        if (fs::path(launcher).filename().string().rfind("qemu-", 0) != 0 ||
            failingMalloc.empty()) {
            GTEST_SKIP() << "under " << launcher << ": the emulator has a heap of its own, and no "
                         << "SOUCET_E2E_FAILING_MALLOC built for the program was given";
        }
        preloadVariable = "QEMU_SET_ENV";
        preload = "LD_PRELOAD=" + failingMalloc;
    }
    WorkDir dir;
    setenv(preloadVariable, preload.c_str(), 1);
    bool completed = false;
    for (int from = 0; from < 200 && !completed; ++from) {
        SCOPED_TRACE("allocations refused from the " + std::to_string(from) + "th on");
        setenv("SOUCET_FAIL_MALLOC_FROM", std::to_string(from).c_str(), 1);
        dir.measurements(typical.data);
        Outcome typicalRun = runIn(dir);
        if (typicalRun.exitCode == 0) {
            EXPECT_EQ(typicalRun.out, typical.out);
            EXPECT_EQ(typicalRun.err, "");
            completed = true;
        } else {
            EXPECT_EQ(typicalRun.exitCode, 1);
            EXPECT_EQ(typicalRun.err, report("EOutOfMemory", "Out of memory"));
            EXPECT_EQ(typicalRun.out, typical.out.substr(0, typicalRun.out.size()));
        }
        dir.measurements("1\r\n1e400\r\n");
        Outcome overflow = runIn(dir);
        EXPECT_EQ(overflow.exitCode, 1);
        EXPECT_EQ(overflow.err, report("EOverflow", "Floating point overflow"));
        EXPECT_EQ(overflow.out, "    1.00\r\n");
    }
    unsetenv(preloadVariable);
    unsetenv("SOUCET_FAIL_MALLOC_FROM");
    EXPECT_TRUE(completed);
}

}  // namespace
