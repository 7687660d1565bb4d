// Decimal text to the 80-bit extended format, and scaling by powers of ten.
//
// Every step is one 80-bit operation rounded to nearest, ties to even, in the
// order given here; the results are reproduced bit for bit only that way, not
// by a conversion that rounds correctly in one step.
#pragma once

#include "base/digit_words.h"
#include "base/powers_of_ten.h"
#include "extended/extended.h"
#include "platform/byte_order.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace soucet {

struct DecimalResult {
    Extended value;
    // 0 for a valid number; otherwise the 1-based index of the first
    // character that does not fit, or the length plus one when the text ends
    // where more is required.
    std::int32_t position;
};

// Reads a number: leading spaces, an optional sign, digits with an optional
// full stop (either run of digits may be empty), an optional exponent of E
// or e, an optional sign and at least one digit, and nothing after it.
DecimalResult parseDecimal(std::u16string_view text);

// The same for a text of single bytes, each standing for the character of
// the same code: what the reader hands over for a token of ASCII bytes.
DecimalResult parseDecimal(const std::uint8_t* bytes, std::size_t length);

// A number read but not yet scaled; finishDecimal gives the value of a valid
// one, the value parseDecimal gives for the same text.
struct DecimalReading {
    Extended mantissa;   // the mantissa digits' value, without sign or scaling
    std::int32_t scale;  // the exponent minus the number of fraction digits
    bool negative;
    std::int32_t position;  // as in DecimalResult; when not 0, scale is 0
};

// The reader's token, read where it stands in the buffer: the bytes from
// `bytes` up to the first blank (byte 0 to 32) or up to `limit` bytes.
// `complete` is false when the bytes reach the limit and the limit does not
// end the token (the buffer ends there and the token may go on after a
// refill): nothing is known then.  Otherwise `length` is the token's length
// and `reading` is parseDecimal's reading of those bytes, to be finished by
// finishDecimal once the token is consumed.
struct DecimalToken {
    DecimalReading reading;
    std::uint32_t length;
    bool complete;
};
DecimalToken readDecimalToken(const std::uint8_t* bytes, std::uint32_t limit, bool limitEndsToken);

// parseDecimal done literally, one 80-bit multiplication and one addition
// per digit.  parseDecimal must give exactly its bits and positions; the
// tests and fuzz targets hold it to that.
DecimalResult parseDecimalStepwise(std::u16string_view text);

// The tokens of everyday files: an optional sign, then up to 19 characters
// of digits with at most one full stop among them (a mantissa), optionally
// followed by an exponent of E or e, an optional sign and 1 to 4 digits,
// ended by a blank before `limit` (the mantissa ended by the 20th character
// at the latest).  For these the reading is known without the general
// grammar: the mantissa is not empty and fits the mantissa syntax, the
// exponent (if any) fits the exponent syntax, nothing follows, so the number
// is valid; with at most 19 digits the step-by-step value is exactly the
// digits' integer (see the note on gathering digits in decimal.cpp), the
// scale is the exponent (below the saturation of exponent digits: no more
// than 4 of them) minus the number of digits after the full stop, and the
// sign is the one read.  Such a token is at most 1 + 19 + 6 = 26 bytes long,
// within the 64 of any token.
struct PlainToken {
    std::uint64_t digits = 0;
    std::int32_t fractionDigits = 0;
    std::int32_t exponent = 0;  // 0 also when there is no exponent part
    bool negative = false;
    std::uint32_t length = 0;

    friend bool operator==(const PlainToken&, const PlainToken&) = default;
};

// The digits from `p` on, before `stop` at the latest, appended to `digits`;
// the result is where they end.
template <typename Char>
[[gnu::always_inline]] inline const Char* appendDigits(const Char* p, const Char* stop,
                                                       std::uint64_t& digits) {
    for (; p < stop; ++p) {
        const std::uint32_t d = static_cast<std::uint32_t>(*p) - '0';
        if (d > 9) {
            break;
        }
        digits = digits * 10 + d;
    }
    return p;
}

