#include "output/stored_field.h"

#include "output/cents_field.h"
#include "output/format_real.h"
#include "output/text_output.h"

#include <cstring>

namespace soucet {

bool writeCentsField(TextFile& file, Extended value) {
    std::uint32_t cents = 0;
    bool negative = false;
#if !SOUCET_EXTENDED_IS_X87
    // With the software format the 80-bit steps cost more than the cents
    // from the bits (the formatting's cents, the same), which decide all but
    // the values near a half cent: those first, below 2^20 (writeCents takes
    // cents below 10^8).
    std::uint64_t centsFromBits = 0;
    if (format_detail::twoDecimalCentsFromDoubleBits(value, centsFromBits, negative) &&
        centsFromBits < centsBelow) {
        writeCents(file, static_cast<std::uint32_t>(centsFromBits), negative);
        return true;
    }
#endif
    if (format_detail::formattedCents(value, cents, negative)) [[likely]] {
        writeCents(file, cents, negative);
        return true;
    }
    return false;
}

// The text of writeFixed with width 8 and 2 decimals for a finite value
// whose decimal scaling (formatShortFixed's, the same operations) leaves e
// from 4 to 35: built from D = rint(m * 10^17) and e without the digit
// string, then appended as writeFixed appends it.
//
// Why it is that text.  The step-by-step formatting's digit string is S[0]
// (0 or 1), the 18 digits of D below 10^18, then zeros; with n = e + 3 it
// rounds at digit n when n < 18 and prints S[0] when it is not 0 (then it is
// 1), S[1] to S[e + 1], a full stop and S[e + 2], S[e + 3], after a minus sign
// for a negative value.  The text is at least e + 4 >= 8 characters: no
// spaces go before it.  Written here as the integer digits `whole` in exactly
// `wholeDigits` places (S[0] counted only when 1), `zeros` zeros, the full
// stop and the two digits of `cents`:
//   - e <= 14: the rounded digits S[0] to S[n] make rounded = (D + 5 *
//     10^(17 - n)) / 10^(18 - n), and S[0] is 1 exactly when rounded >= 10^n
//     (see formatShortFixed); whole = rounded / 100 is S[0] to S[e + 1], the
//     cents rounded % 100.
//   - e >= 15: n >= 18 rounds nothing, and S[0] is 1 exactly when D >= 10^18.
//     For e = 15 whole = D / 100 (S[0] to S[16]) and the cents D % 100; for
//     e = 16 whole = D / 10 (S[0] to S[17]) and the cents S[18] and the zero
//     S[19]; from e = 17 on whole = D (S[0] to S[18]), the e - 17 zeros S[19]
//     to S[e + 1] follow, and the cents are S[e + 2] and S[e + 3], zeros.
// In every case whole < 2 * 10^18 (rounded < 2 * 10^n, D <= 1.6 * 10^18) and
// wholeDigits = min(e, 17) + 1 + (S[0] is 1) <= 19: its digits are the last
// wholeDigits of the 24 that whole makes with leading zeros, as 8 digits of
// whole / 10^16 (below 200), 8 of the next and 8 of the last.  Those of the
// first eight are needed only for wholeDigits > 16.
bool writeWideField(TextFile& file, Extended value) {
    using namespace format_detail;  // the formatter's scaling and its digits D
    using digit_words::eightDigits;
    const Bits80 bits = bitsOf(value);
    const std::int32_t exponentBits = bits.signAndExponent & 0x7FFF;
    if (exponentBits < exponentBias + 20 || exponentBits == 0x7FFF) {
        return false;
    }
    std::int32_t e = 0;
    const Extended m = scaleForFixed(value, bits.significand, exponentBits, e);
    if (static_cast<std::uint32_t>(e - 4) > 31) [[unlikely]] {
        // The scientific form (e > 35); or a text of fewer than 8
        // characters, which the scaling of 2^20 and more does not give.
        return false;
    }
    const bool negative = (bits.signAndExponent & 0x8000) != 0;
    const std::uint64_t d = wholeUnits(m);
    std::uint64_t whole = 0;
    std::uint32_t cents = 0;
    std::int32_t wholeDigits = 0;
    std::int32_t zeros = 0;
    if (e <= 14) {
        const std::int32_t n = e + 3;
        const std::uint64_t rounded = divideByPowerOfTen(d + 5 * powersOfTen[17 - n], 18 - n);
        whole = rounded / 100;
        cents = static_cast<std::uint32_t>(rounded % 100);
        wholeDigits = e + 1 + (rounded >= powersOfTen[n] ? 1 : 0);
    } else {
        const std::int32_t lead = d >= powersOfTen[18] ? 1 : 0;
        if (e == 15) {
            whole = d / 100;
            cents = static_cast<std::uint32_t>(d % 100);
            wholeDigits = 16 + lead;
        } else if (e == 16) {
            whole = d / 10;
            cents = static_cast<std::uint32_t>(d % 10) * 10;
            wholeDigits = 17 + lead;
        } else {
            whole = d;
            wholeDigits = 18 + lead;
            zeros = e - 17;
        }
    }
    // text[8] to text[31]: whole in 24 digits; then 24 zeros, of which the
    // first `zeros` (at most 18) are the text's; then the full stop and the
    // cents, put over the zeros after those.  The minus sign goes before the
    // first digit shown, at text[31 - wholeDigits] >= text[12].
    constexpr std::uint64_t tenTo8 = 100000000ULL;
    constexpr std::uint64_t tenTo16 = tenTo8 * tenTo8;
    constexpr std::uint64_t eightZeros = 0x3030303030303030ULL;
    char text[72];
    const auto top = static_cast<std::uint32_t>(whole / tenTo16);  // below 200
    const std::uint64_t rest = whole - top * tenTo16;
    if (wholeDigits > 16) {
        // The three digits of top in bytes 5 to 7 of the first word.
        const std::uint32_t hundreds = top >= 100 ? 1 : 0;
        const std::uint32_t belowHundred = top - 100 * hundreds;
        const std::uint32_t tens = (belowHundred * 103) >> 10;  // belowHundred / 10
        storeLittleEndian64(
            text + 8, eightZeros + ((std::uint64_t{hundreds} << 40) | (std::uint64_t{tens} << 48) |
                                    (std::uint64_t{belowHundred - 10 * tens} << 56)));
    }
    storeLittleEndian64(text + 16, eightDigits(static_cast<std::uint32_t>(rest / tenTo8)));
    storeLittleEndian64(text + 24, eightDigits(static_cast<std::uint32_t>(rest % tenTo8)));
    storeLittleEndian64(text + 32, eightZeros);
    storeLittleEndian64(text + 40, eightZeros);
    storeLittleEndian64(text + 48, eightZeros);
    const std::uint64_t point = std::uint64_t{'.'} | (std::uint64_t{'0' + cents / 10} << 8) |
                                (std::uint64_t{'0' + cents % 10} << 16);
    storeLittleEndian64(text + 32 + zeros, point);
    text[31 - wholeDigits] = '-';
    const char* const start = text + 32 - wholeDigits - (negative ? 1 : 0);
    const auto length =
        static_cast<std::uint32_t>((negative ? 1 : 0) + wholeDigits + zeros + 3);  // 10 to 41
    appendShortText(file, start, length);
    return true;
}

}  // namespace soucet
