// The I/O floor: the system calls a run of soucet makes, and nothing else.
//
//   soucet_io_floor OUTPUT_BYTES
//
// Opens mereni.txt in the current directory and reads it to the end in reads
// of 128 bytes, as soucet's reader does; writes OUTPUT_BYTES bytes (the size
// of soucet's report for that file) in writes of 128 bytes and a last shorter
// one, as soucet's writer does with standard output redirected to a file,
// spreading the writes over the reads in the same proportion; closes the
// file and makes the one read of standard input of the pause.  What it
// writes is spaces: the bytes cost the same whatever they are.  A run of
// soucet cannot take less time than this program on the same file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr std::size_t blockSize = 128;

bool writeAll(const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t put = write(1, bytes, size);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_BYTES\n", argv[0]);
        return 2;
    }
    const std::uint64_t outputBytes = std::strtoull(argv[1], nullptr, 10);
    const int fd = open("mereni.txt", O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        std::perror("soucet_io_floor: mereni.txt");
        return 1;
    }
    const auto inputBytes = static_cast<std::uint64_t>(info.st_size);

    std::uint8_t in[blockSize];
    char out[blockSize];
    std::memset(out, ' ', sizeof out);
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    for (;;) {
        const ssize_t got = ::read(fd, in, blockSize);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            std::perror("soucet_io_floor: read");
            return 1;
        }
        if (got == 0) {
            break;
        }
        read += static_cast<std::uint64_t>(got);
        // The output due for the input read so far, in whole blocks.
        const std::uint64_t due = inputBytes == 0 ? outputBytes : outputBytes * read / inputBytes;
        while (due - written >= blockSize && written + blockSize <= outputBytes) {
            if (!writeAll(out, blockSize)) {
                std::perror("soucet_io_floor: write");
                return 1;
            }
            written += blockSize;
        }
    }
    close(fd);
    while (outputBytes - written >= blockSize) {
        if (!writeAll(out, blockSize)) {
            std::perror("soucet_io_floor: write");
            return 1;
        }
        written += blockSize;
    }
    // The pause: one read of standard input.
    std::uint8_t line[blockSize];
    if (::read(0, line, sizeof line) < 0) {
        std::perror("soucet_io_floor: standard input");
        return 1;
    }
    // The rest of the report goes out when soucet ends, after the pause.
    if (!writeAll(out, static_cast<std::size_t>(outputBytes - written))) {
        std::perror("soucet_io_floor: write");
        return 1;
    }
    return 0;
}
