// The WebAssembly implementation of the platform layer (emscripten).
//
// The program has no operating system of its own here: every service goes to
// a host object that whoever starts the module supplies (a web page's
// worker), or that the node command-line form builds from node's own file
// calls (web_node_host.js).  The host calls are JavaScript functions of
// web_host.js; they answer in the program's own numbering, so nothing here
// translates codes:
//   open   a handle >= 3, or the negative error code
//   read   the count of bytes delivered (0 at the end), or the negative code
//   write  1 when every byte was accepted, else the negative code
//   close  1, or the negative code
//   type   what a handle is connected to (FileType's values)
//   exit   the end of the process
// Standard input, output and error are the handles 0, 1 and 2, always there.
#include "platform/common_services.h"
#include "platform/platform.h"
#include "platform/posix_errors.h"

#include <cstdlib>

#include <emscripten.h>

extern "C" {
int soucet_host_open(const char16_t* name, int length);
int soucet_host_read(int handle, std::uint8_t* buffer, std::uint32_t size);
int soucet_host_write(int handle, const std::uint8_t* bytes, std::uint32_t size);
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

class WebPlatform final : public CommonServices {
public:
    // Nothing to prepare: the host's standard handles are always there, and
    // no signal can end the process on a write.
    void startProcess() override {}

    Handle standardHandle(StandardStream stream) override {
        return stream == StandardStream::input ? 0 : stream == StandardStream::output ? 1 : 2;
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
        int result = soucet_host_read(static_cast<int>(handle), buffer, size);
        if (result < 0) {
            delivered = 0;
            lastError_ = -result;
            return false;
        }
        delivered = static_cast<std::uint32_t>(result);
        return true;
    }

    bool write(Handle handle, const std::uint8_t* bytes, std::uint32_t size) override {
        return succeeded(soucet_host_write(static_cast<int>(handle), bytes, size));
    }

    bool close(Handle handle) override {
        return succeeded(soucet_host_close(static_cast<int>(handle)));
    }

    FileType fileType(Handle handle) override {
        return static_cast<FileType>(soucet_host_file_type(static_cast<int>(handle)));
    }

    std::int32_t lastError() override { return lastError_; }

    std::u16string_view moduleName() override { return webModuleName; }

    // A code address here is already an offset in the WebAssembly binary:
    // emscripten finds a return address from the engine's stack trace,
    // which gives the byte offset of the call in the module.
    std::uintptr_t moduleOffset(const void* codeAddress) override {
        return reinterpret_cast<std::uintptr_t>(codeAddress);
    }

    // No last-chance handler to ask here: the program always reports.
    void offerFailureToSystem(const void*) override {}

    [[noreturn]] void exitProcess(std::int32_t exitCode) override {
        soucet_host_exit(exitCode);
        // Stops the module: emscripten unwinds out of main.
        std::exit(exitCode);
    }

private:
    bool succeeded(int result) {
        if (result < 0) {
            lastError_ = -result;
            return false;
        }
        return true;
    }

    std::int32_t lastError_ = 0;
};

}  // namespace

Platform& hostPlatform() {
    static WebPlatform instance;
    return instance;
}

}  // namespace soucet::platform