// The mantissa of a plain token from `p`, ending before `stop` at the
// latest (which leaves at most 19 digits): digits, then at most one full
// stop and more digits.  `whole` receives the digits' integer and
// `fractionDigits` the number of digits after the full stop; the result is
// where the mantissa ends.
template <typename Char>
[[gnu::always_inline]] inline const Char* readPlainMantissa(const Char* p, const Char* stop,
                                                            std::uint64_t& whole,
                                                            std::int32_t& fractionDigits) {
    std::uint64_t digits = 0;
    p = appendDigits(p, stop, digits);
    fractionDigits = 0;
    if (p < stop && *p == '.') {
        const Char* const afterPoint = ++p;
        p = appendDigits(p, stop, digits);
        fractionDigits = static_cast<std::int32_t>(p - afterPoint);
    }
    whole = digits;
    return p;
}

// readPlainMantissa with at least 8 bytes from `p` before `stop`: the first
// 8 read as one word.  Why it gives the same.  The byte loops stop at the
// first non-digit, or at the first one after a full stop, or at `stop`,
// which lies past the word.  When the word holds the mantissa's end (a
// non-digit that is not a full stop, or a second non-digit after a full
// stop, at place `end` <= 7), the loops stop there, having combined the at
// most 7 digits before it, the full stop left out: the integer of those
// digits, which eightDigitValue gives (the digits moved to the top of the
// word, zeros below), with the digits after the full stop counted.  When
// the word is 8 digits, or digits, a full stop and digits to its end, the
// loops have combined those digits (at most 8, or 7) by its end and go on
// from the next byte, in the integer part or in the decimals: here they go
// on from there with that integer.
[[gnu::always_inline]] inline const std::uint8_t* readPlainMantissaByWord(
    const std::uint8_t* p, const std::uint8_t* stop, std::uint64_t& whole,
    std::int32_t& fractionDigits) {
    const std::uint64_t word = loadLittleEndian64(p);
    const std::uint64_t values = word ^ 0x3030303030303030ULL;
    const std::uint64_t marks = digit_words::nonDigitBytes(values);
    fractionDigits = 0;
    if (marks == 0) {
        std::uint64_t digits = digit_words::eightDigitValue(values);
        p = appendDigits(p + 8, stop, digits);
        if (p < stop && *p == '.') {
            const std::uint8_t* const afterPoint = ++p;
            p = appendDigits(p, stop, digits);
            fractionDigits = static_cast<std::int32_t>(p - afterPoint);
        }
        whole = digits;
        return p;
    }
    std::uint32_t end = static_cast<std::uint32_t>(std::countr_zero(marks)) / 8;
    if (((word >> (8 * end)) & 0xFF) != '.') {
        whole = end == 0 ? 0 : digit_words::eightDigitValue(values << (8 * (8 - end)));
        return p + end;
    }
    // One full stop at `point`: the digits after it move down over it.
    const std::uint32_t point = end;
    const std::uint64_t below = (std::uint64_t{1} << (8 * point)) - 1;
    const std::uint64_t digitValues = (values & below) | ((values >> 8) & ~below);
    const std::uint64_t afterPoint = marks & (marks - 1);
    if (afterPoint == 0) {
        // Digits to the word's end: 7 of them in digitValues' low bytes.
        std::uint64_t digits = digit_words::eightDigitValue(digitValues << 8);
        const std::uint8_t* const firstDecimal = p + point + 1;
        p = appendDigits(p + 8, stop, digits);
        fractionDigits = static_cast<std::int32_t>(p - firstDecimal);
        whole = digits;
        return p;
    }
    end = static_cast<std::uint32_t>(std::countr_zero(afterPoint)) / 8;
    const std::uint32_t digitCount = end - 1;
    fractionDigits = static_cast<std::int32_t>(end - point - 1);
    whole =
        digitCount == 0 ? 0 : digit_words::eightDigitValue(digitValues << (8 * (8 - digitCount)));
    return p + end;
}

