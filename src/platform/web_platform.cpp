// The WebAssembly implementation of the platform layer (emscripten).
//
// The program has no operating system of its own here: every service goes to
// a host object that whoever starts the module supplies (a web page's
// worker), or that the node command-line form builds from node's own file
// calls (web_node_host.js).  The host calls are JavaScript functions of
// web_host.js; they answer in the program's own numbering, so nothing here
// translates codes:
//   open        a handle >= 3, or the negative error code
//   read        the count of bytes delivered (0 at the end), or the negative code
//   write       1 when every byte was accepted, else the negative code
//   writeAhead  how many bytes of a handle's writes may be gathered and
//               handed over later in one piece (0: none)
//   close       1, or the negative code
//   type        what a handle is connected to (FileType's values)
//   listens     whether the host takes the run's observations
//   observe     a batch of them (web_observations.cpp)
//   exit        the end of the process
// Standard input, output and error are the handles 0, 1 and 2, always there.
//
// A crossing from WebAssembly to the host costs far more than the program's
// 128-byte blocks are worth, so the blocks cross in large pieces where that
// changes nothing the program or its reader can tell:
// - A file opened by name is read ahead: one host read fills a large buffer
//   that serves the program's reads.  The program sees the same bytes, up to
//   the same place where the host's data ends or fails (the host gives what
//   it has, then the end or the failure), and the size of a read changes no
//   result of the reader.  Standard input is read as the program asks: the
//   pause takes one line and no more of what follows it.
// - Full blocks written to a handle are gathered while the host allows it
//   (writeAhead): the host says how much it can take later with the same
//   outcome as at once (the node form: nothing on a terminal, nothing before
//   a handle's first write has succeeded, on a file only what its file
//   system has room for; the page's worker: as much as it likes).  The
//   gathered piece goes to the host when it is full, before any other write
//   (the end of the report, standard error), before any read (so that the
//   report stands complete while the program waits at the pause, and the
//   page's progress shows the lines read so far), and before the process
//   ends.  A piece whose hand-over fails is the failure of the write that
//   filled it, or, when it went over before a read or another handle's
//   write, of that handle's next write.
// Before every read from the host the run's observations so far are handed
// over too, and at the end the last batch (host_observations.h).
#include "platform/common_services.h"
#include "platform/host_observations.h"
#include "platform/platform.h"
#include "platform/posix_errors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <emscripten.h>

extern "C" {
int soucet_host_open(const char16_t* name, int length);
int soucet_host_read(int handle, std::uint8_t* buffer, std::uint32_t size);
int soucet_host_write(int handle, const std::uint8_t* bytes, std::uint32_t size);
int soucet_host_write_ahead(int handle);
int soucet_host_close(int handle);
int soucet_host_file_type(int handle);
void soucet_host_exit(int code);

// The node host meets errors as node's names (ENOENT, EACCES, ...), which
// web_node_host.js turns into errno values; this gives it the code the POSIX
// build gives the same cause, from the same table.
EMSCRIPTEN_KEEPALIVE std::int32_t soucet_code_from_errno(int errnoValue) {
    return soucet::platform::codeFromErrno(errnoValue);
}
}

namespace soucet::platform {

namespace {

// The module name of a failure report: the WebAssembly program, which the
// node form and the page carry alike.  A failure's address is its offset in
// that binary (see moduleOffset).
constexpr std::u16string_view webModuleName = u"soucet.wasm";

// The program's reads of a file are served from here.
constexpr std::uint32_t readAheadSize = 256 * 1024;
// Full blocks written are gathered here.  A whole number of the program's
// blocks: it writes 128 bytes at a time.
constexpr std::uint32_t gatherSize = 256 * 1024;
constexpr std::uint32_t fullBlock = 128;

class WebPlatform final : public CommonServices {
public:
    // Nothing to prepare: the host's standard handles are always there, and
    // no signal can end the process on a write.
    void startProcess() override {}

    Handle standardHandle(StandardStream stream) override {
        return stream == StandardStream::input    ? 0
               : stream == StandardStream::output ? standardOutputHandle
                                                  : 2;
    }

    Handle openForRead(std::u16string_view name) override {
        int result = soucet_host_open(name.data(), static_cast<int>(name.size()));
        if (result < 0) {
            lastError_ = -result;
            return invalidHandle;
        }
        return result;
    }

    bool read(Handle handle, std::uint8_t* buffer, std::uint32_t size,
              std::uint32_t& delivered) override {
        delivered = 0;
        if (handle == readHandle_ && readStart_ < readEnd_) [[likely]] {
            delivered = serveRead(buffer, size);
            return true;
        }
        handOverBeforeRead();
        if (handle <= 2 || readStart_ < readEnd_) {
            // Standard input: only what the program asks for.  (So is any
            // other file while the buffer holds one's bytes, which the
            // program never does: it reads one file at a time.)
            return readFromHost(handle, buffer, size, delivered);
        }
        std::uint32_t count = 0;
        if (!readFromHost(handle, readAhead_, readAheadSize, count)) {
            return false;
        }
        readHandle_ = handle;
        readStart_ = 0;
        readEnd_ = count;
        delivered = serveRead(buffer, size);
        return true;
    }

