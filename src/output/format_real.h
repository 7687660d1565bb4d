// formatReal: the text of a real value, in fixed or scientific notation.
//
// Two forms that give the same text.  formatRealStepwise does it literally,
// the whole 19-digit string rounded digit by digit; it takes every case.
// The fast forms (format_detail, inline here so that the report's field can
// take them in place) do the same arithmetic and then make only the digits
// the text shows, in integer arithmetic, from the digit words:
//
// - formatShortFixed: the fixed form with 0 to 16 decimals, as far as 2^120;
// - formatTwoDecimalsFromBits: 2 decimals below 2^16, from the value's bits,
//   unless it lies near a half cent;
// - formattedCents, twoDecimalCentsFromBits: the same two, giving the cents
//   of the text with 2 decimals in place of the text (and
//   twoDecimalCentsFromDoubleBits, the latter for a stored double below
//   2^20);
// - scaleForFixed, wholeUnits: their decimal scaling and digits D.
//
// formatReal takes the fast forms where they apply and formatRealStepwise
// elsewhere.
#pragma once

#include "base/digit_words.h"
#include "base/powers_of_ten.h"
#include "extended/extended.h"
#include "platform/byte_order.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace soucet {

inline constexpr std::size_t maxRealTextLength = 255;

// Writes the text of `value` into `out` (room for maxRealTextLength
// characters) and returns its length, 1 to 255.  With decimals >= 0 the fixed
// form (decimals above 216 count as 216), switching to the scientific form
// for magnitudes of 2^120 and more; with decimals < 0 the scientific form,
// whose digit count follows from the width.  Printed digits are rounded half
// away from zero on an 18-digit decimal string computed in 80-bit arithmetic.
// `value` must be a canonical 80-bit value (as every arithmetic result is).
std::size_t formatReal(Extended value, std::int32_t width, std::int32_t decimals, char* out);

// formatReal done literally: the whole 19-digit string, rounded digit by
// digit.  formatReal leaves every case but the short fixed form to it, and
// must give exactly its text in that case too; the tests and fuzz targets
// hold it to that.
std::size_t formatRealStepwise(Extended value, std::int32_t width, std::int32_t decimals,
                               char* out);

}  // namespace soucet

namespace soucet::format_detail {

// The digit words the fast forms make their texts from.
using digit_words::centsField;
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

// twoDecimalCentsFromBits for a stored double's value below 2^20 in
// magnitude, its significand of at most 53 significant bits, in 64-bit
// words: the cents nearest to |value| * 100 unless that product lies within
// 2^-20 of a half cent (then false, and for zero and any other value).
//
// Why they are formatShortFixed's cents: twoDecimalCentsFromBits' argument,
// with 10^e <= max(1, |value|) < 2^20, bounds |W - E| by 2^20 * 100 * 2^-61
// + 2^20 * 10^-15 < 2^-29, still far within the margin.  Its comparisons
// are made here on m, the significand without its 11 low zeros (m < 2^53,
// 100 m < 2^60), and |value| = m * 2^-shift: each side of every comparison
// is the other's divided by 2^11, exactly.  A shift of 62 or more leaves
// 100 m below 2^60, under the half cent 2^(shift - 1) by more than the
// margin: no cents.  The cents are below 1.05 * 10^8.
[[gnu::always_inline]] inline bool twoDecimalCentsFromDoubleBits(Extended value,
                                                                 std::uint64_t& cents,
                                                                 bool& negative) {
    const Bits80 bits = bitsOf(value);
    const std::int32_t exponentBits = bits.signAndExponent & 0x7FFF;
    negative = (bits.signAndExponent & 0x8000) != 0;
    if (exponentBits >= exponentBias + 20 || exponentBits == 0 || (bits.significand & 0x7FF) != 0) {
        return false;  // 2^20 or more, infinities and NaNs, zero, more than 53 bits
    }
    const std::int32_t shift = exponentBias + 52 - exponentBits;  // 33 or more
    cents = 0;
    if (shift < 62) {
        const std::uint64_t product = (bits.significand >> 11) * 100;
        const std::uint64_t fraction = product & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        const std::uint64_t margin = std::uint64_t{1} << (shift - 20);
        if (fraction + margin >= half && fraction <= half + margin) {
            return false;  // near a half cent: the 80-bit steps decide
        }
        cents = (product >> shift) + (fraction > half ? 1 : 0);
    }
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
