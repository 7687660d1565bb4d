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
