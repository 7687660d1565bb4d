// The totaling run: start-up, the read-echo-accumulate loop over the
// measurement file, the closing lines, the pause and the end of the process.
#pragma once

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
//
// Where doubles are computed as doubles (__FLT_EVAL_METHOD__ 0: x86-64,
// where they live in SSE2 registers), a double can only hold the rounded
// value, so the conversion is the rounding.  Elsewhere the reduction is a
// real store to memory, through a volatile double.  On 32-bit x86 (Linux
// i686, 32-bit Windows) doubles live on the x87 stack in the 80-bit format,
// and GCC's C++ compiler only offers "fast" excess precision there, under
// which a conversion to double need not round until the value happens to
// leave the stack: the value line, the total and the overflow test below
// could then see the unrounded value.  GCC 12 does emit a store and a
// reload for each conversion, but as a habit of its code generator, not a
// promise: built to keep the value on the stack (as
// -funsafe-math-optimizations does), the run fails on
// 1.7976931348623158e308, which stores as the largest double.  The volatile
// store makes the rounding a rule there at every optimisation level.
// Doubles in SSE2 registers (-mfpmath=sse) would force it too, but would
// make the 32-bit builds need an SSE2 processor for nothing else: every sum
// and product here is 80-bit, and this store is the one place where a value
// becomes a double.
[[gnu::always_inline]] inline double storeAsDouble(long double value) {
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ == 0
    const double rounded = static_cast<double>(value);
#else
    volatile double stored = static_cast<double>(value);
    const double rounded = stored;
#endif
    if (std::isinf(rounded) && !std::isinf(value)) [[unlikely]] {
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
    long double sum = static_cast<long double>(runningTotal) + static_cast<long double>(entryValue);
    return storeAsDouble(sum);
}

}  // namespace soucet
