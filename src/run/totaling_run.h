// The totaling run: start-up, the read-echo-accumulate loop over the
// measurement file, the closing lines, the pause and the end of the process.
#pragma once

#include "extended/extended.h"
#include "input/text_file.h"
#include "run/failures.h"

#include <cmath>
#include <cstdint>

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

// The cents of a number written with at most two decimals whose field is
// short: a plain token (see WrittenNumber) with 0 to 2 decimals and a value
// below 10^5 in magnitude (10^4 with a minus sign, whose field also holds
// the sign).  writeCents of them is the value line's field of the stored
// value: the same bytes as writeFixed with width 8 and 2 decimals.
//
// Why.  Let t = N / 10^f be the written number, |t| < 10^5, and v the
// double stored.  v comes from N (exact in 80 bits) by one 80-bit division
// by 10^f, then the store: |v - t| < |t| * (2^-64 + 2^-53) * (1 + 2^-53) <
// |t| * 2^-52.  Formatting turns |v| into m * 10^e (m = |v| and e = 0 below
// 10; else m in [1, 16) after a few divisions, each within 2^-64 relative),
// takes D = rint(m * 10^17), and prints the multiple of 0.01 nearest to D *
// 10^(e - 17), the larger at a tie.  That number is within |v| * 2^-60 +
// 10^(e - 17) of |v|, and 10^e <= max(1, |v|).  So what is rounded lies
// within 10^5 * 2^-51 < 10^-10 of |t|, which is itself a multiple of 0.01 and
// so by far the nearest one: the digits printed are t's.  The sign printed
// is v's sign bit, which is the token's (-0 too).  Formatting a finite value
// cannot fail.  The tests hold this to the formatting for every such number.
[[gnu::always_inline]] inline bool writtenCents(const WrittenNumber& written,
                                                std::uint32_t& cents) {
    constexpr std::uint64_t centsBelow = 10000000;  // |t| < 10^5
    if (written.fractionDigits < 0 || written.fractionDigits > 2 || written.digits >= centsBelow) {
        return false;
    }
    const auto digits = static_cast<std::uint32_t>(written.digits);
    cents = written.fractionDigits == 2 ? digits : digits * (written.fractionDigits == 1 ? 10 : 100);
    return cents < (written.negative ? centsBelow / 10 : centsBelow);
}

// The new running total: both widened exactly to 80 bits and added there,
// then stored.  Opposite infinities are an invalid operation.
[[gnu::always_inline]] inline double addToTotal(double runningTotal, double entryValue) {
    if (std::isinf(runningTotal) && std::isinf(entryValue) &&
        std::signbit(runningTotal) != std::signbit(entryValue)) [[unlikely]] {
        raiseInvalidOp();
    }
    const Extended sum = Extended(runningTotal) + Extended(entryValue);
    return storeAsDouble(sum);
}

}  // namespace soucet
