// The value line's field made from the number as the measurement file wrote
// it (see WrittenNumber): its characters, or its digits and exponent.  Each
// way appends the field, the same bytes as writeFixed with width 8 and 2
// decimals of the stored value, and says so, or declines and leaves the file
// as it was; entry_field.h chooses among them.
#pragma once

#include "base/digit_words.h"
#include "base/powers_of_ten.h"
#include "base/text_file_fields.h"
#include "input/written_number.h"
#include "output/cents_field.h"
#include "output/text_output.h"

#include <bit>
#include <cstdint>

namespace soucet {

// The cents of a written number whose digits decide its field: true, with
// cents whose appendCentsField (with the token's sign) is the value line's
// field of the stored value; false for any other number.
//
// Taken: t = N * 10^s below 10^6 in magnitude (N the digits, s the exponent
// minus the fraction digits, P = s + 2 the power of ten of N in cents) when
//   - P is 0 to 8: the cents N * 10^P are whole;
//   - P is -1 to -14 and N < 2^49: the cents are N / 10^-P rounded to the
//     nearest, unless the rest of that division is exactly half of 10^-P
//     (a written half cent, such as 0.125 or 1.005000: the stored value
//     decides it, not the text);
//   - P is -15 or less and N < 10^(-P - 1) (always so from -20 on, N having
//     at most 19 digits): t is below 0.001 and the cents are 0.
//
// Claim: the formatting of the stored double v prints those cents.  Let
// T = 100|t| (the written cents, exact), V = 100|v|.
//   1. For P >= -14, v comes from N (exact in 80 bits) by one 80-bit
//      multiplication or division by 10^|s| <= 10^22 (an exact table
//      entry), then the store: |v - t| < |t| * (2^-64 + 2^-53) * (1 + 2^-53)
//      < |t| * 2^-52 (v is normal: |t| >= 10^-16 unless N is 0, when all is
//      an exact zero).
//   2. The formatting prints floor(W + 1/2) cents, W = D * 10^(e - 15), D =
//      rint(m * 10^17); W is within V * 2^-60 + 10^(e - 15) of V, and 10^e
//      <= max(1, |v|) (see formatShortFixed).  With 1: |W - T| < T * 2^-51 +
//      max(100, 2T) * 10^-17.
//   3. For P >= 0, T is whole and below 10^8: |W - T| < 10^8 * 2^-51 + 2 *
//      10^-9 < 1/2, and W rounds to T.
//   4. For -14 <= P <= -1, with R = 10^-P, T = N / R lies at least 1 / (2R)
//      from the nearest half when 2 (N mod R) is not R (both whole), and
//      2R * |W - T| < N * 2^-50 + max(200R, 4N) * 10^-17 < 1/2 + 0.2 < 1 for
//      N < 2^49 and R <= 10^14: W rounds as T does.
//   5. For P <= -15 with N < 10^(-P - 1), T < 0.1; however v is scaled (up
//      to three factors, each within 2^-64 relative) and stored (perhaps as
//      a denormal or zero, within 2^-1074), V < 0.2 and W < 0.3: 0 cents.
//   6. The sign of v is the token's (applied after the scaling, to zero
//      too); below 10^6 the fixed form is the one printed, and formatting a
//      finite value cannot fail.
[[gnu::always_inline]] inline bool centsFromWrittenDigits(const WrittenNumber& written,
                                                          std::uint32_t& cents) {
    if (written.fractionDigits < 0) {
        return false;
    }
    const std::int32_t power = written.exponent - written.fractionDigits + 2;
    const std::uint64_t digits = written.digits;
    std::uint64_t whole = 0;
    if (power >= 0) [[likely]] {
        if (power > 8 || digits >= centsBelow) {
            return false;
        }
        whole = digits * powersOfTen[power];  // below 10^16
    } else if (power >= -14) {
        if (digits >= (std::uint64_t{1} << 49)) {
            return false;
        }
        const std::uint64_t divisor = powersOfTen[-power];
        const std::uint64_t quotient = divideByPowerOfTen(digits, -power);
        const std::uint64_t twiceRest = 2 * (digits - quotient * divisor);
        if (twiceRest == divisor) {
            return false;  // a written half cent
        }
        whole = quotient + (twiceRest > divisor ? 1 : 0);
    } else if (power > -20 && digits >= powersOfTen[-power - 1]) {
        return false;
    }
    if (whole >= centsBelow) {
        return false;
    }
    cents = static_cast<std::uint32_t>(whole);
    return true;
}

// The value line's field of a written number from its own characters (at
// most 16, see WrittenNumber), made without the digits' arithmetic: the
// same bytes as appendCentsField of centsFromWrittenDigits' cents.
//
// The result is the number of the field's characters: 8 for a text of at
// most 8, right-aligned in `field` as appendCentsField aligns it; 9 or 10
// for a longer one, which appendCentsField writes unpadded: the first 8 in
// `field`, the rest in the first bytes of `fieldHigh` (the bytes after them
// are any); writtenHalfCent for a written half cent (5 and zeros after the
// second decimal), which neither the text nor the digits decide; 0 when not
// taken otherwise.
//
// Taken when the token has no exponent and is written the way the field
// writes a number (no plus sign, an integer part that is not empty and has
// no leading zero but may be "0", no full stop without decimals after it),
// at most 6 digits before the full stop, and
//   - 0 to 2 decimals: the token with the full stop or zeros that make 2
//     decimals is 8 to 10 characters;
//   - 3 to 14 decimals, not a written half cent, and no carry out of the
//     second decimal (a 9 there, raised by a cent).
//
// Claim: that text is the field of centsFromWrittenDigits' cents.
//   1. With 0 to 2 decimals, the text is the field's text of the cents N *
//      10^(2 - decimals), below 10^8: its integer part and decimals are the
//      token's.
//   2. With 3 or more decimals, the cents are the token's truncated to 2
//      decimals, plus one when the rest is more than half a cent.  A token
//      of at most 8 characters meets centsFromWrittenDigits' conditions (at
//      most 7 digits, so N < 2^49, and P = 2 - decimals >= -5).  A longer
//      one may have up to 15 digits, N < 10^15; step 4 of that argument
//      holds all the same: with R = 10^(decimals - 2) <= 10^12, 2R * |W - T|
//      < N * 2^-50 + max(200R, 4N) * 10^-17 < 0.89 + 0.04 < 1.
//   3. The text of the truncated cents is the token's first characters up
//      to the second decimal; one cent more changes only its last digit when
//      that is not 9.  The cents stay below 10^8.
inline constexpr std::uint32_t writtenHalfCent = 1;
[[gnu::always_inline]] inline std::uint32_t fieldFromWrittenText(const WrittenNumber& written,
                                                                 std::uint64_t& field,
                                                                 std::uint64_t& fieldHigh) {
    std::uint64_t text = written.text;  // the first character in the lowest byte
    // The bytes of the lowest n characters (n from 0 to 8).
    const auto lowest = [](std::uint32_t n) {
        return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
    };
    const auto at = [&](std::uint32_t i) {
        return static_cast<std::uint32_t>(text >> (8 * i)) & 0xFF;
    };
    const std::uint32_t length = written.length;
    const std::uint32_t first = written.negative ? 1 : 0;  // the first mantissa character
    if (length == 0 || written.exponent != 0 || at(0) == '+' || at(first) == '.' ||
        (at(first) == '0' && first + 1 < length && at(first + 1) != '.')) {
        return 0;
    }
    const auto decimals = static_cast<std::uint32_t>(written.fractionDigits);
    std::uint32_t shown = length;  // characters of the field's text
    if (decimals <= 2) {
        if (decimals == 2) {
            text &= lowest(length);
        } else {
            // ".00" after an integer, "0" after one decimal: at most 10
            // characters with them, at most 6 digits before the full stop.
            const std::uint32_t added = decimals == 0 ? 3 : 1;
            shown = length + added;
            const bool pointLast = decimals == 0 && shown <= 10 && at(length - 1) == '.';
            const std::uint64_t zeros = decimals == 0 ? 0x30302EULL : 0x30ULL;
            if (shown > 8) [[unlikely]] {
                // 9 or 10 characters: the token's first 8 (the 9th, of a
                // token of 9, in `textHigh`) and then the added ones.
                if (shown > first + 9 || pointLast) {
                    return 0;
                }
                if (length == 9) {
                    fieldHigh = (written.textHigh & 0xFF) | (zeros << 8);
                } else {
                    fieldHigh = zeros >> (8 * (8 - length));
                    text = (text & lowest(length)) | (length < 8 ? zeros << (8 * length) : 0);
                }
                field = text;
                return shown;
            }
            if (pointLast) {
                return 0;
            }
            text = (text & lowest(length)) | (zeros << (8 * length));
        }
    } else {
        shown = length - (decimals - 2);  // up to the second decimal
        // The decimals after the third, at places shown + 1 to length - 1,
        // all zeros?  Those in `text`, moved down; with more than 8
        // characters, those in `textHigh` too: its bytes up to place
        // length - 1 moved to its top, then down past the places before
        // shown + 1.
        const auto restZero = [&] {
            constexpr std::uint64_t zeros = 0x3030303030303030ULL;
            const std::uint32_t restStart = shown + 1;
            if (length <= 8) {
                return decimals == 3 ||
                       (((text >> (8 * restStart)) ^ zeros) & lowest(decimals - 3)) == 0;
            }
            if (restStart >= length) {
                return true;
            }
            const std::uint64_t textHigh = written.textHigh;
            const std::uint64_t lowRest = restStart >= 8 ? 0 : (text ^ zeros) >> (8 * restStart);
            const std::uint32_t highSkip = restStart > 8 ? restStart - 8 : 0;
            const std::uint64_t highRest =
                ((textHigh ^ zeros) << (8 * (16 - length))) >> (8 * (16 - length + highSkip));
            return (lowRest | highRest) == 0;
        };
        if (shown >= 8) [[unlikely]] {
            // Only with more than 8 characters: the third decimal and the
            // last one shown, at places shown and shown - 1, in `textHigh`
            // or (for shown - 1) in the top byte of `text`.
            if (shown > first + 9) {
                return 0;  // 7 digits or more before the full stop
            }
            std::uint64_t textHigh = written.textHigh;
            const auto third = static_cast<std::uint32_t>(textHigh >> (8 * (shown - 8))) & 0xFF;
            if (third >= '5') {
                if (third == '5' && restZero()) {
                    return writtenHalfCent;
                }
                if (shown == 8) {
                    if (at(7) == '9') {
                        return 0;
                    }
                    text += std::uint64_t{1} << 56;
                } else {
                    if (((textHigh >> (8 * (shown - 9))) & 0xFF) == '9') {
                        return 0;
                    }
                    textHigh += std::uint64_t{1} << (8 * (shown - 9));
                }
            }
            field = text;
            fieldHigh = textHigh;
            return shown;
        }
        const std::uint32_t third = at(shown);
        if (third == '5' && restZero()) {
            return writtenHalfCent;
        }
        text &= (std::uint64_t{1} << (8 * shown)) - 1;
        if (third >= '5') {
            if (at(shown - 1) == '9') {
                return 0;
            }
            text += std::uint64_t{1} << (8 * (shown - 1));
        }
    }
    if (shown >= 8) {
        if (shown != 8) {
            // 2 decimals, 9 to 16 characters: the field when there are at
            // most 6 digits before the full stop.
            if (shown > first + 9) {
                return 0;
            }
            fieldHigh = written.textHigh;
        }
        field = text;
        return shown;
    }
    field = (text << (8 * (8 - shown))) | (0x2020202020202020ULL & lowest(8 - shown));
    return centsFieldWidth;
}

// The value line's field from the token's characters (fieldFromWrittenText):
// true, with the field appended; false, with nothing done, when not taken,
// and then `halfCent` tells a written half cent.
[[gnu::always_inline]] inline bool appendWrittenTextField(TextFile& file,
                                                          const WrittenNumber& written,
                                                          bool& halfCent) {
    std::uint64_t field = 0;
    std::uint64_t fieldHigh = 0;
    const std::uint32_t shown = fieldFromWrittenText(written, field, fieldHigh);
    if (shown == centsFieldWidth) [[likely]] {
        appendWord(file, field);
        return true;
    }
    if (shown > writtenHalfCent) {
        appendWordPair(file, field, fieldHigh, shown);
        return true;
    }
    halfCent = shown == writtenHalfCent;
    return false;
}

// The value line's field of a whole number N * 10^s of 5 digits or more
// stored exactly (N * 5^s below 2^53, s from 0 to 22): true, with the field
// appended; false, with nothing done, for any other number.
bool appendWrittenWholeField(TextFile& file, const WrittenNumber& written);

// The value line's field from the token's digits and exponent: its cents
// below 10^6 (centsFromWrittenDigits), and from 10^6 on an exact whole
// number (appendWrittenWholeField).  True, with the field appended; false,
// with nothing done, when the stored value must decide.
[[gnu::always_inline]] inline bool appendWrittenDigitsField(TextFile& file,
                                                            const WrittenNumber& written) {
    std::uint32_t cents = 0;
    if (centsFromWrittenDigits(written, cents)) [[likely]] {
        if (cents == 0) {
            // Every value below half a cent, common in exponent forms.
            appendWord(file, written.negative ? zeroCentsFieldNegative : zeroCentsField);
            return true;
        }
        appendCentsField(file, cents, written.negative);
        return true;
    }
    return written.fractionDigits >= 0 && written.exponent - written.fractionDigits >= 0 &&
           appendWrittenWholeField(file, written);
}

}  // namespace soucet
