// The POSIX implementation of the platform layer.
#include "platform/platform.h"

#include "platform/common_services.h"
#include "platform/posix_errors.h"
#include "platform/utf8.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The linker places this symbol at the executable's ELF header, the start of
// its image wherever it is loaded: in a program linked with the shared C
// library, in a position-independent one and in a fully static one alike,
// where the dynamic loader's address lookup (dladdr) has no module to name.
extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));

namespace soucet::platform {

namespace {

constexpr int standardDescriptorCount = 3;

class PosixPlatform final : public CommonServices {
public:
    void startProcess() override {
        // A write to a pipe whose reader has gone must fail with a code
        // instead of killing the process.
        std::signal(SIGPIPE, SIG_IGN);
        for (int fd = 0; fd < standardDescriptorCount; ++fd) {
            closedAtStart_[fd] = fcntl(fd, F_GETFD) == -1;
        }
        // Found now, while memory is certainly there: a failure report
        // names the module, and it may be written when memory has run out.
        findModuleName();
    }

    Handle standardHandle(StandardStream stream) override {
        int fd = stream == StandardStream::input ? 0 : stream == StandardStream::output ? 1 : 2;
        // A standard stream closed when the process started stays without a
        // handle, even if a later open has reused its descriptor number.
        if (closedAtStart_[fd] || fcntl(fd, F_GETFD) == -1) {
            lastError_ = codeFromErrno(EBADF);
            return invalidHandle;
        }
        return fd;
    }

    Handle openForRead(std::u16string_view name) override {
        // A name has at most 259 code units, each at most three bytes.
        char path[maxNameLength * 3 + 1];
        if (name.size() > maxNameLength) {
            return fail(ENAMETOOLONG);
        }
        path[utf16ToUtf8(name, path)] = '\0';
        int fd;
        do {
            fd = open(path, O_RDONLY | O_CLOEXEC);
        } while (fd == -1 && errno == EINTR);
        if (fd == -1) {
            return fail(errno);
        }
        struct stat info {};
        if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
            ::close(fd);
            return fail(EISDIR);
        }
        if (fd < standardDescriptorCount) {
            // Keep the standard descriptor numbers free, so that a standard
            // stream closed at start never turns into the measurement file.
            int moved = fcntl(fd, F_DUPFD_CLOEXEC, standardDescriptorCount);
            int savedErrno = errno;
            ::close(fd);
            if (moved == -1) {
                return fail(savedErrno);
            }
            fd = moved;
        }
        return fd;
    }

    bool read(Handle handle, std::uint8_t* buffer, std::uint32_t size,
              std::uint32_t& delivered) override {
        ssize_t got;
        do {
            got = ::read(static_cast<int>(handle), buffer, size);
        } while (got == -1 && errno == EINTR);
        if (got == -1) {
            delivered = 0;
            lastError_ = codeFromErrno(errno);
            return false;
        }
        delivered = static_cast<std::uint32_t>(got);
        return true;
    }

    bool write(Handle handle, const std::uint8_t* bytes, std::uint32_t size) override {
        while (size > 0) {
            ssize_t put = ::write(static_cast<int>(handle), bytes, size);
            if (put == -1) {
                if (errno == EINTR) {
                    continue;
                }
                lastError_ = codeFromErrno(errno);
                return false;
            }
            if (put == 0) {
                // Nothing taken and no reason given: asking again could go
                // on for ever, and the bytes are not written.
                lastError_ = codeFromErrno(EIO);
                return false;
            }
            bytes += put;
            size -= static_cast<std::uint32_t>(put);
        }
        return true;
    }

    bool close(Handle handle) override {
        if (::close(static_cast<int>(handle)) == -1 && errno != EINTR) {
            lastError_ = codeFromErrno(errno);
            return false;
        }
        return true;
    }

    FileType fileType(Handle handle) override {
        struct stat info {};
        if (fstat(static_cast<int>(handle), &info) == -1) {
            lastError_ = codeFromErrno(errno);
            return FileType::unknown;
        }
        if (S_ISCHR(info.st_mode)) {
            return FileType::character;
        }
        if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
            return FileType::pipe;
        }
        return FileType::disk;
    }

    std::int32_t lastError() override { return lastError_; }

    std::u16string_view moduleName() override {
        if (moduleNameLength_ == 0) {
            findModuleName();
        }
        return {moduleName_, moduleNameLength_};
    }

    // Every failure address lies in the program's own code, which is all in
    // the executable: its offset is taken from the executable's header.
    std::uintptr_t moduleOffset(const void* codeAddress) override {
        return reinterpret_cast<std::uintptr_t>(codeAddress) -
               reinterpret_cast<std::uintptr_t>(__ehdr_start);
    }

    // No last-chance handler to ask here: the program always reports.
    void offerFailureToSystem(const void*) override {}

    [[noreturn]] void exitProcess(std::int32_t exitCode) override { std::exit(exitCode); }

private:
    static constexpr std::size_t maxNameLength = 259;

    // The executable's file name without its directory, kept in place.
    void findModuleName() {
        char path[4096];
        ssize_t length = readlink("/proc/self/exe", path, sizeof path);
        std::string_view name = length > 0
                                    ? std::string_view(path, static_cast<std::size_t>(length))
                                    : std::string_view("soucet");
        name.remove_prefix(name.find_last_of('/') + 1);
        // A file name has at most 255 bytes, so it fits; cut it all the same.
        name = name.substr(0, sizeof moduleName_ / sizeof moduleName_[0]);
        moduleNameLength_ = utf8ToUtf16(reinterpret_cast<const std::uint8_t*>(name.data()),
                                        name.size(), moduleName_);
    }

    Handle fail(int errnoValue) {
        lastError_ = codeFromErrno(errnoValue);
        return invalidHandle;
    }

    bool closedAtStart_[standardDescriptorCount] = {};
    std::int32_t lastError_ = 0;
    char16_t moduleName_[256] = {};
    std::size_t moduleNameLength_ = 0;
};

}  // namespace

Platform& hostPlatform() {
    static PosixPlatform instance;
    return instance;
}

}  // namespace soucet::platform
