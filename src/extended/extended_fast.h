// The everyday stores of the software format from the processor's double
// arithmetic: the double that an 80-bit result gives when it is stored,
// found without the 80-bit result, where the processor's doubles allow it.
//
// The program stores nearly every 80-bit result at once: a number read
// (its digits' integer times or over a power of ten) and the new total (the
// sum of two doubles).  The stored double is the exact result rounded twice,
// first to the 64 bits of the format, then to the 53 of the double.  The
// double arithmetic rounds the exact result once, to 53 bits.  The two agree
// except where the first rounding lands exactly on a point halfway between
// two doubles that the exact result was not on; then ties to even may pick
// the other neighbour.  That needs the exact result within half a unit of
// the 64th bit (2^-11 of a double's unit) of such a halfway point.  Each
// operation here finds the double result and tells, in a few instructions,
// that it is clear of every halfway point by more than that; otherwise it
// declines (false), and the caller takes the integer path, which gives the
// same bits everywhere.
//
// The double result must be the correctly rounded one: IEEE binary64
// operations rounding to nearest, ties to even, each rounded on its own
// (FLT_EVAL_METHOD 0: no wider intermediate, as the x87's doubles would
// have), done by the processor rather than by library calls.  Where a build
// cannot say so at compile time, `binary64Stores` is false and every store
// takes the integer path.  (No operation here needs a fused multiply-add:
// the sum's error comes from additions, the quotient's remainder from
// integers, so a contraction of a product into a sum by the compiler cannot
// change what is computed.)
#pragma once

#include "extended/exact_powers.h"

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>

