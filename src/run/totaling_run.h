// The totaling run: start-up, the read-echo-accumulate loop over the
// measurement file, the closing lines, the pause and the end of the process.
#pragma once

#include "extended/extended.h"
#include "input/decimal.h"
#include "input/text_file.h"
#include "run/failures.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace soucet {

// Prepares the process; runs before anything else.
void startRun();

// Closes the standard streams (writing out standard output) and ends the
// process with the exit code.
[[noreturn]] void endRun(std::int32_t exitCode);

// The whole program: startRun, the main flow, and any failure reported by
// the one outermost handler.  Never returns.
[[noreturn]] void runProgram();

// Reduces an 80-bit value to a double (to nearest, ties to even), as every
// stored value is; a finite value beyond the double range is an overflow
// failure.  Inlined, so that each store fails at an address of its own.
// (On 32-bit x86 the conversion is a real store to memory: see
// Extended::toDouble.)
[[gnu::always_inline]] inline double storeAsDouble(Extended value) {
    const double rounded = value.toDouble();
    if (std::isinf(rounded) && !value.isInfinite()) [[unlikely]] {
        raiseOverflow();
    }
    return rounded;
}

// An entry's value as readValue gives it with StoredTokenValue: the
// stored double of a plain token whose store the build has quickly
// (storeScaledQuickly: its digits times 10^(exponent - fraction digits),
// which plainTokenValue computes with one multiplication or division by
// the table's exact power of ten for |scale| <= 22; the stored value of the
// negated number is the negated double), else the 80-bit value, still to
// be stored.  Where the build has no quick store (storeScaledQuickly always
// false) this is the 80-bit value every time, and the same code as storing
// it at once.
struct EntryValue {
    Extended value;
    double stored;
    bool isStored;

    explicit EntryValue(Extended v) : value(v), stored(0.0), isStored(false) {}
    explicit EntryValue(double d) : value(Extended(0.0)), stored(d), isStored(true) {}
};

struct StoredTokenValue {
    [[gnu::always_inline]] EntryValue operator()(const PlainToken& token) const {
        double stored;
        if (storeScaledQuickly(token.digits, token.exponent - token.fractionDigits, stored))
            [[likely]] {
            return EntryValue(token.negative ? -stored : stored);
        }
        return EntryValue(plainTokenValue(token));
    }
};

// The stored double of an entry's value: storeAsDouble of an 80-bit one.
[[gnu::always_inline]] inline double storeEntryValue(const EntryValue& read) {
    return read.isStored ? read.stored : storeAsDouble(read.value);
}

// The new running total: both widened exactly to 80 bits and added there,
// then stored.  Opposite infinities are an invalid operation; a sum of two
// finite doubles that is too large to store is an overflow (in 80 bits it
// is finite: at most twice the largest double).  Both are looked for only
// when the stored sum is not finite: opposite infinities make a NaN, which
// no other sum of stored values gives, and any other infinite operand an
// infinity, stored without a fault.
[[gnu::always_inline]] inline double addToTotal(double runningTotal, double entryValue) {
    // The everyday sum's stored double, where the build has it quickly
    // (never an infinity or a NaN: those go the long way).
    double stored;
    if (storeSumQuickly(runningTotal, entryValue, stored)) [[likely]] {
        return stored;
    }
    const double rounded = (Extended(runningTotal) + Extended(entryValue)).toDouble();
    // Not finite: an infinity or a NaN (the comparison fails for both).
    if (!(std::fabs(rounded) <= std::numeric_limits<double>::max())) [[unlikely]] {
        if (std::isinf(runningTotal) && std::isinf(entryValue) &&
            std::signbit(runningTotal) != std::signbit(entryValue)) {
            raiseInvalidOp();
        }
        if (std::isinf(rounded) && std::isfinite(runningTotal) && std::isfinite(entryValue)) {
            raiseOverflow();
        }
    }
    return rounded;
}

}  // namespace soucet
