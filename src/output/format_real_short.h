// The short fixed form of formatReal, the one every report field takes,
// done in place where it is needed: the same arithmetic as the step-by-step
// formatting, then only the digits the text shows, in integer arithmetic.
#pragma once

#include "extended/extended.h"
#include "extended/uint128.h"
#include "input/decimal.h"
#include "platform/byte_order.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace soucet::format_detail {

inline constexpr int exponentBias = extendedExponentBias;

struct Bits80 {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
};

inline Bits80 bitsOf(Extended value) {
    return {value.significand(),
            static_cast<std::uint16_t>((value.isNegative() ? 0x8000 : 0) | value.exponentField())};
}

inline int exponentField(Extended value) { return value.exponentField(); }

// 10^17, exact in the 80-bit format.
inline constexpr Extended tenTo17 = Extended::fromScaled(0xB1A2BC2EC5000000, -7);

// D = m * 10^17 rounded to a whole number, for m below 16.  The product,
// below 1.6 * 10^18, fits a signed 64-bit integer, and the integer
// conversion rounds as rint does.
[[gnu::always_inline]] inline std::uint64_t wholeUnits(Extended m) {
    return static_cast<std::uint64_t>((m * tenTo17).roundToInteger());
}

inline constexpr std::uint64_t powersOfTen[19] = {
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
};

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
inline constexpr Reciprocal powerOfTenReciprocals[19] = {
    {0, 0},
    reciprocalOf(powersOfTen[1]),  reciprocalOf(powersOfTen[2]),  reciprocalOf(powersOfTen[3]),
    reciprocalOf(powersOfTen[4]),  reciprocalOf(powersOfTen[5]),  reciprocalOf(powersOfTen[6]),
    reciprocalOf(powersOfTen[7]),  reciprocalOf(powersOfTen[8]),  reciprocalOf(powersOfTen[9]),
    reciprocalOf(powersOfTen[10]), reciprocalOf(powersOfTen[11]), reciprocalOf(powersOfTen[12]),
    reciprocalOf(powersOfTen[13]), reciprocalOf(powersOfTen[14]), reciprocalOf(powersOfTen[15]),
    reciprocalOf(powersOfTen[16]), reciprocalOf(powersOfTen[17]), reciprocalOf(powersOfTen[18]),
};

// x / 10^p for x below 2^62 and p from 1 to 18.
[[gnu::always_inline]] inline std::uint64_t divideByPowerOfTen(std::uint64_t x, std::int32_t p) {
    const Reciprocal r = powerOfTenReciprocals[p];
    return static_cast<std::uint64_t>((Uint128{x} * r.multiplier) >> 64) >> r.shift;
}

