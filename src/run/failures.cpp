#include "run/failures.h"

#include "input/io_error.h"
#include "output/report_writer.h"
#include "platform/platform.h"
#include "run/totaling_run.h"

#include <exception>
#include <string>

namespace soucet {

namespace {

std::u16string widenAscii(std::string_view text) { return {text.begin(), text.end()}; }

// The single out-of-memory failure, made while memory is still there.
std::exception_ptr outOfMemoryFailure;
EOutOfMemory* outOfMemoryObject = nullptr;

}  // namespace

EInOutError::EInOutError(std::int32_t code, const void* address)
    : Exception(ioErrorMessage(code), address), ioErrorCode_(code) {}

std::u16string ioErrorMessage(std::int32_t code) {
    switch (code) {
    case 2: return u"File not found";
    // The system's code for a path that does not exist.
    case 3: return u"Path not found";
    case 4: return u"Too many open files";
    case 5: return u"File access denied";
    case 100: return u"Read beyond end of file";
    case 101: return u"Disk full";
    case 106: return u"Invalid numeric input";
    default: return u"I/O error " + widenAscii(std::to_string(code));
    }
}

// Kept out of line so that the return address is the point just after the
// call: every guarded statement fails at an address of its own.
__attribute__((noinline)) void checkIo() {
    if (pendingIoError != 0) {
        std::int32_t code = takeIoError();
        throw EInOutError(code, __builtin_return_address(0));
    }
}

// A call that never returns may be the last instruction of its caller, so
// its return address can lie past the caller's end: the byte before it is
// the call itself, inside the statement that detected the failure.
#define SOUCET_CALL_SITE (static_cast<const char*>(__builtin_return_address(0)) - 1)

__attribute__((noinline)) void raiseOverflow() { throw EOverflow(SOUCET_CALL_SITE); }

__attribute__((noinline)) void raiseInvalidOp() { throw EInvalidOp(SOUCET_CALL_SITE); }

void prepareOutOfMemory() {
    if (outOfMemoryObject != nullptr) {
        return;
    }
    outOfMemoryFailure = std::make_exception_ptr(EOutOfMemory(nullptr));
    try {
        std::rethrow_exception(outOfMemoryFailure);
    } catch (EOutOfMemory& failure) {
        outOfMemoryObject = &failure;
    }
}

__attribute__((noinline)) void raiseOutOfMemory() {
    outOfMemoryObject->setAddress(SOUCET_CALL_SITE);
    std::rethrow_exception(outOfMemoryFailure);
}

std::u16string failureReport(const Exception& failure) {
    auto& host = platform::platform();
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    auto offset = static_cast<std::uint32_t>(host.moduleOffset(failure.address()));
    char16_t address[8];
    for (int i = 7; i >= 0; --i) {
        address[i] = static_cast<char16_t>(hexDigits[offset & 0xF]);
        offset >>= 4;
    }
    std::u16string_view message = failure.message();
    std::u16string report = u"Exception ";
    report += failure.className();
    report += u" in module ";
    report += host.moduleName();
    report += u" at ";
    report.append(address, 8);
    report += u".\r\n";
    report += message;
    if (!message.empty() && message.back() != u'.') {
        report += u'.';
    }
    report += u"\r\n";
    return report;
}

namespace {

void writeReport(const Exception& failure) {
    auto& host = platform::platform();
    std::u16string report = failureReport(failure);
    platform::Handle handle = host.standardHandle(platform::StandardStream::error);
    if (handle == platform::invalidHandle) {
        return;
    }
    std::string bytes(host.narrow(platform::CodePage::oem, report, nullptr, 0), '\0');
    host.narrow(platform::CodePage::oem, report, bytes.data(), bytes.size());
    host.write(handle, reinterpret_cast<const std::uint8_t*>(bytes.data()),
               static_cast<std::uint32_t>(bytes.size()));
    static constexpr std::uint8_t lineEnd[2] = {'\r', '\n'};
    host.write(handle, lineEnd, 2);
}

}  // namespace

void reportFailure(const Exception& failure) {
    // The system's last-chance handling has the first word: a debugger may
    // take the failure over, and then the process is left to it unreported.
    platform::platform().offerFailureToSystem(failure.address());
    try {
        // What standard output still holds goes out before the report.
        flushOutput(standardOutput);
        checkIo();
    } catch (const Exception& writeOutFailure) {
        writeReport(writeOutFailure);
        endRun(1);
    }
    writeReport(failure);
    endRun(1);
}

}  // namespace soucet
