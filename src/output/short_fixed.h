// The short fixed form: formatReal's text for 0 to 16 decimals and a
// value of the fixed form, from the reference's own arithmetic up to D =
// rint(m * 10^17), then only the digits the text shows, in integer
// arithmetic from the digit words.  Also the scaling and D themselves, which
// the reference shares.
#pragma once

#include "base/digit_words.h"
#include "base/powers_of_ten.h"
#include "extended/extended.h"
#include "platform/byte_order.h"

#include <cstddef>
#include <cstdint>

namespace soucet::format_detail {

// The digit words the short form makes its texts from.
using digit_words::eightDigits;
using digit_words::fixedWord;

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
    // The arithmetic of formatRealReference, operation for operation.  Its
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
            m = m / exactPowerOfTen(k);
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
// the fixed form; 0 (no text) for any other case, which the reference
// takes.  Writes past the text (up to 8 bytes, or up to 55 in all for a text
// of 18 digits and more), within formatReal's room.
//
// Claim: the text is formatRealReference's.
//   1. m, e and D = rint(m * 10^17) come from the reference's operations
//      (scaleForFixed, wholeUnits).  S[0] to S[18] are the 19 decimal digits
//      of D (below 2 * 10^18, so S[0] is 0 or 1); the reference rounds at
//      digit n = e + 1 + decimals when n < 18 and prints S[0] when it is not
//      0, S[1] to S[e + 1], and the decimals.
//   2. For n >= 18 nothing is rounded: every digit of D is shown, then zeros
//      (putWholeFixed); beyond e = 35 the form is scientific.
//   3. For n < 18 the digits S[0] to S[n + 1] make q = D / 10^(17 - n).
//      Rounding at digit n adds one to S[0..n] exactly when S[n + 1], the
//      last digit of q, is 5 or more, the carries running left as in adding
//      one: so the rounded digits S[0..n] make (q + 5) / 10, which is (D + 5
//      * 10^(17 - n)) / 10^(18 - n) (the digits of D below 10^(17 - n) add
//      less than one tenth before the last division).  That number is below
//      2 * 10^n, and its lead digit S[0] is printed only when not 0.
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
        // Step 2.
        if (e > 35) {
            return 0;
        }
        return putWholeFixed(out, wholeUnits(m), e, decimals, negative);
    }
    const std::uint64_t d = wholeUnits(m);

    // The rounded digits S[0..n] (step 3), from D in integer arithmetic.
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

}  // namespace soucet::format_detail