    bool write(Handle handle, const std::uint8_t* bytes, std::uint32_t size) override {
        if (handle == stashedHandle_) {
            // The last piece of this handle failed where no write could be
            // told: this one is.  Its bytes are lost, as a failed write's.
            stashedHandle_ = noHandle;
            lastError_ = stashedError_;
            return false;
        }
        if (handle == standardOutputHandle) {
            observations::reportTaken(size);
        }
        if (size == fullBlock) {
            if (gathered_ == 0) {
                gatherHandle_ = handle;
                const int allowed = soucet_host_write_ahead(static_cast<int>(handle));
                allowance_ = std::min(gatherSize, static_cast<std::uint32_t>(std::max(allowed, 0)));
            }
            if (handle == gatherHandle_ && gathered_ + size <= allowance_) {
                std::memcpy(gather_ + gathered_, bytes, size);
                gathered_ += size;
                // Full: it goes now, and its outcome is this write's.
                return gathered_ + fullBlock <= allowance_ || handOverGathered();
            }
        }
        // Whatever is gathered goes first.
        if (gathered_ != 0) {
            const Handle gatheredFor = gatherHandle_;
            if (!handOverGathered()) {
                if (gatheredFor == handle) {
                    return false;
                }
                stash(gatheredFor);
            }
        }
        return succeeded(soucet_host_write(static_cast<int>(handle), bytes, size));
    }

    bool close(Handle handle) override {
        if (handle == readHandle_) {
            readHandle_ = noHandle;
            readStart_ = readEnd_ = 0;
        }
        return succeeded(soucet_host_close(static_cast<int>(handle)));
    }

    FileType fileType(Handle handle) override {
        return static_cast<FileType>(soucet_host_file_type(static_cast<int>(handle)));
    }

    std::int32_t lastError() override { return lastError_; }

    std::u16string_view moduleName() override { return webModuleName; }

    // A failure's address is already its place (failure_site.h): nothing to
    // take away.
    std::uintptr_t moduleOffset(const void* codeAddress) override {
        return reinterpret_cast<std::uintptr_t>(codeAddress);
    }

    // No last-chance handler to ask here: the program always reports.
    void offerFailureToSystem(const void*) override {}

    [[noreturn]] void exitProcess(std::int32_t exitCode) override {
        // What is still gathered goes out; its outcome can no longer be
        // told (see writeAhead: the hosts allow this only where it cannot
        // fail, but for a reader that has gone meanwhile).
        if (gathered_ != 0) {
            handOverGathered();
        }
        observations::handOverLast(exitCode);
        soucet_host_exit(exitCode);
        // Stops the module: emscripten unwinds out of main.
        std::exit(exitCode);
    }

private:
    static constexpr Handle noHandle = -1;
    static constexpr Handle standardOutputHandle = 1;

    std::uint32_t serveRead(std::uint8_t* buffer, std::uint32_t size) {
        const std::uint32_t count = std::min(size, readEnd_ - readStart_);
        std::memcpy(buffer, readAhead_ + readStart_, count);
        readStart_ += count;
        return count;
    }

    bool readFromHost(Handle handle, std::uint8_t* buffer, std::uint32_t size,
                      std::uint32_t& delivered) {
        int result = soucet_host_read(static_cast<int>(handle), buffer, size);
        if (result < 0) {
            delivered = 0;
            lastError_ = -result;
            return false;
        }
        delivered = static_cast<std::uint32_t>(result);
        return true;
    }

    // Before any read: the gathered report and the observations so far.
    void handOverBeforeRead() {
        if (gathered_ != 0) {
            const Handle gatheredFor = gatherHandle_;
            if (!handOverGathered()) {
                stash(gatheredFor);
            }
        }
        observations::handOver();
    }

    bool handOverGathered() {
        const std::uint32_t size = gathered_;
        gathered_ = 0;
        return succeeded(soucet_host_write(static_cast<int>(gatherHandle_), gather_, size));
    }

    void stash(Handle handle) {
        stashedHandle_ = handle;
        stashedError_ = lastError_;
    }

    bool succeeded(int result) {
        if (result < 0) {
            lastError_ = -result;
            return false;
        }
        return true;
    }

    std::int32_t lastError_ = 0;

    Handle readHandle_ = noHandle;
    std::uint32_t readStart_ = 0;
    std::uint32_t readEnd_ = 0;
    alignas(16) std::uint8_t readAhead_[readAheadSize];

    Handle gatherHandle_ = noHandle;
    std::uint32_t gathered_ = 0;
    std::uint32_t allowance_ = 0;
    Handle stashedHandle_ = noHandle;
    std::int32_t stashedError_ = 0;
    alignas(16) std::uint8_t gather_[gatherSize];
};

}  // namespace

Platform& hostPlatform() {
    static WebPlatform instance;
    return instance;
}

}  // namespace soucet::platform
