// The powers of ten, in each form the program computes with, and the
// scaling of an 80-bit value by a power of ten.
//
// One family of tables, each entry the same number in another form:
// - powersOfTen: 10^0 to 10^19 as 64-bit integers (exact);
// - powersOfTenP: P[k] = 10^k, k from 0 to 31, the 80-bit value nearest to
//   it (exact up to 10^27); the scaling's first factor;
// - exactDoublePowersOfTen (extended/exact_powers.h) and exactPowerOfTen
//   (extended/extended.h, the form the arithmetic takes cheapest): 10^0 to
//   10^22, the powers a double holds exactly, the same values as those P
//   entries;
// - powerOfTenReciprocals: x / 10^p as a multiplication, for integers;
// - Q[k] = 10^(32k) and R[k] = 10^(512k) (powers_of_ten.cpp): the scaling's
//   second and third factors.
// The reader scales the digits it read by them, the formatter scales a value
// into its digits by them, and both make integers of digits with them.
#pragma once

#include "extended/extended.h"
#include "extended/uint128.h"

#include <cstdint>

namespace soucet {

inline constexpr std::uint64_t powersOfTen[20] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

// P[k]: the 80-bit value nearest to 10^k, written as significand and binary
// exponent.
inline constexpr Extended powersOfTenP[32] = {
    Extended::fromScaled(0x8000000000000000, -63),  // 10^0
    Extended::fromScaled(0xA000000000000000, -60),  // 10^1
    Extended::fromScaled(0xC800000000000000, -57),  // 10^2
    Extended::fromScaled(0xFA00000000000000, -54),  // 10^3
    Extended::fromScaled(0x9C40000000000000, -50),  // 10^4
    Extended::fromScaled(0xC350000000000000, -47),  // 10^5
    Extended::fromScaled(0xF424000000000000, -44),  // 10^6
    Extended::fromScaled(0x9896800000000000, -40),  // 10^7
    Extended::fromScaled(0xBEBC200000000000, -37),  // 10^8
    Extended::fromScaled(0xEE6B280000000000, -34),  // 10^9
    Extended::fromScaled(0x9502F90000000000, -30),  // 10^10
    Extended::fromScaled(0xBA43B74000000000, -27),  // 10^11
    Extended::fromScaled(0xE8D4A51000000000, -24),  // 10^12
    Extended::fromScaled(0x9184E72A00000000, -20),  // 10^13
    Extended::fromScaled(0xB5E620F480000000, -17),  // 10^14
    Extended::fromScaled(0xE35FA931A0000000, -14),  // 10^15
    Extended::fromScaled(0x8E1BC9BF04000000, -10),  // 10^16
    Extended::fromScaled(0xB1A2BC2EC5000000, -7),   // 10^17
    Extended::fromScaled(0xDE0B6B3A76400000, -4),   // 10^18
    Extended::fromScaled(0x8AC7230489E80000, 0),    // 10^19
    Extended::fromScaled(0xAD78EBC5AC620000, 3),    // 10^20
    Extended::fromScaled(0xD8D726B7177A8000, 6),    // 10^21
    Extended::fromScaled(0x878678326EAC9000, 10),   // 10^22
    Extended::fromScaled(0xA968163F0A57B400, 13),   // 10^23
    Extended::fromScaled(0xD3C21BCECCEDA100, 16),   // 10^24
    Extended::fromScaled(0x84595161401484A0, 20),   // 10^25
    Extended::fromScaled(0xA56FA5B99019A5C8, 23),   // 10^26
    Extended::fromScaled(0xCECB8F27F4200F3A, 26),   // 10^27
    Extended::fromScaled(0x813F3978F8940984, 30),   // 10^28
    Extended::fromScaled(0xA18F07D736B90BE5, 33),   // 10^29
    Extended::fromScaled(0xC9F2C9CD04674EDF, 36),   // 10^30
    Extended::fromScaled(0xFC6F7C4045812296, 39),   // 10^31
};

namespace powers_of_ten_detail {
constexpr bool tablesAgree() {
    for (int k = 0; k < 20; ++k) {
        if (Extended::fromInteger(powersOfTen[k]) != powersOfTenP[k]) {
            return false;
        }
    }
    for (int k = 0; k < 23; ++k) {
        if (Extended(exactDoublePowersOfTen[k]) != powersOfTenP[k] ||
            exactPowerOfTen(k) != powersOfTenP[k]) {
            return false;
        }
    }
    return true;
}
static_assert(tablesAgree(), "every table must hold the same powers of ten");
}  // namespace powers_of_ten_detail

// Division by 10^p (p >= 1) as a multiplication: for x below 2^62, x / d is
// x * M / 2^(64 + s) rounded down, with M = ceil(2^(64 + s) / d) and s the
// smallest shift with 2^(s + 2) >= d.  Proof: x * M / 2^(64 + s) = x / d +
// x * f / 2^(64 + s) with 0 <= f < 1, and the excess is below 2^62 /
// 2^(64 + s) = 2^-(s + 2) <= 1 / d, too little to reach the next whole
// number from x / d, whose fraction is at most (d - 1) / d.  Since 2^s < d,
// M < 2^(64 + s) / d + 1 fits 64 bits.
struct Reciprocal {
    std::uint64_t multiplier;
    int shift;
};

constexpr Reciprocal reciprocalOf(std::uint64_t d) {
    int s = 0;
    while ((std::uint64_t{1} << (s + 2)) < d) {
        ++s;
    }
    const Uint128 scale = Uint128{1} << (64 + s);
    return {static_cast<std::uint64_t>((scale + d - 1) / d), s};
}

// Entry p for 10^p; entry 0 is not used.
// clang-format off
inline constexpr Reciprocal powerOfTenReciprocals[19] = {
    {0, 0},
    reciprocalOf(powersOfTen[1]),  reciprocalOf(powersOfTen[2]),  reciprocalOf(powersOfTen[3]),
    reciprocalOf(powersOfTen[4]),  reciprocalOf(powersOfTen[5]),  reciprocalOf(powersOfTen[6]),
    reciprocalOf(powersOfTen[7]),  reciprocalOf(powersOfTen[8]),  reciprocalOf(powersOfTen[9]),
    reciprocalOf(powersOfTen[10]), reciprocalOf(powersOfTen[11]), reciprocalOf(powersOfTen[12]),
    reciprocalOf(powersOfTen[13]), reciprocalOf(powersOfTen[14]), reciprocalOf(powersOfTen[15]),
    reciprocalOf(powersOfTen[16]), reciprocalOf(powersOfTen[17]), reciprocalOf(powersOfTen[18]),
};
// clang-format on

// x / 10^p for x below 2^62 and p from 1 to 18.
[[gnu::always_inline]] inline std::uint64_t divideByPowerOfTen(std::uint64_t x, std::int32_t p) {
    const Reciprocal r = powerOfTenReciprocals[p];
    return static_cast<std::uint64_t>((Uint128{x} * r.multiplier) >> 64) >> r.shift;
}

// v times 10^exponent, with at most three rounded table factors, P, Q and R
// (a division for a negative exponent).  Leaving the 80-bit range upwards is
// an overflow failure; an exponent of 5120 or more gives +infinity for a
// non-zero v, one of -5120 or less gives +0.
Extended scaleByPowerOfTenTables(Extended v, std::int32_t exponent);

// scaleByPowerOfTenTables, with the cases that numbers meet all the time
// done in place.  For 0 < |exponent| < 32 the table steps are one
// multiplication or division by P[|exponent|] and nothing more, because both
// further table indices are 0; so the operation here is the same single
// rounded one.  A division by at least 1 never overflows; a product that
// leaves the range is left to the general scaling, which makes the same
// multiplication and fails at its own place.
inline Extended scaleByPowerOfTen(Extended v, std::int32_t exponent) {
    if (exponent < 0 && exponent > -32) {
        return v / powersOfTenP[-exponent];
    }
    if (exponent > 0 && exponent < 32) {
        const Extended product = v * powersOfTenP[exponent];
        if (!product.isInfinite()) [[likely]] {
            return product;
        }
    } else if (exponent == 0) {
        return v;
    }
    return scaleByPowerOfTenTables(v, exponent);
}

}  // namespace soucet
