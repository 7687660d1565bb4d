// The operating-system services soucet uses, behind one small interface.
//
// Everything the program needs from its host goes through `Platform`: the
// standard handles, opening, reading, writing and closing files, telling a
// console from a file or a pipe, the error code of the last failed call, the
// narrow code pages, temporary memory, the floating-point unit and the end of
// the process.  The program itself only ever calls `platform()`; tests install
// a replacement with `setPlatform` to inject failures and count calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace soucet::platform {

// An operating-system handle: on POSIX a file descriptor, on Windows the
// HANDLE's value (INVALID_HANDLE_VALUE is -1).
using Handle = std::intptr_t;
inline constexpr Handle invalidHandle = -1;

enum class StandardStream { input, output, error };

// What a handle is connected to.  `unknown` is the unusable case: the type
// could not be determined.
enum class FileType : std::uint32_t { unknown = 0, disk = 1, character = 2, pipe = 3 };

// The narrow character sets texts are converted to: the ANSI code page for
// the report, the OEM code page for the failure report.
enum class CodePage { ansi, oem };

// Error codes the rest of the program gives a meaning to.
namespace error {
inline constexpr std::int32_t fileNotFound = 2;
inline constexpr std::int32_t pathNotFound = 3;
inline constexpr std::int32_t tooManyOpenFiles = 4;
inline constexpr std::int32_t accessDenied = 5;
inline constexpr std::int32_t readFault = 31;
inline constexpr std::int32_t diskFull = 101;
inline constexpr std::int32_t brokenPipe = 109;
inline constexpr std::int32_t pipeClosing = 232;
}  // namespace error

class Platform {
public:
    virtual ~Platform() = default;

    // Called once, first thing in the process: prepares the process for a
    // console run (on POSIX: notes which standard descriptors are closed and
    // makes writes to a vanished pipe reader fail with a code).
    virtual void startProcess() = 0;

    // The process's handle for a standard stream, or `invalidHandle` with
    // `lastError()` telling why.
    virtual Handle standardHandle(StandardStream stream) = 0;

    // Opens an existing file read-only, sharing it with readers only.
    // Returns `invalidHandle` on failure, with `lastError()` telling why.
    virtual Handle openForRead(std::u16string_view name) = 0;

    // Reads at most `size` bytes.  `delivered` is 0 at the end of the data.
    virtual bool read(Handle handle, std::uint8_t* buffer, std::uint32_t size,
                      std::uint32_t& delivered) = 0;

    // Writes the whole block: a system call that takes only part of it is
    // followed by another for the rest, so that success means every byte was
    // written.  A call that takes nothing fails the write, with the system's
    // code or, when the system gives none, an I/O error code of the
    // implementation's own (POSIX: that of EIO; Windows: ERROR_WRITE_FAULT).
    virtual bool write(Handle handle, const std::uint8_t* bytes, std::uint32_t size) = 0;

    virtual bool close(Handle handle) = 0;

    virtual FileType fileType(Handle handle) = 0;

    // The error code of the last failed call above.
    virtual std::int32_t lastError() = 0;

    // Converts UTF-16 text to bytes of a narrow code page.  Returns the number
    // of bytes the conversion gives; writes them only when `out` is not null
    // (then `capacity` must be at least that number).
    virtual std::size_t narrow(CodePage page, std::u16string_view text, char* out,
                               std::size_t capacity) = 0;

    // Converts bytes of a narrow code page to UTF-16.  `out` must have room
    // for `size` code units; returns the number written.
    virtual std::size_t widen(CodePage page, const std::uint8_t* bytes, std::size_t size,
                              char16_t* out) = 0;

    // Temporary memory for one operation; null when none can be had.
    virtual void* allocate(std::size_t size) = 0;
    virtual void release(void* block) = 0;

    // Sets the floating-point unit to 64-bit precision and rounding to
    // nearest, ties to even, with every exception masked.
    virtual void setFloatingPointMode() = 0;

    // The file name, without its directory, of the running executable, and
    // the offset of a code address from where that executable is loaded.
    virtual std::u16string_view moduleName() = 0;
    virtual std::uintptr_t moduleOffset(const void* codeAddress) = 0;

    // Offers a failure of the run to the system's own last-chance handling
    // before the program reports it.  Returns when the program is to write
    // its failure report; otherwise the system takes the failure over (on
    // Windows: a debugger claims it) and ends the process with a status of
    // its own, and the call does not return.
    virtual void offerFailureToSystem(const void* failureAddress) = 0;

    [[noreturn]] virtual void exitProcess(std::int32_t exitCode) = 0;
};

namespace detail {
// The platform in use once known; null before the first use and after a
// replacement is taken away.
extern Platform* current;
Platform& useHostPlatform();
}  // namespace detail

// The platform in use: the host's own unless a test has installed another.
// In place, since every block read or written asks for it.
inline Platform& platform() {
    return detail::current != nullptr ? *detail::current : detail::useHostPlatform();
}

// Installs a replacement (null restores the host's own).  For tests.
void setPlatform(Platform* replacement);

// The host's own implementation.
Platform& hostPlatform();

}  // namespace soucet::platform
