// The failure classes, checkIo and the one outermost handler.
//
// A failure leaves the main flow at the point where it arises, as a C++
// exception of one of the classes below, and is caught only by the run's
// outermost handler, `reportFailure`.  Input and output never raise one
// themselves: they leave a code in `pendingIoError`, and `checkIo` after a
// guarded operation turns a non-zero code into an `EInOutError`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace soucet {

class Exception {
public:
    Exception(std::u16string message, const void* address)
        : message_(std::move(message)), address_(address) {}
    virtual ~Exception() = default;

    // The name of the failure's own class, as the failure report prints it.
    [[nodiscard]] virtual std::u16string_view className() const { return u"Exception"; }
    [[nodiscard]] std::u16string_view message() const { return message_; }
    // The code address the failure is reported at.
    [[nodiscard]] const void* address() const { return address_; }
    void setAddress(const void* address) { address_ = address; }

private:
    std::u16string message_;
    const void* address_;
};

class EInOutError : public Exception {
public:
    EInOutError(std::int32_t code, const void* address);
    [[nodiscard]] std::u16string_view className() const override { return u"EInOutError"; }
    [[nodiscard]] std::int32_t ioErrorCode() const { return ioErrorCode_; }

private:
    std::int32_t ioErrorCode_;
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
std::u16string ioErrorMessage(std::int32_t code);

// Follows every guarded operation: returns when no I/O error is pending,
// otherwise takes the code and raises an EInOutError at the point just after
// this call.
void checkIo();

// Each call of a raising function must stay a call of its own, so that every
// place that detects a failure reports its own address: clang would otherwise
// merge identical calls that never return.
#if defined(__clang__)
#define SOUCET_NOMERGE [[clang::nomerge]]
#else
#define SOUCET_NOMERGE
#endif

// Raise the floating-point failures at the point of the caller, where the
// fault was detected.
SOUCET_NOMERGE [[noreturn]] void raiseOverflow();
SOUCET_NOMERGE [[noreturn]] void raiseInvalidOp();

// Makes the single EOutOfMemory object; `startRun` calls it once.
void prepareOutOfMemory();
// Raises that object at the point of the caller; it must have been made.
SOUCET_NOMERGE [[noreturn]] void raiseOutOfMemory();

// The failure report for a failure: "Exception <class> in module <name> at
// <offset>." and the message with its full stop, as one CR LF-ended text.
std::u16string failureReport(const Exception& failure);

// The outermost handler: writes out standard output, writes the failure
// report to standard error and ends the process with exit code 1.
[[noreturn]] void reportFailure(const Exception& failure);

}  // namespace soucet
