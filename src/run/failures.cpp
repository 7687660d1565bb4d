#include "run/failures.h"

#include "input/io_error.h"
#include "output/report_writer.h"
#include "platform/platform.h"
#include "run/totaling_run.h"

#include <exception>

namespace soucet {

namespace {

// The single out-of-memory failure, made while memory is still there.
std::exception_ptr outOfMemoryFailure;
EOutOfMemory* outOfMemoryObject = nullptr;

bool reported = false;

// Appends to a text held in place, dropping whatever would not fit.
template <typename Text>
void append(Text& text, std::u16string_view part) {
    for (char16_t character : part) {
        if (text.length == Text::capacity) {
            return;
        }
        text.characters[text.length++] = character;
    }
}

}  // namespace

EInOutError::EInOutError(std::int32_t code, const void* address)
    : Exception(u"", address), ioErrorCode_(code), message_(ioErrorMessage(code)) {}

MessageText ioErrorMessage(std::int32_t code) {
    MessageText text;
    switch (code) {
    case 2: append(text, u"File not found"); break;
    // The system's code for a path that does not exist.
    case 3: append(text, u"Path not found"); break;
    case 4: append(text, u"Too many open files"); break;
    case 5: append(text, u"File access denied"); break;
    case 100: append(text, u"Read beyond end of file"); break;
    case 101: append(text, u"Disk full"); break;
    case 106: append(text, u"Invalid numeric input"); break;
    default: {
        append(text, u"I/O error ");
        if (code < 0) {
            append(text, u"-");
        }
        // The magnitude as an unsigned number: the smallest code has no
        // positive counterpart.
        std::uint32_t magnitude =
            code < 0 ? 0U - static_cast<std::uint32_t>(code) : static_cast<std::uint32_t>(code);
        char16_t digits[10];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count > 0) {
            append(text, std::u16string_view(&digits[--count], 1));
        }
        break;
    }
    }
    return text;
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

void installAbortPath() {
    reported = false;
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

__attribute__((noinline)) const Exception& outOfMemoryHere() {
    outOfMemoryObject->setAddress(SOUCET_CALL_SITE);
    return *outOfMemoryObject;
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
    append(storage, u"Exception ");
    append(storage, failure.className());
    append(storage, u" in module ");
    append(storage, host.moduleName());
    append(storage, u" at ");
    append(storage, std::u16string_view(address, 8));
    append(storage, u".\r\n");
    append(storage, message);
    if (!message.empty() && message.back() != u'.') {
        append(storage, u".");
    }
    append(storage, u"\r\n");
}

namespace {

// Static, not on the stack: the report is written when the stack may be all
// but used up as well.
ReportText reportText;
// Every narrow code page takes at most three bytes for a UTF-16 code unit.
char reportBytes[ReportText::capacity * 3];

void writeReport(const Exception& failure) {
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

void reportFailure(const Exception& failure) {
    reported = true;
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