// The rest of a plain token whose mantissa (`whole`, `fractionDigits`, the
// sign `negative`) ends at `p`, before `end`, with an E or e: the exponent
// part and the blank after it.  True, with the token filled in, for an
// exponent of an optional sign and 1 to 4 digits ended by a blank before
// `end`; false for anything else.  With `byWord` the everyday exponents are
// read in place (below); readPlainTokenWith's tokens of the same bytes and
// `end` are then the same either way.
template <bool byWord>
[[gnu::always_inline]] inline bool readPlainExponent(const std::uint8_t* bytes,
                                                     const std::uint8_t* p, const std::uint8_t* end,
                                                     std::uint64_t whole,
                                                     std::int32_t fractionDigits, bool negative,
                                                     PlainToken& token) {
    // The everyday exponents, an optional sign and one or two digits
    // ("e+05", "E-17", "e0") followed by a byte up to a blank, read in
    // place when 5 bytes from p lie before `end` (every byte read here
    // is one of them).  The loop below takes the sign when there is one,
    // then digits from q, the first of them here; it looks at q + 1 and,
    // after a second digit, at q + 2, both before `end` and before the
    // exponent's 4-digit stop, and stops at the first that is no digit
    // (a byte up to a blank is none): the same exponent, the one digit
    // or 10 * first + second, negative after a minus, and the token
    // ending at that byte, which is before `end` and up to a blank.
    if constexpr (byWord) {
        if (end - p >= 5) {
            const std::uint32_t sign = static_cast<std::uint32_t>(p[1]) - '+';  // 0 or 2
            const bool hasSign = (sign & ~std::uint32_t{2}) == 0;
            const std::uint8_t* const digit = p + 1 + (hasSign ? 1 : 0);
            const std::uint32_t tens = static_cast<std::uint32_t>(digit[0]) - '0';
            const std::uint32_t units = static_cast<std::uint32_t>(digit[1]) - '0';
            if (tens <= 9) [[likely]] {
                const bool two = units <= 9;
                const std::uint8_t* const after = digit + (two ? 2 : 1);
                if (*after <= ' ') [[likely]] {
                    const auto value = static_cast<std::int32_t>(two ? 10 * tens + units : tens);
                    token.digits = whole;
                    token.fractionDigits = fractionDigits;
                    token.exponent = hasSign && sign != 0 ? -value : value;
                    token.negative = negative;
                    token.length = static_cast<std::uint32_t>(after - bytes);
                    return true;
                }
            }
        }
    }
    const std::uint8_t* q = p + 1;
    const bool negativeExponent = q < end && *q == '-';
    if (q < end && (*q == '+' || *q == '-')) {
        ++q;
    }
    const std::uint8_t* const digitsStart = q;
    const std::uint8_t* const exponentStop = end - q > 4 ? q + 4 : end;
    std::int32_t exponent = 0;
    for (; q < exponentStop; ++q) {
        const std::uint32_t d = static_cast<std::uint32_t>(*q) - '0';
        if (d > 9) {
            break;
        }
        exponent = exponent * 10 + static_cast<std::int32_t>(d);
    }
    if (q == digitsStart || q >= end || *q > ' ') {
        return false;
    }
    token.digits = whole;
    token.fractionDigits = fractionDigits;
    token.exponent = negativeExponent ? -exponent : exponent;
    token.negative = negative;
    token.length = static_cast<std::uint32_t>(q - bytes);
    return true;
}

