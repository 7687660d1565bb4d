// The failure classes, checkIo and the one outermost handler.
//
// A failure leaves the main flow at the point where it arises, as a C++
// exception of one of the classes below, and is caught only by the run's
// outermost handler, `reportFailure`.  Input and output never raise one
// themselves: they leave a code in `pendingIoError`, and `checkIo` after a
// guarded operation turns a non-zero code into an `EInOutError`.
#pragma once

#include "fault/fault.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace soucet {

// Nothing on the way from a failure to its report takes memory from the heap:
// a failure may be that memory has run out, and its report must still come
// out.  Messages are fixed texts or are kept inside the failure object.

// A text of at most `Capacity` code units, held in place.
template <std::size_t Capacity>
struct FixedText {
    static constexpr std::size_t capacity = Capacity;
    char16_t characters[capacity] = {};
    std::size_t length = 0;
    [[nodiscard]] std::u16string_view view() const { return {characters, length}; }

    // Appends the part, dropping whatever would not fit.
    void append(std::u16string_view part) {
        for (char16_t character : part) {
            if (length == capacity) {
                return;
            }
            characters[length++] = character;
        }
    }
};

using MessageText = FixedText<32>;

class Exception {
public:
    // `message` must be a text that lives as long as the program (a literal).
    Exception(std::u16string_view message, const void* address)
        : message_(message), address_(address) {}
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    virtual ~Exception() = default;

    // The name of the failure's own class, as the failure report prints it.
    [[nodiscard]] virtual std::u16string_view className() const { return u"Exception"; }
    [[nodiscard]] virtual std::u16string_view message() const { return message_; }
    // The code address the failure is reported at.
    [[nodiscard]] const void* address() const { return address_; }
    void setAddress(const void* address) { address_ = address; }

private:
    std::u16string_view message_;
    const void* address_;
};

class EInOutError : public Exception {
public:
    EInOutError(std::int32_t code, const void* address);
    [[nodiscard]] std::u16string_view className() const override { return u"EInOutError"; }
    [[nodiscard]] std::u16string_view message() const override { return message_.view(); }
    [[nodiscard]] std::int32_t ioErrorCode() const { return ioErrorCode_; }

private:
    std::int32_t ioErrorCode_;
    MessageText message_;
};

class EExternal : public Exception {
public:
    using Exception::Exception;
    [[nodiscard]] std::u16string_view className() const override { return u"EExternal"; }
};

class EMathError : public EExternal {
public:
    using EExternal::EExternal;
    [[nodiscard]] std::u16string_view className() const override { return u"EMathError"; }
};

class EOverflow : public EMathError {
public:
    explicit EOverflow(const void* address) : EMathError(u"Floating point overflow", address) {}
    [[nodiscard]] std::u16string_view className() const override { return u"EOverflow"; }
};

class EInvalidOp : public EMathError {
public:
    explicit EInvalidOp(const void* address)
        : EMathError(u"Invalid floating point operation", address) {}
    [[nodiscard]] std::u16string_view className() const override { return u"EInvalidOp"; }
};

class EHeapException : public Exception {
public:
    using Exception::Exception;
    [[nodiscard]] std::u16string_view className() const override { return u"EHeapException"; }
};

class EOutOfMemory : public EHeapException {
public:
    explicit EOutOfMemory(const void* address) : EHeapException(u"Out of memory", address) {}
    [[nodiscard]] std::u16string_view className() const override { return u"EOutOfMemory"; }
};

// The message of an EInOutError with the given code.
MessageText ioErrorMessage(std::int32_t code);

// Follows every guarded operation: returns when no I/O error is pending,
// otherwise takes the code and raises an EInOutError at the point just after
// this call.  (Each raising function of this header also takes the place of
// its call where the platform has no code addresses: platform/failure_site.h.)
void checkIo(SOUCET_FAILURE_SITE_PARAMETER);

// raiseOverflow, raiseInvalidOp and raiseOutOfMemory (fault/fault.h) raise
// EOverflow, EInvalidOp and the single EOutOfMemory failure at the point of
// their caller, where the failure was detected; they are defined here.

// Puts the abort path in place for a run: no failure reported yet, and a
// failure that the C++ runtime has no memory left to raise is reported all
// the same.  `startRun` calls it.
void installAbortPath();

// The single out-of-memory failure, placed at the caller: for a request for
// memory that failed somewhere the program cannot point to more closely.
SOUCET_NOMERGE const Exception& outOfMemoryHere(SOUCET_FAILURE_SITE_PARAMETER);

// The failure report for a failure: "Exception <class> in module <name> at
// <offset>." and the message with its full stop, as one CR LF-ended text,
// built in `storage`.
using ReportText = FixedText<512>;
void failureReport(const Exception& failure, ReportText& storage);

// The outermost handler: writes out standard output, writes the failure
// report to standard error and ends the process with exit code 1.
[[noreturn]] void reportFailure(const Exception& failure);

// True once a failure has been reported in this run.
bool failureReported();

}  // namespace soucet