// The eight decimal digits of x (below 10^8), leading zeros included, as
// ASCII in one 64-bit word, the first digit in the lowest byte (the order
// storeLittleEndian64 puts in memory).  Each step divides lanes of the word
// at once by multiplying with a scaled reciprocal, exact for the lanes'
// ranges: x / 10^4 and x % 10^4 into 32-bit lanes, each of those (below
// 10^4) by 100 with 10486 / 2^20 (exact below 43699) into 16-bit lanes, each
// of those (below 100) by 10 with 103 / 2^10 (exact below 179) into bytes.
// No lane's product reaches into the next lane.
[[gnu::always_inline]] inline std::uint64_t eightDigits(std::uint32_t x) {
    const std::uint64_t quads = (x / 10000) | (std::uint64_t{x % 10000} << 32);
    const std::uint64_t high = ((quads * 10486) >> 20) & 0x0000007F0000007FULL;
    const std::uint64_t pairs = high | ((quads - 100 * high) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
    const std::uint64_t digits = tens | ((pairs - 10 * tens) << 8);
    return digits + 0x3030303030303030ULL;
}

// The fixed form's text without its sign, for the rounded digits S[0] to
// S[n] with n <= 7 (so below 10^8), in one word: `integerDigits` integer digits, then a full stop
// and `decimals` digits when decimals > 0; at most 8 characters.  In the
// eight digits of `rounded` S[j] is byte 7 - n + j, and the decimals are
// the last bytes.
[[gnu::always_inline]] inline std::uint64_t fixedWord(std::uint32_t rounded,
                                                      std::int32_t integerDigits,
                                                      std::int32_t decimals) {
    const std::uint64_t digits = eightDigits(rounded);
    const std::int32_t firstShown = 8 - decimals - integerDigits;  // byte of the first digit
    std::uint64_t word = digits >> (8 * firstShown);
    if (decimals == 0) {
        return word;
    }
    // The decimals move up by one byte, and the full stop goes between.
    const std::uint64_t integerMask = (std::uint64_t{1} << (8 * integerDigits)) - 1;
    return (word & integerMask) | (std::uint64_t{'.'} << (8 * integerDigits)) |
           ((word & ~integerMask) << 8);
}

// The fixed text of cents / 100 with 2 decimals, a minus sign before it when
// `negative`, right-aligned in 8 characters, as one word with the first
// character in the lowest byte.  Cents must be below 10^7, and below 10^6
// with the sign: the text then fits the 8 characters.  The eight digits of
// the cents (leading zeros included) have the last two moved up past a full
// stop, which leaves the integer part's five places in bytes 0 to 4.  Its
// leading zeros become spaces, keeping the units digit; the minus sign takes
// the place before the first digit shown (there is one: with the sign, the
// integer part has at most four digits).
[[gnu::always_inline]] inline std::uint64_t centsField(std::uint32_t cents, bool negative) {
    const std::uint64_t digits = eightDigits(cents);
    std::uint64_t field = ((digits >> 8) & 0x000000FFFFFFFFFFULL) | (std::uint64_t{'.'} << 40) |
                          (digits & 0xFFFF000000000000ULL);
    // Byte i of the integer places is a leading zero exactly when it and
    // every byte below it are '0'; bytes 1 to 4 of `digits` are those places
    // 0 to 3, and the units place is never blanked.
    const std::uint64_t values = (digits >> 8) - 0x0000000030303030ULL;
    const int leadingZeros =
        std::countr_zero((values & 0x00000000FFFFFFFFULL) | (std::uint64_t{1} << 32)) / 8;
    const std::uint64_t blank = (std::uint64_t{1} << (8 * leadingZeros)) - 1;
    field = (field & ~blank) | (0x2020202020202020ULL & blank);
    if (negative) {
        const int signPlace = 8 * (leadingZeros - 1);
        field = (field & ~(std::uint64_t{0xFF} << signPlace)) | (std::uint64_t{'-'} << signPlace);
    }
    return field;
}

// The short fixed form whose text does not fit one word (see fixedWord).
[[gnu::noinline]] std::size_t putLongerFixed(char* out, std::size_t length, std::uint64_t rounded,
                                             std::int32_t e, std::int32_t decimals, bool lead,
                                             bool negative);

// The fixed form whose text keeps all 19 digits S[0] to S[18] of D and
// more (see formatShortFixed), for e up to 35.
[[gnu::noinline]] std::size_t putWholeFixed(char* out, std::uint64_t d, std::int32_t e,
                                            std::int32_t decimals, bool negative);

// The scaling steps after a first one that needs more than the P table.
[[gnu::noinline]] Extended scaleDecimalOn(Extended m, std::int32_t k, std::int32_t& e);

// The decimal scaling of formatShortFixed for a finite value whose exponent
// field is `exponentBits`: m, near [1, 16), and e with |value| close to m *
// 10^e (m = |value| and e = 0 below 10).
[[gnu::always_inline]] inline Extended scaleForFixed(Extended value, std::uint64_t significand,
                                                     std::int32_t exponentBits, std::int32_t& e) {
    // The arithmetic of formatRealStepwise, operation for operation.  Its
    // decimal scaling tests m for 0 before every step; here m starts at 10 or
    // more and each step divides by 10^k with k <= E * log10(2), at most m's
    // power of two 2^E (or multiplies by 10^-k), so m stays near [1, 16) and
    // the test always passes.  The first step takes E from the value's bits,
    // and m >= 10 is read there too: 10 is 1.25 * 2^3.
    Extended m = value.abs();
    e = 0;
    constexpr std::int32_t exponentOf8 = exponentBias + 3;
    if (exponentBits > exponentOf8 ||
        (exponentBits == exponentOf8 && significand >= 0xA000000000000000ULL)) {
        std::int32_t k = ((exponentBits - exponentBias) * 19728) >> 16;
        if (k > 0 && k <= 22) {
            // The usual magnitudes: one division by P[k], here by the same
            // power of ten as exactPowerOfTen gives it.  The next step's k is
            // 0 exactly when m's binary exponent is 0 to 3, that is when
            // 1 <= m < 16.
            m = m / decimal_detail::exactPowerOfTen(k);
            e = k;
            k = m >= Extended(1.0) && m < Extended(16.0)
                    ? 0
                    : ((exponentField(m) - exponentBias) * 19728) >> 16;
        }
        if (k != 0) {
            m = scaleDecimalOn(m, k, e);
        }
    }
    return m;
}

// formatReal's text for 0 to 16 decimals and a finite value whose text is
// the fixed form; 0 (no text) for any other case, which the step-by-step
// formatting takes.  Writes past the text (up to 8 bytes, or up to 55 in
// all for a text of 18 digits and more), within formatReal's room.
[[gnu::always_inline]] inline std::size_t formatShortFixed(Extended value, std::int32_t decimals,
                                                           char* out) {
    // Up to 16 decimals: fewer than 18 digits are kept for any magnitude of
    // the fixed form below 10, which every report field is.
    constexpr std::int32_t maxShortDecimals = 16;
    const Bits80 bits = bitsOf(value);
    const std::int32_t exponentBits = bits.signAndExponent & 0x7FFF;
    if (static_cast<std::uint32_t>(decimals) > maxShortDecimals || exponentBits == 0x7FFF) {
        return 0;
    }
    const bool negative = (bits.signAndExponent & 0x8000) != 0;

    std::int32_t e = 0;
    const Extended m = scaleForFixed(value, bits.significand, exponentBits, e);
    const std::int32_t n = e + 1 + decimals;
    if (n >= 18) {
        // Long fixed texts (there is no rounding: every digit of D is shown,
        // then zeros), and the scientific form beyond e = 35.
        if (e > 35) {
            return 0;
        }
        return putWholeFixed(out, wholeUnits(m), e, decimals, negative);
    }
    const std::uint64_t d = wholeUnits(m);

    // The short fixed form, from D in integer arithmetic.  S[0] to S[18] are
    // the 19 decimal digits of D (below 2 * 10^18, so S[0] is 0 or 1).  The
    // digits S[0] to S[n + 1] make q = D / 10^(17 - n).  Rounding at digit n
    // adds one to S[0..n] exactly when S[n + 1], the last digit of q, is 5
    // or more, the carries running left as in adding one: so the rounded
    // digits S[0..n] make (q + 5) / 10, which is (D + 5 * 10^(17 - n)) /
    // 10^(18 - n) (the digits of D below 10^(17 - n) add less than one tenth
    // before the last division).  That number is below 10^n * 2, and its lead
    // digit S[0] is printed only when not 0.
    const std::uint64_t rounded = divideByPowerOfTen(d + 5 * powersOfTen[17 - n], 18 - n);
    const bool lead = rounded >= powersOfTen[n];
    const std::size_t length = std::size_t{negative} + std::size_t{lead} +
                               static_cast<std::size_t>(e + 1) +
                               (decimals > 0 ? static_cast<std::size_t>(decimals) + 1 : 0);
    const std::int32_t shownDigits = n + std::int32_t{lead};  // without S[0] when it is 0
    if (n > 7 || shownDigits + (decimals > 0 ? 1 : 0) > 8) {
        return putLongerFixed(out, length, rounded, e, decimals, lead, negative);
    }
    // Short enough for one 8-byte word: the digits, the full stop placed
    // between them, after the sign.  The word may reach past the text, still
    // inside the room the caller gives.
    char* p = out;
    if (negative) {
        *p++ = '-';
    }
    const std::uint64_t word =
        fixedWord(static_cast<std::uint32_t>(rounded), shownDigits - decimals, decimals);
    storeLittleEndian64(p, word);
    return length;
}

// The cents of formatShortFixed's text with 2 decimals, for a finite value
// below 2^20 in magnitude whose text has fewer than 10 digits: true, with
// the cents and the sign; false for any other value.  The same operations as
// formatShortFixed up to the rounded digits S[0] to S[n], which with 2
// decimals are the cents; its text is those digits without S[0] when it is
// 0, the full stop before the last two, after a minus sign for a negative
// value (zero too).  When S[0] or S[1] is not 0 (or the integer part is the
// one digit S[1], e = 0), that is the text of the cents / 100 without
// leading zeros: what writeCents writes for them and the sign, right-aligned
// in 8 characters as formatReal's caller aligns it, or wider without
// cutting.  (The scaling leaves m >= 1 whenever e > 0, so S[0] or S[1] is
// never 0 then; the test only keeps the argument free of that.)  No text
// from the value's bits is tried: a value that comes here is most often one
// near a half cent (see writtenCents), which that leaves to these steps.
[[gnu::always_inline]] inline bool formattedCents(Extended value, std::uint32_t& cents,
                                                  bool& negative) {
    constexpr std::int32_t decimals = 2;
    const Bits80 bits = bitsOf(value);
    const std::int32_t exponentBits = bits.signAndExponent & 0x7FFF;
    if (exponentBits >= exponentBias + 20) {
        return false;  // 2^20 or more, infinities and NaNs
    }
    negative = (bits.signAndExponent & 0x8000) != 0;
    std::int32_t e = 0;
    const Extended m = scaleForFixed(value, bits.significand, exponentBits, e);
    const std::int32_t n = e + 1 + decimals;  // e <= 6 below 2^20: n <= 9
    const std::uint64_t rounded =
        divideByPowerOfTen(wholeUnits(m) + 5 * powersOfTen[17 - n], 18 - n);
    if (rounded >= 100000000 || (e != 0 && rounded < powersOfTen[n - 1])) {
        return false;
    }
    cents = static_cast<std::uint32_t>(rounded);
    return true;
}

// formatReal's text with 2 decimals for a value below 2^16 in magnitude,
// decided from the value's bits: the cents nearest to |value| * 100,
// computed exactly, unless that product lies within 2^-20 of a half cent;
// 0 (no text) then and for any other value.  Writes up to 8 bytes past the
// text, within formatReal's room.
//
// Why it is formatShortFixed's text.  That prints floor(W + 0.5) cents, for
// W = D * 10^(e - 15) with D = rint(m * 10^17) (see formatShortFixed).  W is
// within |value| * 100 * 2^-61 + 0.5 * 10^(e - 15) of E = |value| * 100: m
// comes from |value| by at most three roundings to 64 bits, the product by
// one more, and D by rint; and 10^e <= max(1, |value|) < 2^16.  That is
// below 2^16 * 100 * 2^-61 + 2^16 * 10^-15 < 2^-33.  When E's fraction is
// more than 2^-20 away from 0.5, no whole number lies between W + 0.5 and
// E + 0.5, so floor(W + 0.5) is E rounded to the nearest, found here from
// E = significand * 100 / 2^shift in integer arithmetic.  Below 2^16 the
// fixed text has at most five integer digits, the sign aside: the word of
// centsField, without its leading spaces.
//
// twoDecimalCentsFromBits gives those cents (below 6.6 * 10^6) and the
// sign, true, for a value below 2^16 in magnitude not within 2^-20 of a half
// cent, and false for any other value; formatTwoDecimalsFromBits the text.
[[gnu::always_inline]] inline bool twoDecimalCentsFromBits(Extended value, std::uint64_t& cents,
                                                           bool& negative) {
    const Bits80 bits = bitsOf(value);
    const std::int32_t exponentBits = bits.signAndExponent & 0x7FFF;
    negative = (bits.signAndExponent & 0x8000) != 0;
    if (exponentBits >= exponentBias + 16) {
        return false;  // 2^16 or more, infinities and NaNs
    }
    // |value| = significand * 2^-shift; an exponent field of 0 (zero and the
    // denormals) scales as 1 does.  The shift is 48 or more.
    const std::int32_t shift = exponentBias + 63 - (exponentBits == 0 ? 1 : exponentBits);
    cents = 0;
    if (shift < 121) {
        const Uint128 product = Uint128{bits.significand} * 100;  // below 2^71
        const Uint128 fraction = product & ((Uint128{1} << shift) - 1);
        const Uint128 half = Uint128{1} << (shift - 1);
        const Uint128 margin = Uint128{1} << (shift - 20);
        if (fraction + margin >= half && fraction <= half + margin) {
            return false;  // near a half cent: the 80-bit steps decide
        }
        cents = static_cast<std::uint64_t>(product >> shift) + (fraction > half ? 1 : 0);
    }
    // A shift of 121 or more leaves E below 2^71 * 2^-121: no cents at all.
    return true;
}

[[gnu::always_inline]] inline std::size_t formatTwoDecimalsFromBits(Extended value, char* out) {
    std::uint64_t cents = 0;
    bool negative = false;
    if (!twoDecimalCentsFromBits(value, cents, negative) ||
        cents >= (negative ? 1000000U : 10000000U)) {
        return 0;
    }
    std::uint64_t field = centsField(static_cast<std::uint32_t>(cents), negative);
    // The leading spaces are the bytes that are 0 once spaces are taken out;
    // the field always shows a digit.
    const int spaces = std::countr_zero(field ^ 0x2020202020202020ULL) / 8;
    field >>= 8 * spaces;
    storeLittleEndian64(out, field);
    return static_cast<std::size_t>(8 - spaces);
}

// formatShortFixed as formatReal and writeFixed call it: the report's 2
// decimals get a copy of their own, with the count fixed, and the values of
// everyday magnitudes their text from the bits.
[[gnu::always_inline]] inline std::size_t formatShortFixedField(Extended value,
                                                                std::int32_t decimals, char* out) {
    if (decimals == 2) {
        if (const std::size_t length = formatTwoDecimalsFromBits(value, out); length != 0) {
            return length;
        }
        return formatShortFixed(value, 2, out);
    }
    return formatShortFixed(value, decimals, out);
}

}  // namespace soucet::format_detail