// True, with the token filled in, for such a token; false for any other.
// The mantissa is read a word at a time when 8 bytes lie before `limit`
// (readPlainMantissaByWord, the same); readPlainTokenByBytes reads it byte
// by byte, for the tests to compare.
template <bool byWord>
[[gnu::always_inline]] inline bool readPlainTokenWith(const std::uint8_t* bytes,
                                                      std::uint32_t limit, PlainToken& token) {
    const bool negative = bytes[0] == '-';
    const std::uint8_t* const first = negative || bytes[0] == '+' ? bytes + 1 : bytes;
    const std::uint8_t* const end = bytes + limit;
    const std::uint8_t* const stop = end - first > 20 ? first + 20 : end;
    std::uint64_t whole = 0;
    std::int32_t fractionDigits = 0;
    const std::uint8_t* p = byWord && end - first >= 8
                                ? readPlainMantissaByWord(first, stop, whole, fractionDigits)
                                : readPlainMantissa(first, stop, whole, fractionDigits);
    // The mantissa is known to end at p only when p is before `stop`.
    if (p >= stop || p == first) [[unlikely]] {
        return false;
    }
    if ((*p | 0x20) == 'e') {
        return readPlainExponent<byWord>(bytes, p, end, whole, fractionDigits, negative, token);
    }
    if (*p > ' ') {
        return false;
    }
    token.digits = whole;
    token.fractionDigits = fractionDigits;
    token.exponent = 0;
    token.negative = negative;
    token.length = static_cast<std::uint32_t>(p - bytes);
    return true;
}

[[gnu::always_inline]] inline bool readPlainToken(const std::uint8_t* bytes, std::uint32_t limit,
                                                  PlainToken& token) {
    return readPlainTokenWith<true>(bytes, limit, token);
}

inline bool readPlainTokenByBytes(const std::uint8_t* bytes, std::uint32_t limit,
                                  PlainToken& token) {
    return readPlainTokenWith<false>(bytes, limit, token);
}

// readShortPlainToken's continuation for a token whose first word after the
// sign is `point` digits (0 to 7, their values in `values`), a full stop and
// digits to the word's end: the rest read as the next word, 8 bytes after
// the sign.  Taken when it is 0 to 7 digits (`more`) ended by a blank
// before `limit` (and `limit` is more than 9, so that the 17 bytes from
// `bytes` are there): the result is then digits * 2^16 + fractionDigits *
// 2^8 + length, the token's digits' integer, its fraction digits and its
// length; else 0, and readPlainToken decides (longFractionAtLimit instead
// when the next word's digits run up to `limit`).  With its result in one word,
// unpacked where it is used: the form in which the entry loop's everyday
// tokens keep their code (measured: setting the token's members here costs
// them instructions).
//
// Why it is readPlainToken's token.  The text after the sign is then
// `point` digits, the full stop and 7 - point + more digits, with a blank
// after them at place 8 + more <= 15: a mantissa stopping before its 20th
// place, with no exponent, the whole token (signLength + 8 + more bytes)
// before `limit`.  readPlainToken gives the integer of its 7 + more digits
// (below 10^14 < 2^48, so the packing loses nothing) and 7 - point + more
// fraction digits.  The first word's 7 digits are moved down over the full
// stop, as readShortPlainToken moves them: in order in its low 7 bytes.
// With 8 digits in all (one in the next word, the everyday case) they are
// combined at once, the next word's digit put in the top byte.  With 9 or
// 10 (2 or 3 in the next word) the last 8 are combined at once, the first
// word's last 8 - more digits moved down and the next word's more digits
// put above them, and the one or two before them (the first word's first
// more - 1) make the number that is multiplied by 10^8 and added.
// Otherwise the first 7 are combined as a number that is then multiplied
// by 10^more, and the integer of the next word's `more` digits added (0 for
// none: its bytes all shifted out).  Each is the integer of the 7 + more
// digits.
inline constexpr std::uint64_t longFractionAtLimit = 1;
[[gnu::always_inline]] inline std::uint64_t readLongFraction(const std::uint8_t* bytes,
                                                             std::uint32_t limit,
                                                             std::uint32_t signLength,
                                                             std::uint32_t point,
                                                             std::uint64_t values) {
    constexpr std::uint64_t eachByte = 0x0101010101010101ULL;
    if (limit <= 9) {
        return 0;
    }
    const std::uint64_t next = loadLittleEndian64(bytes + signLength + 8);
    const std::uint64_t nextValues = next ^ (0x30 * eachByte);
    // The first non-digit of the next word; with none, its last byte (a
    // digit, which ends no token).
    const std::uint32_t more =
        static_cast<std::uint32_t>(
            std::countr_zero(digit_words::nonDigitBytes(nextValues) | (std::uint64_t{1} << 63))) /
        8;
    const std::uint32_t length = signLength + 8 + more;
    if (((next >> (8 * more)) & 0xFF) > ' ' || length >= limit) {
        return length >= limit ? longFractionAtLimit : 0;
    }
    const std::uint64_t below = (std::uint64_t{1} << (8 * point)) - 1;
    const std::uint64_t sevenDigits = (values & below) | ((values >> 8) & ~below);
    std::uint64_t digits = 0;
    if (more == 1) [[likely]] {
        digits = digit_words::eightDigitValue(sevenDigits | (nextValues << 56));
    } else if (more == 2) {
        digits = (sevenDigits & 0xFF) * 100000000 +
                 digit_words::eightDigitValue((sevenDigits >> 8) | (nextValues << 48));
    } else if (more == 3) {
        digits = ((sevenDigits & 0xFF) * 10 + ((sevenDigits >> 8) & 0xFF)) * 100000000 +
                 digit_words::eightDigitValue((sevenDigits >> 16) | (nextValues << 40));
    } else if (more == 0) {
        digits = digit_words::eightDigitValue(sevenDigits << 8);
    } else {
        digits = digit_words::eightDigitValue(sevenDigits << 8) * powersOfTen[more] +
                 digit_words::eightDigitValue((nextValues << (8 * (7 - more))) << 8);
    }
    return (digits << 16) | (std::uint64_t{7 - point + more} << 8) | length;
}

