#include "run/failures.h"

#include "base/io_error.h"
#include "output/text_output.h"
#include "platform/platform.h"
#include "run/run_observations.h"
#include "run/totaling_run.h"

#include <cstdlib>
#include <exception>

namespace soucet {

namespace {

// The single out-of-memory failure.  It lives in static storage: making it
// needs no memory, at start or later.
EOutOfMemory outOfMemoryFailure(nullptr);

bool reported = false;

// The failure being raised, noted before it is thrown.  Throwing takes a
// little memory of the C++ runtime (its reserve when the heap is exhausted);
// should even that fail, the runtime gives up through its terminate handler,
// and the run's handler reports the failure from this note instead.
enum class Raising : std::uint8_t { none, ioError, overflow, invalidOp, outOfMemory };
struct RaisingNote {
    Raising kind = Raising::none;
    std::int32_t code = 0;
    const void* address = nullptr;
};
RaisingNote raising;

std::terminate_handler runtimeTerminate = nullptr;

// What the C++ runtime said of its exception state when the abort path was
// put in place (see installAbortPath).
volatile int uncaughtAtStart = 0;

[[noreturn]] void reportUnthrowableFailure() {
    RaisingNote note = raising;
    raising = {};
    if (!reported) {
        switch (note.kind) {
        case Raising::ioError: reportFailure(EInOutError(note.code, note.address));
        case Raising::overflow: reportFailure(EOverflow(note.address));
        case Raising::invalidOp: reportFailure(EInvalidOp(note.address));
        case Raising::outOfMemory: reportFailure(outOfMemoryFailure);
        case Raising::none: break;
        }
    }
    if (runtimeTerminate != nullptr) {
        runtimeTerminate();
    }
    std::abort();
}

}  // namespace

EInOutError::EInOutError(std::int32_t code, const void* address)
    : Exception(u"", address), ioErrorCode_(code), message_(ioErrorMessage(code)) {}

MessageText ioErrorMessage(std::int32_t code) {
    MessageText text;
    switch (code) {
    case 2: text.append(u"File not found"); break;
    // The system's code for a path that does not exist.
    case 3: text.append(u"Path not found"); break;
    case 4: text.append(u"Too many open files"); break;
    case 5: text.append(u"File access denied"); break;
    case 100: text.append(u"Read beyond end of file"); break;
    case 101: text.append(u"Disk full"); break;
    case 106: text.append(u"Invalid numeric input"); break;
    default: {
        text.append(u"I/O error ");
        char room[maxIntegerTextLength];
        for (char character : integerText(code, room)) {
            const char16_t wide = static_cast<unsigned char>(character);  // ASCII
            text.append(std::u16string_view(&wide, 1));
        }
        break;
    }
    }
    return text;
}

#if SOUCET_FAILURE_SITES
// The place the call passed (platform/failure_site.h).
#define SOUCET_AFTER_CALL SOUCET_FAILURE_SITE_ADDRESS
#define SOUCET_CALL_SITE SOUCET_FAILURE_SITE_ADDRESS
#else
#define SOUCET_AFTER_CALL __builtin_return_address(0)
// A call that never returns may be the last instruction of its caller, so
// its return address can lie past the caller's end: the byte before it is
// the call itself, inside the statement that detected the failure.
#define SOUCET_CALL_SITE (static_cast<const char*>(__builtin_return_address(0)) - 1)
#endif

// Kept out of line so that the return address is the point just after the
// call: every guarded statement fails at an address of its own.
__attribute__((noinline)) void checkIo(SOUCET_FAILURE_SITE_DEFINITION) {
    if (pendingIoError != 0) {
        std::int32_t code = takeIoError();
        raising = {Raising::ioError, code, SOUCET_AFTER_CALL};
        throw EInOutError(code, raising.address);
    }
}

__attribute__((noinline)) void raiseOverflow(SOUCET_FAILURE_SITE_DEFINITION) {
    raising = {Raising::overflow, 0, SOUCET_CALL_SITE};
    throw EOverflow(raising.address);
}

__attribute__((noinline)) void raiseInvalidOp(SOUCET_FAILURE_SITE_DEFINITION) {
    raising = {Raising::invalidOp, 0, SOUCET_CALL_SITE};
    throw EInvalidOp(raising.address);
}

void installAbortPath() {
    reported = false;
    raising = {};
    std::terminate_handler previous = std::set_terminate(reportUnthrowableFailure);
    if (previous != reportUnthrowableFailure) {
        runtimeTerminate = previous;
    }
    // The C++ runtime keeps a thread's exception state in thread-local
    // storage, which some targets (Windows) emulate with memory taken at the
    // thread's first use and end the process without it.  Used once now,
    // while memory is there, it is in place for the first failure raised.
    // (Its result is kept: the call is pure, and unused it would be left
    // out.)
    uncaughtAtStart = std::uncaught_exceptions();
}

__attribute__((noinline)) void raiseOutOfMemory(SOUCET_FAILURE_SITE_DEFINITION) {
    outOfMemoryFailure.setAddress(SOUCET_CALL_SITE);
    raising = {Raising::outOfMemory, 0, outOfMemoryFailure.address()};
    throw outOfMemoryFailure;
}

__attribute__((noinline)) const Exception& outOfMemoryHere(SOUCET_FAILURE_SITE_DEFINITION) {
    outOfMemoryFailure.setAddress(SOUCET_CALL_SITE);
    return outOfMemoryFailure;
}

void failureReport(const Exception& failure, ReportText& storage) {
    auto& host = platform::platform();
    static constexpr char16_t hexDigits[] = u"0123456789ABCDEF";
    auto offset = static_cast<std::uint32_t>(host.moduleOffset(failure.address()));
    char16_t address[8];
    for (int i = 7; i >= 0; --i) {
        address[i] = hexDigits[offset & 0xF];
        offset >>= 4;
    }
    std::u16string_view message = failure.message();
    storage.length = 0;
    storage.append(u"Exception ");
    storage.append(failure.className());
    storage.append(u" in module ");
    storage.append(host.moduleName());
    storage.append(u" at ");
    storage.append(std::u16string_view(address, 8));
    storage.append(u".\r\n");
    storage.append(message);
    if (!message.empty() && message.back() != u'.') {
        storage.append(u".");
    }
    storage.append(u"\r\n");
}

namespace {

// Static, not on the stack: the report is written when the stack may be all
// but used up as well.
ReportText reportText;
// Every narrow code page takes at most three bytes for a UTF-16 code unit.
char reportBytes[ReportText::capacity * 3];

void writeReport(const Exception& failure) {
    observeFailure(failure);
    auto& host = platform::platform();
    failureReport(failure, reportText);
    platform::Handle handle = host.standardHandle(platform::StandardStream::error);
    if (handle == platform::invalidHandle) {
        return;
    }
    std::size_t size =
        host.narrow(platform::CodePage::oem, reportText.view(), reportBytes, sizeof reportBytes);
    host.write(handle, reinterpret_cast<const std::uint8_t*>(reportBytes),
               static_cast<std::uint32_t>(size));
    static constexpr std::uint8_t lineEnd[2] = {'\r', '\n'};
    host.write(handle, lineEnd, 2);
}

}  // namespace

bool failureReported() { return reported; }

namespace {

// The failure of the write-out before a report, placed just after the call
// of this function in `reportFailure`.  It is made in place rather than
// raised: nothing on the way to a report may need memory.
__attribute__((noinline)) EInOutError writeOutFailure(SOUCET_FAILURE_SITE_PARAMETER) {
    return EInOutError(takeIoError(), SOUCET_AFTER_CALL);
}

}  // namespace

void reportFailure(const Exception& failure) {
    reported = true;
    raising = {};
    // The system's last-chance handling has the first word: a debugger may
    // take the failure over, and then the process is left to it unreported.
    platform::platform().offerFailureToSystem(failure.address());
    // What standard output still holds goes out before the report.  A code
    // left by that write-out (or still pending) is a failure of its own, and
    // it is reported instead.
    flushOutput(standardOutput);
    if (pendingIoError != 0) {
        writeReport(writeOutFailure());
        endRun(1);
    }
    writeReport(failure);
    endRun(1);
}

}  // namespace soucet