namespace soucet::soft {

inline constexpr bool binary64Stores =
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0 && !defined(__FAST_MATH__) && \
    !defined(SOUCET_SOFT_EXTENDED_INTEGERS_ONLY) && !defined(__SOFTFP__) &&        \
    !defined(__riscv_float_abi_soft) && !defined(__mips_soft_float) && !defined(_SOFT_FLOAT)
    std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::radix == 2 &&
    std::numeric_limits<double>::digits == 53 &&
    std::numeric_limits<double>::round_style == std::round_to_nearest;
#else
    false;
#endif

namespace double_stores {

inline constexpr std::uint64_t fivePower(int k) {
    std::uint64_t p = 1;
    for (int i = 0; i < k; ++i) {
        p *= 5;
    }
    return p;
}

struct ScaleEntry {
    std::uint64_t five;          // 5^k
    std::uint64_t productLimit;  // the largest n with n * 5^k below 2^64
    std::uint64_t window;        // see storeScaled: ceil(2047 * 5^k / 4096) - 1
};

inline constexpr ScaleEntry scaleEntry(int k) {
    const std::uint64_t five = fivePower(k);
    // 2047 * 5^22 is below 2^64.
    return {five, ~std::uint64_t{0} / five, (2047 * five + 4095) / 4096 - 1};
}

inline constexpr ScaleEntry scaleEntries[23] = {
    scaleEntry(0),  scaleEntry(1),  scaleEntry(2),  scaleEntry(3),  scaleEntry(4),  scaleEntry(5),
    scaleEntry(6),  scaleEntry(7),  scaleEntry(8),  scaleEntry(9),  scaleEntry(10), scaleEntry(11),
    scaleEntry(12), scaleEntry(13), scaleEntry(14), scaleEntry(15), scaleEntry(16), scaleEntry(17),
    scaleEntry(18), scaleEntry(19), scaleEntry(20), scaleEntry(21), scaleEntry(22),
};

// How storeScaled decided, for the tests that count the paths.
enum class ScaledPath : std::uint8_t {
    declined,  // the integer path: digits from 2^53, or a scale it does not take
    quotient,  // over 10^k, k <= 4: clear of halfway points by the argument below
    checked,   // over 10^k, 5 <= k <= 22, the remainder clear of the window
    nearHalf,  // over 10^k, 5 <= k <= 22, the remainder in the window: declined
    product,   // times 10^k, k <= 22, exact in 64 bits
};

// digits * 10^scale, rounded to 64 bits (as Extended::fromInteger(digits)
// times or over the table's 10^|scale|, which equals exactDoublePowersOfTen[|scale|])
// and then stored: the double in `stored`, without the sign (the stored
// value of the negated number is the negated double).
//
// Taken only with digits below 2^53, so that n = double(digits) is exact.
//
// Scale 0: n itself.
//
// Scale -k, 1 <= k <= 4: q = n / 10^k, with no further test.  Why: let x =
// n / 10^k, and suppose the first rounding gives a point m halfway between
// two doubles with x != m.  m = M * 2^f with M odd, 2^f half a double's
// unit at m; the first rounding moves x by at most half a unit of the 64th
// bit: |x - m| <= 2^(f - 11).  x - m = (n * 2^(-f-k) - M * 5^k) * 2^f / 5^k,
// and x < 2^53 / 10 puts m below 2^50, so f <= -4 <= -k and n * 2^(-f-k) is
// an integer; it differs from M * 5^k (x != m), so |x - m| >= 2^f / 5^k,
// more than 2^(f - 11) since 5^4 < 2^11.  So the first rounding never lands
// on a halfway point that x is not on, and both roundings give q, which is
// x rounded once.
//
// Scale -k, 5 <= k <= 22: q = n / 10^k, and the exact remainder decides.
// q is a normal double M * 2^g (2^52 <= M < 2^53; q is at least 10^-22,
// far above the subnormals), x = q + r / 10^k.  With s = -(g + k) (at least
// 1: q * 10^k < 2^53 (1 + 2^-52) and M >= 2^52 give 2^(g+k) < 2 / 5^k), r *
// 2^s = n * 2^s - M * 5^k =: D, an integer, and |r| <= 10^k * 2^g / 2 (q is
// x rounded to nearest) bounds |D| by 5^k / 2, below 2^51: D is the
// difference of the two products taken modulo 2^64, in which n * 2^s is 0
// once s >= 64 (quotients below about 2^-11).  x - q = D * 2^g / 5^k.
// Unless q is a power of two (declined: the unit below it is half as
// large), the halfway points next to x are q +- 2^g / 2, and the first
// rounding can only land on one (x not on it) if |x - q| >= 2^g / 2 - 2^g /
// 2^12, that is 4096 |D| >= 2047 * 5^k, |D| >= ceil(2047 * 5^k / 4096).
// Below that the first rounding stays between the halfway points around q,
// and the second gives q.  `window` is that bound less 1: |D| <= window is
// the test, as D + window <= 2 window without sign.
//
// Scale k, 1 <= k <= 22, with digits * 5^k below 2^64: the product
// digits * 5^k * 2^k has at most 64 significant bits, so the first rounding
// is exact and the store rounds the exact product once, as n * 10^k does.
[[gnu::always_inline]] inline ScaledPath storeScaledPath(std::uint64_t digits, std::int32_t scale,
                                                         double& stored) {
    if (digits >> 53 != 0) {
        return ScaledPath::declined;
    }
    const double n = static_cast<double>(static_cast<std::int64_t>(digits));
    if (scale <= 0) {
        const auto k = static_cast<std::uint32_t>(-scale);
        if (k <= 4) [[likely]] {
            stored = n / exactDoublePowersOfTen[k];
            return ScaledPath::quotient;
        }
        if (k > 22) {
            return ScaledPath::declined;
        }
        const double q = n / exactDoublePowersOfTen[k];
        const auto bits = std::bit_cast<std::uint64_t>(q);
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        if (fraction == 0) {
            return ScaledPath::declined;  // digits 0 (no normal q), or a power of two
        }
        const auto shift = static_cast<std::uint32_t>(1075 - static_cast<std::int32_t>(bits >> 52) -
                                                      static_cast<std::int32_t>(k));
        const std::uint64_t shifted = shift < 64 ? digits << shift : 0;
        const ScaleEntry& entry = scaleEntries[k];
        const std::uint64_t d = shifted - (fraction | (std::uint64_t{1} << 52)) * entry.five;
        if (d + entry.window > 2 * entry.window) {
            return ScaledPath::nearHalf;
        }
        stored = q;
        return ScaledPath::checked;
    }
    if (scale > 22 || digits > scaleEntries[scale].productLimit) {
        return ScaledPath::declined;
    }
    stored = n * exactDoublePowersOfTen[scale];
    return ScaledPath::product;
}

[[gnu::always_inline]] inline bool storeScaled(std::uint64_t digits, std::int32_t scale,
                                               double& stored) {
    const ScaledPath path = storeScaledPath(digits, scale, stored);
    return path != ScaledPath::declined && path != ScaledPath::nearHalf;
}

// a + b, both doubles, added in 80 bits and stored.
//
// s = a + b rounded once; e = (a + b) - s exactly (Knuth's TwoSum: six
// additions, exact for finite a and b under rounding to nearest, whatever
// their order).  Let u be s's unit.  The halfway points next to the exact
// x = s + e lie h = u / 2 away, on the side of a power-of-two s below it h =
// u / 4; the first rounding lands on one (x not on it) only if |e| >= h (1 -
// 2^-11), when x lies within half a unit of the 64th bit of it.  The test
// adds y = e (1 + 2^-10) (rounded: at least |e| (1 + 2^-10) (1 - 2^-53)) to
// s: s + y rounds to s only if |y| <= h on y's side, so |e| <= h / ((1 +
// 2^-10) (1 - 2^-53)) < h (1 - 2^-11).  Then x is clear of the halfway
// points and the store gives s.  (That holds where e is normal whenever it
// could reach h (1 - 2^-11): for s from 2^-1010, u / 2 is then at least
// 2^-1063.  Below 2^-1010 the sum of two doubles, a multiple of 2^-1074,
// has at most 64 bits: the first rounding is exact, the store rounds x
// once, and s is right whatever the test says; subnormal sums are exact.)
// If a + b overflows, or an operand is an infinity or a NaN, e is a NaN
// and s + y is no s: declined, and the integer path reports it.
//
// The test also turns away exact ties at 53 bits (|e| = h), which operands
// close in size make often: when x lies exactly halfway it needs 54 bits,
// the first rounding keeps it, and s is right.  So a sum the test turns
// away is taken all the same when it is exact in 64 bits: a and b are
// multiples of the unit of the one with the smaller exponent field E (a
// subnormal's unit is that of field 1, so its field 0 only widens the gap),
// and |a + b| < 2^(max E + 2 - 1023), so at most 54 + |Ea - Eb| bits: at
// most 64 for fields at most 10 apart.  Then the store rounds x once, as s
// is rounded, if s is finite (an overflow goes the long way).
[[gnu::always_inline]] inline bool storeSum(double a, double b, double& stored) {
    const double s = a + b;
    const double bRounded = s - a;
    const double e = (a - (s - bRounded)) + (b - bRounded);
    const double y = e * (1.0 + 0x1p-10);
    if (s + y != s) [[unlikely]] {
        const auto field = [](double d) {
            return static_cast<std::int32_t>((std::bit_cast<std::uint64_t>(d) >> 52) & 0x7FF);
        };
        const std::int32_t apart = field(a) - field(b);
        if (apart > 10 || apart < -10 || field(s) == 0x7FF) {
            return false;
        }
    }
    stored = s;
    return true;
}

}  // namespace double_stores

}  // namespace soucet::soft