// readPlainToken for the shortest plain tokens, a word at a time: those
// whose text after the sign has at most 7 characters and ends before the
// 8th; and those of 8 to 15 characters after the sign whose full stop is
// among the first 8 and whose decimals end before the 16th (readLongFraction),
// when `limit` is more than 9.  Any such token gives exactly what readPlainToken
// gives; for any other the result is false, and readPlainToken decides.
// Reads the 9 bytes from `bytes` whatever `limit` is, and with a `limit` of
// more than 9 up to 17; only those before `limit` count.
//
// readShortPlainReading is the same reading with one outcome more,
// `beforeExponent`: the text after the sign is a mantissa of 1 to 7
// characters (digits with at most one full stop among them, not empty)
// ended by an E or e that lies before `limit`, within the 8 bytes the
// reading looks at.  Then the token holds what the reading found out: its
// `digits`, the mantissa digits' integer, its `fractionDigits`, and as its
// `length` the E's place, with the sign as exponentSignMarked tells (its
// other members are left as they were); readExponentAfterMantissa reads on
// from the E.  A result of `plain` is the token readShortPlainToken gives,
// with an exponent of 0 set in the same place as ever, so that the entry
// loop's everyday tokens keep their code (a form in which the E's token and
// the everyday one shared one value computation made those 10 to 16
// instructions dearer).  A mantissa of 8 characters, whose E is the first
// byte of the next word ("1.234567e2"), is left to readPlainToken: handed
// over from readLongFraction's failure, it made the x87 build's tokens of 8
// to 15 characters ("12345.678") about 6 instructions dearer.
// `atLimit`: no token taken, and the characters the reading looked at
// (digits and at most one full stop) run up to `limit`, so that no blank
// ends the token before it and readPlainToken takes none either: the token
// may go on beyond the limit.  (Some such tokens get `none`.)
enum class ShortReading : std::uint8_t { none, plain, beforeExponent, atLimit };

// Where a `beforeExponent` reading leaves the sign: true, as 0x80 added to
// the token's `length`; false, in its `negative`.  Either is the same
// reading; the two builds' compilers give their everyday tokens the cheaper
// code each with another (measured on the entry loop: the x87 build's
// "1234.56" 2 instructions dearer with the sign in `negative`, the
// software format's 3 dearer with the mark in `length`).
inline constexpr bool exponentSignMarked = SOUCET_EXTENDED_IS_X87 != 0;

