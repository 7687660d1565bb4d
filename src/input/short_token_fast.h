// The entry loop's fast reading of the shortest plain tokens, a word at a
// time: the text after the sign in one word, and a second word for a full
// stop's decimals running past the first.  Where it takes a token it gives
// exactly readPlainTokenFast's token; otherwise it says what it found.
#pragma once

#include "base/digit_words.h"
#include "base/powers_of_ten.h"
#include "input/decimal.h"
#include "platform/byte_order.h"

#include <bit>
#include <cstdint>

namespace soucet {

// What readShortTokenFast found:
// - plain: the token, the one readPlainTokenFast gives (exponent 0);
// - beforeExponent: the text after the sign is a mantissa of 1 to 7
//   characters (digits with at most one full stop, not empty) ended by an E
//   or e before `limit`; the token holds the mantissa's `digits`,
//   `fractionDigits` and `negative`, and the E's place as its `length`, for
//   readPlainTokenFastAtExponent to read on from there;
// - atLimit: no token taken, and the characters looked at (digits and at
//   most one full stop) run up to `limit`: the token may go on beyond it, and
//   readPlainTokenFast takes none either;
// - none: anything else; readPlainTokenFast decides.
enum class ShortReading : std::uint8_t { none, plain, beforeExponent, atLimit };

namespace short_token_detail {

// The second word of a token whose first word after the sign is `point`
// digits (0 to 7, their values in `values`), a full stop and digits to the
// word's end: true, with the token filled in, when the next 8 bytes are 0 to
// 7 digits (`more`) ended by a blank before `limit` (`limit` more than 9, so
// that the 17 bytes from `bytes` are read); else false, with `atLimit` set
// when those digits run up to `limit`.
//
// Claim: the token is readPlainTokenFast's.
// 1. The text after the sign is `point` digits, the full stop and 7 - point
//    + more digits, with a blank after them at place 8 + more <= 15: a
//    mantissa stopping before its 20th place, no exponent, the whole token
//    (signLength + 8 + more bytes) before `limit`.
// 2. readPlainTokenFast gives the integer of its 7 + more digits (below
//    10^14) and 7 - point + more fraction digits.
// 3. The first word's 7 digits are moved down over the full stop, in order
//    in its low 7 bytes.  With 8 digits in all (one in the next word, the
//    everyday case) they are combined at once, the next word's digit in the
//    top byte.  With 9 or 10 the last 8 are combined at once (the first
//    word's last 8 - more digits moved down, the next word's `more` above
//    them), and the one or two before them make the number multiplied by
//    10^8 and added.  Otherwise the first 7 are combined, multiplied by
//    10^more, and the integer of the next word's `more` digits added (0 for
//    none: its bytes all shifted out).  Each is the integer of the 7 + more
//    digits.
[[gnu::always_inline]] inline bool readSecondWord(const std::uint8_t* bytes, std::uint32_t limit,
                                                  std::uint32_t signLength, std::uint32_t point,
                                                  std::uint64_t values, bool negative,
                                                  PlainToken& token, bool& atLimit) {
    using digit_words::eightDigitValue;
    constexpr std::uint64_t eachByte = 0x0101010101010101ULL;
    if (limit <= 9) {
        return false;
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
        atLimit = length >= limit;
        return false;
    }
    const std::uint64_t below = (std::uint64_t{1} << (8 * point)) - 1;
    const std::uint64_t sevenDigits = (values & below) | ((values >> 8) & ~below);
    std::uint64_t digits = 0;
    if (more == 1) [[likely]] {
        digits = eightDigitValue(sevenDigits | (nextValues << 56));
    } else if (more == 2) {
        digits = (sevenDigits & 0xFF) * 100000000 +
                 eightDigitValue((sevenDigits >> 8) | (nextValues << 48));
    } else if (more == 3) {
        digits = ((sevenDigits & 0xFF) * 10 + ((sevenDigits >> 8) & 0xFF)) * 100000000 +
                 eightDigitValue((sevenDigits >> 16) | (nextValues << 40));
    } else if (more == 0) {
        digits = eightDigitValue(sevenDigits << 8);
    } else {
        digits = eightDigitValue(sevenDigits << 8) * powersOfTen[more] +
                 eightDigitValue((nextValues << (8 * (7 - more))) << 8);
    }
    token.digits = digits;
    token.fractionDigits = static_cast<std::int32_t>(7 - point + more);
    token.exponent = 0;
    token.negative = negative;
    token.length = length;
    return true;
}

}  // namespace short_token_detail

// The token from `bytes`, up to `limit` bytes, where it is one of the
// shortest plain tokens: the text after the sign at most 7 characters ended
// before the 8th, or 8 to 15 characters with the full stop among the first 8
// and the decimals ended before the 16th (`limit` more than 9).  Reads the 9
// bytes from `bytes` whatever `limit` is, and with a `limit` of more than 9
// up to 17; only those before `limit` count.
//
// Claim: a `plain` result is readPlainTokenFast's token.  With the text after
// the sign in one word, first character lowest:
// 1. Digits become their values 0 to 9 in their bytes; nonDigitBytes marks
//    every other character.  The first mark is the mantissa's end, or its
//    full stop; after a full stop the next mark is its end.
// 2. The token is taken only when that end is a blank before `limit`: then
//    the mantissa is all the token, at most 7 characters, no exponent.
// 3. Its integer is that of the digits moved to the top of the word (the
//    full stop left out, zeros below), eightDigitValue, as
//    readPlainTokenFast's; the decimals are the digits after the full stop.
// 4. A full stop with digits to the word's end goes on in the next word
//    (readSecondWord, with its own claim).
[[gnu::always_inline]] inline ShortReading readShortTokenFast(const std::uint8_t* bytes,
                                                              std::uint32_t limit,
                                                              PlainToken& token) {
    constexpr std::uint64_t eachByte = 0x0101010101010101ULL;
    const bool negative = bytes[0] == '-';
    const std::uint32_t signLength = negative || bytes[0] == '+' ? 1 : 0;
    const std::uint64_t word = loadLittleEndian64(bytes + signLength);  // first character lowest
    const std::uint64_t values = word ^ (0x30 * eachByte);
    const std::uint64_t nonDigits = digit_words::nonDigitBytes(values);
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
            bool atLimit = false;
            if (short_token_detail::readSecondWord(bytes, limit, signLength, end, values, negative,
                                                   token, atLimit)) {
                return ShortReading::plain;
            }
            return atLimit ? ShortReading::atLimit : ShortReading::none;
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
        // Or the mantissa ends there with an E before the limit.
        if (signLength + end < limit && (bytes[signLength + end] | 0x20) == 'e') [[unlikely]] {
            // The shift in two steps: with no digits (".e5") both shift
            // everything out, no branch.
            token.digits =
                digit_words::eightDigitValue((digitValues << (8 * (7 - digitCount))) << 8);
            token.fractionDigits = fractionDigits;
            token.negative = negative;
            token.length = signLength + end;
            return ShortReading::beforeExponent;
        }
        return signLength + end >= limit ? ShortReading::atLimit : ShortReading::none;
    }
    token.digits =
        digitCount == 0 ? 0 : digit_words::eightDigitValue(digitValues << (8 * (8 - digitCount)));
    token.fractionDigits = fractionDigits;
    token.exponent = 0;
    token.negative = negative;
    token.length = signLength + end;
    return ShortReading::plain;
}

}  // namespace soucet
