// Extended: the 80-bit extended real every value of the program is computed
// in (a 64-bit significand with an explicit integer bit, a 15-bit exponent),
// rounded to nearest with ties to even, with gradual underflow to denormals
// and infinities where the result leaves the range.
//
// Two implementations give the same bits for every operation here: the x87
// itself on x86 targets, and one in integer arithmetic on any other target
// or on x86 when built with SOUCET_SOFT_EXTENDED (CMake's option of that
// name).  Nothing outside this module knows which one it has.
//
// The operations, each one rounding of the exact result:
//   Extended(double)             exact
//   Extended::fromInteger(n)     exact, n an unsigned 64-bit integer
//   Extended::fromScaled(s, e)   s * 2^e, which the format must hold exactly
//   Extended::fromFields(...)    from sign, exponent field and significand
//   + - * /, unary -, abs()      as the x87 gives them under the program's
//                                control word (see setArithmeticMode)
//   == != < <= > >=              ordered comparisons; a NaN is unordered
//   toDouble()                   one rounding to a double, as the x87's store:
//                                a finite value beyond the double range gives
//                                an infinity, a tiny one a subnormal double
//   roundToInteger()             nearest 64-bit integer, ties to even, as the
//                                x87's integer store; INT64_MIN (the x87's
//                                "integer indefinite") outside the range
//   significand(), exponentField(), isNegative(): the value's fields
//
// And two stores fused with the operation before them, for the everyday
// cases only: storeSumQuickly(a, b, stored) and storeScaledQuickly(digits,
// scale, stored) give the double that Extended(a) + Extended(b), or
// Extended::fromInteger(digits) times or over 10^|scale| (|scale| <= 22),
// stores as, and true; or false, and the caller computes it the usual way.
// On the x87 they are always false (its operations are single instructions
// already); the software format takes them from the processor's double
// arithmetic where that is IEEE binary64 rounding to nearest
// (extended/extended_fast.h).  `arithmetic` tells a build which it has; only
// this module and the tests branch on it.
//
// exactPowerOfTen(k), k from 0 to 22: 10^k (exact) in the form the
// arithmetic takes cheapest as an operand: the x87 a double, which its
// instructions widen for free; the software format a value already in the
// format.
#pragma once

#include "extended/exact_powers.h"

#include <cstdint>

namespace soucet {

inline constexpr int extendedExponentBias = 16383;
inline constexpr int extendedExponentMax = 0x7FFF;  // infinities and NaNs

enum class Arithmetic : std::uint8_t {
    x87,                  // the x87 itself
    softwareIntegers,     // the software format, in integer arithmetic only
    softwareWithDoubles,  // the same, the everyday stores from binary64 doubles
};

}  // namespace soucet

#if defined(SOUCET_SOFT_EXTENDED)
#include "extended/extended_soft.h"
namespace soucet {
using soft::Extended;
using soft::setArithmeticMode;

inline constexpr Arithmetic arithmetic =
    soft::binary64Stores ? Arithmetic::softwareWithDoubles : Arithmetic::softwareIntegers;

[[gnu::always_inline]] inline bool storeSumQuickly(double a, double b, double& stored) {
    if constexpr (soft::binary64Stores) {
        return soft::double_stores::storeSum(a, b, stored);
    } else {
        return false;
    }
}

[[gnu::always_inline]] inline bool storeScaledQuickly(std::uint64_t digits, std::int32_t scale,
                                                      double& stored) {
    if constexpr (soft::binary64Stores) {
        return soft::double_stores::storeScaled(digits, scale, stored);
    } else {
        return false;
    }
}

namespace soft {
inline constexpr auto exactPowersOfTen = [] {
    struct Table {
        Extended entries[23];
    } table{};
    for (int k = 0; k < 23; ++k) {
        table.entries[k] = Extended(exactDoublePowersOfTen[k]);
    }
    return table;
}();
}  // namespace soft

[[gnu::always_inline]] constexpr Extended exactPowerOfTen(std::int32_t k) {
    return soft::exactPowersOfTen.entries[k];
}
}  // namespace soucet
#define SOUCET_EXTENDED_IS_X87 0
#elif defined(__i386__) || defined(__x86_64__)
#include "extended/extended_x87.h"
namespace soucet {
using x87::Extended;
using x87::setArithmeticMode;

inline constexpr Arithmetic arithmetic = Arithmetic::x87;

[[gnu::always_inline]] inline bool storeSumQuickly(double, double, double&) { return false; }
[[gnu::always_inline]] inline bool storeScaledQuickly(std::uint64_t, std::int32_t, double&) {
    return false;
}

[[gnu::always_inline]] constexpr Extended exactPowerOfTen(std::int32_t k) {
    return Extended(exactDoublePowersOfTen[k]);
}
}  // namespace soucet
#define SOUCET_EXTENDED_IS_X87 1
#else
#error "no x87 here: build with SOUCET_SOFT_EXTENDED (CMake sets it on any target but x86)"
#endif