[[gnu::always_inline]] inline ShortReading readShortPlainReading(const std::uint8_t* bytes,
                                                                 std::uint32_t limit,
                                                                 PlainToken& token) {
    constexpr std::uint64_t eachByte = 0x0101010101010101ULL;
    const bool negative = bytes[0] == '-';
    const std::uint32_t signLength = negative || bytes[0] == '+' ? 1 : 0;
    const std::uint64_t word = loadLittleEndian64(bytes + signLength);  // first character lowest
    // Digits become their values 0 to 9 in their bytes; the top bit of a
    // byte of `nonDigits` marks any other character (a value of 10 or more,
    // found without a carry between bytes).
    const std::uint64_t values = word ^ (0x30 * eachByte);
    const std::uint64_t nonDigits =
        (((values & (0x7F * eachByte)) + 0x76 * eachByte) | values) & (0x80 * eachByte);
    if (nonDigits == 0) {
        return signLength + 8 >= limit ? ShortReading::atLimit : ShortReading::none;
    }
    std::uint32_t end = static_cast<std::uint32_t>(std::countr_zero(nonDigits)) / 8;
    std::uint64_t digitValues = values;
    std::int32_t fractionDigits = 0;
    std::uint32_t digitCount = end;
    if (((word >> (8 * end)) & 0xFF) == '.') {
        // One full stop: the digits after it move down over it.
        const std::uint64_t afterPoint = nonDigits & (nonDigits - 1);
        if (afterPoint == 0) [[unlikely]] {
            const std::uint64_t packed = readLongFraction(bytes, limit, signLength, end, values);
            if (packed <= longFractionAtLimit) {
                return packed == 0 ? ShortReading::none : ShortReading::atLimit;
            }
            token.digits = packed >> 16;
            token.fractionDigits = static_cast<std::int32_t>((packed >> 8) & 0xFF);
            token.exponent = 0;
            token.negative = negative;
            token.length = static_cast<std::uint32_t>(packed & 0xFF);
            return ShortReading::plain;
        }
        const std::uint32_t point = end;
        end = static_cast<std::uint32_t>(std::countr_zero(afterPoint)) / 8;
        const std::uint64_t below = (std::uint64_t{1} << (8 * point)) - 1;
        digitValues = (values & below) | ((values >> 8) & ~below);
        fractionDigits = static_cast<std::int32_t>(end - point - 1);
        digitCount = end - 1;
    } else if (end == 0) {
        return ShortReading::none;  // nothing after the sign
    }
    // The token ends at `end` with a blank, before the limit.
    if (((word >> (8 * end)) & 0xFF) > ' ' || signLength + end >= limit) {
        // Or the mantissa ends there with an E before the limit.  (The byte
        // read again from memory, and the branch marked unlikely: measured
        // cheaper for the everyday tokens than the byte from the word.)
        if (signLength + end < limit && (bytes[signLength + end] | 0x20) == 'e') [[unlikely]] {
            // The digits' integer as below, the shift made in two steps:
            // with no digits (".e5") both shift everything out, no branch.
            token.digits =
                digit_words::eightDigitValue((digitValues << (8 * (7 - digitCount))) << 8);
            token.fractionDigits = fractionDigits;
            if constexpr (exponentSignMarked) {
                token.length = (signLength + end) | (negative ? 0x80 : 0);
            } else {
                token.negative = negative;
                token.length = signLength + end;
            }
            return ShortReading::beforeExponent;
        }
        return signLength + end >= limit ? ShortReading::atLimit : ShortReading::none;
    }
    // The digits' integer: moved to the top of the word, with zeros (leading
    // zeros) below, then the eight digits combined in pairs, fours and
    // eights by multiplications whose lanes never overflow into each other.
    std::uint64_t whole = 0;
    if (digitCount != 0) {
        std::uint64_t lanes = digitValues << (8 * (8 - digitCount));
        lanes = (lanes * (10 * 256 + 1)) >> 8;
        lanes = ((lanes & 0x00FF00FF00FF00FFULL) * (100 * 65536 + 1)) >> 16;
        whole = ((lanes & 0x0000FFFF0000FFFFULL) * ((10000ULL << 32) + 1)) >> 32;
    }
    token.digits = whole;
    token.fractionDigits = fractionDigits;
    token.exponent = 0;
    token.negative = negative;
    token.length = signLength + end;
    return ShortReading::plain;
}

