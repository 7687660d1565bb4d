// The value line's field made from the number as the measurement file wrote
// it (see WrittenNumber): its characters, its digits and exponent, or a
// written half cent with its stored double's bits.  Each way here either
// appends the field, the same bytes as writeFixed with width 8 and 2
// decimals of the stored value, and says so, or declines and leaves the file
// as it was; entry_field.h chooses among them.  The arguments that they give
// writeFixed's bytes stand at each; `make differential`, the fuzz targets
// and the tests hold them to it.  They call the cents field, the digit words
// and the output side of TextFile.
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

// The cents of a written number (see WrittenNumber) whose field the
// written digits decide: writeCents of them gives the value line's field of
// the stored value, the same bytes as writeFixed with width 8 and 2
// decimals.  False for any other number, whose stored value must be
// formatted.  Taken: t = N * 10^s below 10^6 in magnitude (N the digits, s
// the exponent minus the fraction digits, P = s + 2 the power of ten of N
// in cents), when
//   - P is 0 to 8: the cents N * 10^P are whole;
//   - P is -1 to -14 and N < 2^49: the cents are N / 10^-P, rounded to the
//     nearest, and the rest of that division is not exactly half of 10^-P
//     (a written half cent, such as 0.125 or 1.005000, is left to the
//     formatting, which rounds the stored value, not the text);
//   - P is -15 or less and N < 10^(-P - 1) (always so from -20 on, N
//     having at most 19 digits): t is below 0.001 and the cents are 0.
//
// Why.  Let T = |t| * 100 (the written cents, exact) and v the double
// stored.  For P >= -14, v comes from N (exact in 80 bits, at most 19
// digits) by one 80-bit multiplication or division by 10^|s| <= 10^22 (an
// exact table entry), then the store: |v - t| < |t| * (2^-64 + 2^-53) *
// (1 + 2^-53) < |t| * 2^-52 (v is normal: |t| >= 10^-16 unless N is 0,
// when everything is an exact zero).  Formatting turns |v| into m * 10^e (m
// = |v| and e = 0 below 10; else m in [1, 16) after a few divisions, each
// within 2^-64 relative), takes D = rint(m * 10^17), and prints the
// multiple of 0.01 nearest to D * 10^(e - 17), the larger at a tie.  In
// cents, W = D * 10^(e - 15) is within V * 2^-60 + 10^(e - 15) of V = |v| *
// 100, and 10^e <= max(1, |v|).  So |W - T| <= T * 2^-52 + T * (1 + 2^-52)
// * 2^-60 + max(100, 2T) * 10^-17 < T * 2^-51 + max(100, 2T) * 10^-17.
//   For P >= 0, T is a whole number below 10^8, and |W - T| < 10^8 * 2^-51
//   + 2 * 10^-9 < 1/2: W rounds to T.
//   For -14 <= P <= -1, let R = 10^-P: T = N / R; its distance to the
//   nearest half is at least 1 / (2R) when 2 * (N mod R) is not R (both
//   whole numbers).  2R * |W - T| < N * 2^-50 + max(200R, 4N) * 10^-17 <
//   1/2 + 0.2 < 1 for N < 2^49 and R <= 10^14: W lies on the same side of
//   that half as T and rounds to the same whole number, T rounded.
//   For P <= -15 with N < 10^(-P - 1), T = N / 10^-P < 0.1.  However v is
//   scaled (up to three rounded factors, each within 2^-64 relative) and
//   stored (perhaps as a denormal or zero, within 2^-1074), V < 0.2 and W <
//   0.3: the cents are 0.
// The field is then T's cents with the sign of v, which is the token's
// (the sign is applied after the scaling, to zero too): what writeCents
// writes for them.  Formatting a finite value cannot fail, and below 10^6
// the fixed form is the one printed.  `make differential` and the tests hold
// this to the formatting of the stored value.
[[gnu::always_inline]] inline bool writtenCents(const WrittenNumber& written,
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

// The cents of the value line's field of an entry whose number is a written
// half cent (see writtenCents: P is -14 to -1, N < 2^49 and N mod 10^-P is
// half of 10^-P, such as 12345.675 or 1.005000) and whose stored value `stored` is
// at least 1 in magnitude, when the stored value lies clearly above or
// below that half cent: writeCents of them with the token's sign gives the
// field of the stored value, the same bytes as writeFixed with width 8 and
// 2 decimals.  False for any other number and stored value, which must be
// formatted.
//
// Why.  With the names of writtenCents, T = H + 1/2 for whole cents H =
// N div 10^-P, below 10^8 - 1 here, and O = 2H + 1 half cents.  |v| = M *
// 2^q, M the 53-bit significand and q = its exponent - 52, from -52 (|v|
// >= 1) to -33 (|v| < 10^6 + 1 < 2^20).  Let K = 200 * |v| * 2^-q - O *
// 2^-q = M * 200 - O * 2^-q, a whole number: 200 * (|v| - |t|) * 2^-q.
// As writtenCents shows, |v - t| < |t| * 2^-52, so |K| < 200 * M * 2^-52 *
// (1 + 2^-52) < 401; K is computed modulo 2^64, which gives it exactly.
// V - T = 100 * (|v| - |t|) = K * 2^(q - 1).  The formatting's W (in
// cents) is within V * 2^-60 + 10^(e - 15) of V with 10^e <= |v| here, so
// within |v| * (100 * 2^-60 + 10^-15) < |v| * 2^-49 = M * 2^(q - 49).  When
// |K| > M * 2^-48 (which holds when |K| > floor(M / 2^48), K being whole),
// |V - T| exceeds that: W lies on the same side of H + 1/2 as V, between H
// and H + 1 (|V - T| < 401 * 2^-34), and rounds to H + 1 when K > 0 (v
// above the half cent) and to H when K < 0, never at a tie.  The sign is
// the token's, as at writtenCents.
[[gnu::always_inline]] inline bool writtenHalfCentCents(const WrittenNumber& written, double stored,
                                                        std::uint32_t& cents) {
    const std::int32_t power = written.exponent - written.fractionDigits + 2;
    const std::uint64_t digits = written.digits;
    if (written.fractionDigits < 0 || power > -1 || power < -14 ||
        digits >= (std::uint64_t{1} << 49)) {
        return false;
    }
    const std::uint64_t divisor = powersOfTen[-power];
    const std::uint64_t quotient = divideByPowerOfTen(digits, -power);
    if (2 * (digits - quotient * divisor) != divisor || quotient >= centsBelow - 1) {
        return false;
    }
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(stored);
    const std::uint32_t biased = static_cast<std::uint32_t>(bits >> 52) & 0x7FF;
    if (biased < 1023 || biased >= 1023 + 20) {
        return false;
    }
    const std::uint64_t significand =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const std::uint64_t halfCents = 2 * quotient + 1;
    const auto k = static_cast<std::int64_t>(significand * 200 - (halfCents << (1075 - biased)));
    const std::uint64_t distance = static_cast<std::uint64_t>(k < 0 ? -k : k);
    if (distance <= (significand >> 48)) {
        return false;
    }
    cents = static_cast<std::uint32_t>(quotient) + (k > 0 ? 1 : 0);
    return true;
}

// The field of a written number from its own characters, for a token of at
// most 16 characters whose text (see WrittenNumber) is known: the same bytes
// as writeCents of writtenCents' cents (and so the field of the stored
// value), made without the digits' arithmetic.  Taken when the token has no
// exponent and is written the way the field writes a number: no plus sign,
// an integer part that is not empty and has no leading zero (but may be
// "0"), and no full stop without decimals after it; and
//   - with 0 to 2 decimals, when the token and the full stop or zeros that
//     make 2 decimals fit 8 characters, or make 9 or 10 characters with at
//     most 6 digits before the full stop: that text is the field's text of
//     its cents, N * 10^(2 - decimals), below 10^8, the integer part and
//     the decimals being the token's;
//   - with 3 to 14 decimals, when the decimals after the second are not a
//     written half cent (5 and zeros only), and there are at most 6 digits
//     before the full stop: the cents are the token's truncated to 2
//     decimals, plus one when the rest is more than half a cent
//     (writtenCents, whose conditions a token of at most 8 characters meets:
//     at most 7 digits, so N < 2^49, and P = 2 - decimals >= -5).  A longer
//     one may have up to 15 digits, N < 10^15, above writtenCents' 2^49; the
//     argument at writtenCents holds for it all the same: with R =
//     10^(decimals - 2) <= 10^12, 2R * |W - T| < N * 2^-50 + max(200R, 4N)
//     * 10^-17 < 0.89 + 0.04 < 1, so W rounds as T does.  The text of the
//     truncated cents is the token's first characters up to the second
//     decimal; one cent more changes only its last digit when that is not 9
//     (a 9 carries: such a token is left to writtenCents).  The cents stay
//     below 10^8 (at most 6 digits before the full stop, and no carry).
// The result is the number of the field's characters: 8 for a text of at
// most 8, right-aligned in `field` as writeCents aligns it; 9 or 10 for a
// longer one, which writeCents writes unpadded: the first 8 in `field`,
// the rest in the first bytes of `fieldHigh` (the bytes after them are
// any); writtenHalfCent for a written half cent, which writtenCents does not
// take either (its N mod R is R/2: the decimals after the second are 5 and
// zeros), so that only the formatting of the stored value decides; 0 when
// not taken otherwise.
inline constexpr std::uint32_t writtenHalfCent = 1;
[[gnu::always_inline]] inline std::uint32_t writtenTextField(const WrittenNumber& written,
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

// The value line's field of an entry from the number as written, when its
// digits decide it (writtenTextField, then writtenCents unless the text is
// a written half cent): true, with the field appended; false, with nothing
// done, when the stored value must be formatted.
[[gnu::always_inline]] inline bool writeWrittenField(TextFile& file, const WrittenNumber& written) {
    std::uint64_t field = 0;
    std::uint64_t fieldHigh = 0;
    const std::uint32_t shown = writtenTextField(written, field, fieldHigh);
    if (shown == centsFieldWidth) [[likely]] {
        appendWord(file, field);
        return true;
    }
    if (shown > writtenHalfCent) {
        // 9 or 10 characters: appendWordPair, written out here.  Through
        // appendWordPair, as writeLongCents puts its words, the compiler
        // merges the two copies in the entry loop and lays it out anew, at
        // about 2 instructions more per entry.
        const std::uint32_t position = file.position;
        if (file.mode == FileMode::output) [[likely]] {
            storeLittleEndian64(file.buffer + position, field);
            storeLittleEndian64(file.buffer + position + 8, fieldHigh);
            file.position = position + shown;
            if (position + shown >= textBufferSize) [[unlikely]] {
                writeOutFilledBlock(file);
            }
            return true;
        }
        appendWordPairThroughBuffer(file, field, fieldHigh, shown);
        return true;
    }
    std::uint32_t cents = 0;
    if (shown == 0 && writtenCents(written, cents)) {
        writeCents<true>(file, cents, written.negative);
        return true;
    }
    return false;
}

// The value line's field of an entry whose number is a written half cent
// taken by writtenHalfCentCents: true, with the field appended; false, with
// nothing done, for any other number and stored value.
[[gnu::always_inline]] inline bool writeWrittenHalfCentField(TextFile& file,
                                                             const WrittenNumber& written,
                                                             double stored) {
    std::uint32_t cents = 0;
    if (writtenHalfCentCents(written, stored, cents)) {
        writeCents(file, cents, written.negative);
        return true;
    }
    return false;
}

// The value line's field of an entry whose number (see WrittenNumber) is
// a whole number N * 10^s stored exactly: true, with the field appended (the
// same bytes as writeFixed with width 8 and 2 decimals of the stored value);
// false, with nothing done, for any other number.
bool writeWrittenWideField(TextFile& file, const WrittenNumber& written);

}  // namespace soucet
