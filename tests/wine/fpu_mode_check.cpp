// Checks that the platform layer really sets the x87 unit up for the run:
// 64-bit significand, rounding to nearest (ties to even), overflow masked.
//
// 64-bit Windows starts a thread with a 53-bit significand, which would make
// every decimal conversion and every sum silently inexact; wine starts it
// with 64 bits, so under wine a run of the program alone cannot show that the
// switch takes effect.  This check therefore first puts the unit into a state
// that is wrong in every respect that matters (53-bit significand, rounding
// upwards, overflow and division by zero unmasked) and then lets the platform
// layer set it.
#include "platform/platform.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

int failures = 0;

void expect(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

}  // namespace

int main() {
    const std::uint16_t wrongMode = 0x0A73;
    asm volatile("fnclex\n\tfldcw %0" : : "m"(wrongMode));

    soucet::platform::hostPlatform().setFloatingPointMode();

    volatile long double one = 1.0L;
    volatile long double bit60 = 0x1p-60L;
    volatile long double half = 0x1p-64L;  // half a unit in the last place of 1
    volatile long double aboveHalf = 0x1p-64L + 0x1p-80L;
    volatile long double huge = 0x1p16000L;

    long double sum = one + bit60;
    expect(sum - one == 0x1p-60L, "(1 + 2^-60) - 1 is 2^-60 with a 64-bit significand");
    long double tie = one + half;
    expect(tie == 1.0L, "1 + 2^-64 is a tie and goes to the even neighbour 1");
    long double above = one + aboveHalf;
    expect(above == 1.0L + 0x1p-63L, "1 + 2^-64 + 2^-80 goes to the nearest neighbour above");
    long double product = huge * huge;  // would trap with overflow unmasked
    expect(std::isinf(product), "an overflowing product is infinity, not a trap");

    if (failures == 0) {
        std::puts("x87 mode: 64-bit significand, round to nearest, exceptions masked: ok");
    }
    return failures == 0 ? 0 : 1;
}