[[gnu::always_inline]] inline bool readShortPlainToken(const std::uint8_t* bytes,
                                                       std::uint32_t limit, PlainToken& token) {
    return readShortPlainReading(bytes, limit, token) == ShortReading::plain;
}

// readPlainToken for the bytes and `limit` of a `beforeExponent` reading,
// from the token that reading left: only the exponent part is read, the
// mantissa is the one the reading found.  The same result, true or false,
// and on true the same token.
//
// Why.  Let m be the E's place (the sign's length plus the mantissa's 1 to
// 7 characters, so m <= 8) and m < limit.  readPlainTokenWith<true> reads
// the mantissa from `first` (after the sign) with `stop` at 20 characters
// or at `limit`, whichever comes first: by bytes, or by word, which gives
// the same (see readPlainMantissaByWord).  The bytes before m are digits
// with at most one full stop, all before `stop` (m - sign length <= 7 <
// 20, and m < limit); the E at m is no digit and no full stop.  So the
// digit loops stop at m: without a full stop after the digits up to m, with
// one at the full stop and then at m.  p is first + m - sign length, before
// `stop`, and not `first` (the mantissa is not empty); the whole number is
// the integer of the digits before m, which the short reading computes as
// its everyday tokens' (eightDigitValue of the digits moved to the top of
// the word), and the fraction digits are the digits between the full stop
// and m, as the reading counted them.  *p is the E, so readPlainTokenWith
// returns readPlainExponent<true>(bytes, p, bytes + limit, whole,
// fractionDigits, bytes[0] == '-', token): the call made here, with every
// argument the same.
[[gnu::always_inline]] inline bool readExponentAfterMantissa(const std::uint8_t* bytes,
                                                             std::uint32_t limit,
                                                             PlainToken& token) {
    if constexpr (exponentSignMarked) {
        return readPlainExponent<true>(bytes, bytes + (token.length & 0x7F), bytes + limit,
                                       token.digits, token.fractionDigits, token.length >= 0x80,
                                       token);
    } else {
        return readPlainExponent<true>(bytes, bytes + token.length, bytes + limit, token.digits,
                                       token.fractionDigits, token.negative, token);
    }
}

// The value of a plain token: finishDecimal of its reading.  Without an
// exponent its scaling by 10^-fractionDigits (0 to 18 digits) is a single
// division by P[k], here by the equal double, or nothing for no fraction
// digits.  With one it is scaleByPowerOfTen's, which may fail with an
// overflow: the caller consumes the token first.
[[gnu::always_inline]] inline Extended plainTokenValue(const PlainToken& token) {
    Extended v = Extended::fromInteger(token.digits);
    if (token.exponent != 0) {
        v = scaleByPowerOfTen(v, token.exponent - token.fractionDigits);
    } else if (token.fractionDigits != 0) {
        v = v / exactPowerOfTen(token.fractionDigits);
    }
    return token.negative ? -v : v;
}

// readDecimalToken with plain tokens done in place.
[[gnu::always_inline]] inline DecimalToken readDecimalTokenQuickly(const std::uint8_t* bytes,
                                                                   std::uint32_t limit,
                                                                   bool limitEndsToken) {
    PlainToken plain;
    if (readPlainToken(bytes, limit, plain)) [[likely]] {
        return {{Extended::fromInteger(plain.digits), plain.exponent - plain.fractionDigits,
                 plain.negative, 0},
                plain.length,
                true};
    }
    return readDecimalToken(bytes, limit, limitEndsToken);
}

// The value of a valid reading: the mantissa scaled, then signed.
inline Extended finishDecimal(const DecimalReading& r) {
    const Extended v = scaleByPowerOfTen(r.mantissa, r.scale);
    return r.negative ? -v : v;
}

}  // namespace soucet
