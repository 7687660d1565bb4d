#include "output/written_field.h"

#include "base/digit_words.h"
#include "output/text_output.h"

#include <bit>
#include <cstdint>

namespace soucet {

namespace {

// The largest N with N * 5^s below 2^53, for s from 0 to 22.
constexpr std::uint64_t exactWholeLimit(std::int32_t s) {
    std::uint64_t power = 1;
    for (std::int32_t i = 0; i < s; ++i) {
        power *= 5;
    }
    return ((std::uint64_t{1} << 53) - 1) / power;
}

constexpr std::uint64_t exactWholeLimits[23] = {
    exactWholeLimit(0),  exactWholeLimit(1),  exactWholeLimit(2),  exactWholeLimit(3),
    exactWholeLimit(4),  exactWholeLimit(5),  exactWholeLimit(6),  exactWholeLimit(7),
    exactWholeLimit(8),  exactWholeLimit(9),  exactWholeLimit(10), exactWholeLimit(11),
    exactWholeLimit(12), exactWholeLimit(13), exactWholeLimit(14), exactWholeLimit(15),
    exactWholeLimit(16), exactWholeLimit(17), exactWholeLimit(18), exactWholeLimit(19),
    exactWholeLimit(20), exactWholeLimit(21), exactWholeLimit(22),
};

}  // namespace

// Taken: N (the digits) from 1 to exactWholeLimits[s] with s = exponent -
// fractionDigits from 0 to 22, and T = N * 10^s of 5 digits or more.  The
// field is then T's digits (N's, then s zeros) and ".00", after a minus sign
// for a negative number.
//
// Claim: that is the formatting's text of the stored value.
//   1. The stored value is T exactly: the reading of a plain token (the only
//      one that leaves fractionDigits >= 0) makes N exactly (below 2^53) and
//      multiplies it by 10^s, an exact table entry, at most once; T = N *
//      5^s * 2^s with N * 5^s < 2^53 fits the 64 bits of the 80-bit format
//      and the 53 of a double, so neither the product nor the store rounds;
//      the sign comes last.  T < 2^53 * 2^22 = 2^75.
//   2. The formatting scales |T| from its binary exponent E <= 74: first a
//      division by 10^k, k = floor(E * 19728 / 2^16) <= 22, an exact power;
//      19728 / 2^16 is below log10(2), so 10^k <= 2^E <= T and m >= 1; and k
//      is above E * log10(2) * 0.99998 - 1, so m < 2^(E + 1) / 10^k < 20.1.
//      For m below 16 that is the end; else one more division by 10 leaves
//      m in [1.6, 2.1).  So m is T / 10^e with at most two roundings, within
//      2^-62.9 relative.
//   3. X = T * 10^(17 - e), the value m * 10^17 would have without
//      rounding, is a whole number below 16.1 * 10^17 < 2^61: T >= 10^e
//      (with one division 10^e = 10^k <= T; with two the first left m >= 16,
//      so T > 10 * 10^k), and T has at most 16 digits before its s zeros, so
//      at least e + 1 - 16 zeros end it when e > 16.  The computed m * 10^17
//      is within X * 2^-62.9 + 2^-4 (the rounding of a product below 2^61) <
//      0.22 + 0.07 of X, and rint gives D = X.
//   4. D's digits are those of T followed by zeros (or cut short of its
//      zeros for e > 17), the lead digit S[0] being T's first when D >=
//      10^18, so S[0] to S[e + 1] are T's digits (S[0] = 0 when T has e + 1
//      digits) and every digit after them is 0: no rounding at n = e + 3
//      changes anything, and the text is T's digits, the full stop and two
//      zeros, with no spaces before it as it has at least 8 characters.
bool appendWrittenWholeField(TextFile& file, const WrittenNumber& written) {
    using digit_words::eightDigits;
    const std::int32_t scale = written.exponent - written.fractionDigits;
    const std::uint64_t digits = written.digits;
    if (written.fractionDigits < 0 || static_cast<std::uint32_t>(scale) > 22 || digits == 0 ||
        digits > exactWholeLimits[scale]) {
        return false;
    }
    // N below 2^53 < 10^16: its digits without leading zeros from one or two
    // words of eight, put after the place of the sign.
    constexpr std::uint64_t tenTo8 = 100000000ULL;
    constexpr std::uint64_t eightZeros = 0x3030303030303030ULL;
    char text[72];
    char* p = text + 1;
    const std::uint64_t high = digits / tenTo8;
    const std::uint64_t first = eightDigits(static_cast<std::uint32_t>(high != 0 ? high : digits));
    // The leading zeros are the lowest bytes; the first word shows a digit
    // that is not 0.
    const auto leadingZeros = static_cast<std::uint32_t>(std::countr_zero(first ^ eightZeros)) / 8;
    storeLittleEndian64(p, first >> (8 * leadingZeros));
    p += 8 - leadingZeros;
    if (high != 0) {
        storeLittleEndian64(p, eightDigits(static_cast<std::uint32_t>(digits - high * tenTo8)));
        p += 8;
    }
    if ((p - (text + 1)) + scale < 5) {
        return false;  // fewer than 5 digits: a field with spaces
    }
    storeLittleEndian64(p, eightZeros);
    storeLittleEndian64(p + 8, eightZeros);
    storeLittleEndian64(p + 16, eightZeros);
    p += scale;
    storeLittleEndian64(p, 0x30302EULL);  // ".00"
    p += 3;
    text[0] = '-';
    const char* const start = written.negative ? text : text + 1;
    appendShortText(file, start, static_cast<std::uint32_t>(p - start));  // 8 to 44 characters
    return true;
}

}  // namespace soucet
