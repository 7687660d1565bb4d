// The fast reading of a plain token (see PlainToken): its mantissa's first
// eight bytes as one word, an everyday exponent in place.  It gives exactly
// what the general reading (readDecimalToken) gives for such a token.
#pragma once

#include "base/digit_words.h"
#include "input/decimal.h"
#include "platform/byte_order.h"

#include <bit>
#include <cstdint>

namespace soucet {

namespace plain_token_detail {

// The digits from `p` on, before `stop` at the latest, appended to `digits`;
// the result is where they end.
[[gnu::always_inline]] inline const std::uint8_t* appendDigits(const std::uint8_t* p,
                                                               const std::uint8_t* stop,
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

// The mantissa from `first`: digits, then at most one full stop and more
// digits, ending before `stop` (at most 20 bytes on) at the latest; `whole`
// receives the digits' integer, `fractionDigits` the number after the full
// stop, and the result is where the mantissa ends (`stop`: not known to end
// there).  The 8 bytes from `first` must be readable, whatever `stop` is.
//
// Claim: the result is the one of reading byte by byte (the byte loops,
// appendDigits for the digits, one full stop between, up to `stop`).
// 1. Bytes from `stop` on, when `stop` lies inside the word, are replaced by
//    blanks: no digit, no full stop, so the word's mantissa ends at `stop` at
//    the latest, as the byte loops do for want of bytes.
// 2. When the word holds the mantissa's end (a non-digit that is not a full
//    stop, or a second non-digit after a full stop, at place `end` <= 7), the
//    byte loops stop there, having combined the at most 7 digits before it,
//    the full stop left out: the integer of those digits, which
//    eightDigitValue gives (the digits moved to the top of the word, zeros
//    below), with the digits after the full stop counted.
// 3. When the word is 8 digits, or digits, a full stop and digits to its
//    end, the byte loops have combined those digits (at most 8, or 7) by its
//    end and go on from the next byte, in the integer part or in the
//    decimals: here they go on from there with that integer.
[[gnu::always_inline]] inline const std::uint8_t* readMantissa(const std::uint8_t* first,
                                                               const std::uint8_t* stop,
                                                               std::uint64_t& whole,
                                                               std::int32_t& fractionDigits) {
    using digit_words::eightDigitValue;
    std::uint64_t word = loadLittleEndian64(first);
    if (stop - first < 8) [[unlikely]] {
        const std::uint64_t kept = (std::uint64_t{1} << (8 * (stop - first))) - 1;
        word = (word & kept) | (0x2020202020202020ULL & ~kept);
    }
    const std::uint64_t values = word ^ 0x3030303030303030ULL;
    const std::uint64_t marks = digit_words::nonDigitBytes(values);
    fractionDigits = 0;
    if (marks == 0) {
        std::uint64_t digits = eightDigitValue(values);
        const std::uint8_t* p = appendDigits(first + 8, stop, digits);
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
        whole = end == 0 ? 0 : eightDigitValue(values << (8 * (8 - end)));
        return first + end;
    }
    // One full stop at `point`: the digits after it move down over it.
    const std::uint32_t point = end;
    const std::uint64_t below = (std::uint64_t{1} << (8 * point)) - 1;
    const std::uint64_t digitValues = (values & below) | ((values >> 8) & ~below);
    const std::uint64_t afterPoint = marks & (marks - 1);
    if (afterPoint == 0) {
        // Digits to the word's end: 7 of them in digitValues' low bytes.
        std::uint64_t digits = eightDigitValue(digitValues << 8);
        const std::uint8_t* const firstDecimal = first + point + 1;
        const std::uint8_t* const p = appendDigits(first + 8, stop, digits);
        fractionDigits = static_cast<std::int32_t>(p - firstDecimal);
        whole = digits;
        return p;
    }
    end = static_cast<std::uint32_t>(std::countr_zero(afterPoint)) / 8;
    const std::uint32_t digitCount = end - 1;
    fractionDigits = static_cast<std::int32_t>(end - point - 1);
    whole = digitCount == 0 ? 0 : eightDigitValue(digitValues << (8 * (8 - digitCount)));
    return first + end;
}

// The rest of a plain token whose mantissa (`whole`, `fractionDigits`, the
// sign `negative`) ends at `p` with an E or e, before `end`: true, with the
// token filled in, for an exponent of an optional sign and 1 to 4 digits
// ended by a blank before `end`; false for anything else.
//
// The everyday exponents, an optional sign and one or two digits ("e+05",
// "E-17", "e0"), are read in place when 5 bytes from `p` lie before `end`.
// Claim: that gives the loop's result.
// 1. Every byte read in place is one of those 5.
// 2. The loop takes the sign when there is one, then digits from q, the
//    first of them here; it looks at q + 1 and, after a second digit, at
//    q + 2, both before `end` and before the exponent's 4-digit stop.
// 3. It stops at the first that is no digit (a byte up to a blank is none):
//    the same exponent, the one digit or 10 * first + second, negative after
//    a minus, and the token ending at that byte, before `end` and a blank.
[[gnu::always_inline]] inline bool readExponent(const std::uint8_t* bytes, const std::uint8_t* p,
                                                const std::uint8_t* end, std::uint64_t whole,
                                                std::int32_t fractionDigits, bool negative,
                                                PlainToken& token) {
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

}  // namespace plain_token_detail

// The plain token of the bytes from `bytes` up to `limit`: true, with the
// token filled in, for a plain token ended by a blank before `limit`; false
// for anything else.  The 8 bytes after a sign must be readable.
[[gnu::always_inline]] inline bool readPlainTokenFast(const std::uint8_t* bytes,
                                                      std::uint32_t limit, PlainToken& token) {
    const bool negative = bytes[0] == '-';
    const std::uint8_t* const first = negative || bytes[0] == '+' ? bytes + 1 : bytes;
    const std::uint8_t* const end = bytes + limit;
    const std::uint8_t* const stop = end - first > 20 ? first + 20 : end;
    std::uint64_t whole = 0;
    std::int32_t fractionDigits = 0;
    const std::uint8_t* const p =
        plain_token_detail::readMantissa(first, stop, whole, fractionDigits);
    // The mantissa is known to end at p only when p is before `stop`.
    if (p >= stop || p == first) [[unlikely]] {
        return false;
    }
    if ((*p | 0x20) == 'e') {
        return plain_token_detail::readExponent(bytes, p, end, whole, fractionDigits, negative,
                                                token);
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

// readPlainTokenFast for the bytes and `limit` of a mantissa that the short
// reading handed over at its E (ShortReading::beforeExponent): `token` holds
// its `digits`, `fractionDigits`, `negative` and, as `length`, the E's place.
// The same result, true or false, and on true the same token.
//
// Claim: readPlainTokenFast(bytes, limit) would make exactly the call made
// here.  Let m be the E's place (the sign's length plus the mantissa's 1 to 7
// characters, so m <= 8), with m < limit.
// 1. readPlainTokenFast reads the mantissa from `first` (after the sign) up
//    to `stop`, 20 characters on or `limit`; the bytes before m are digits
//    with at most one full stop, all before `stop`, and the E at m is no
//    digit and no full stop, so the mantissa ends at m.
// 2. Its `whole` is the integer of the digits before m and its
//    `fractionDigits` the digits between the full stop and m: what the short
//    reading computed.
// 3. p = bytes + m is before `stop` and not `first`, and *p is the E: it
//    calls readExponent(bytes, p, bytes + limit, whole, fractionDigits,
//    bytes[0] == '-', token), the call made here.
[[gnu::always_inline]] inline bool readPlainTokenFastAtExponent(const std::uint8_t* bytes,
                                                                std::uint32_t limit,
                                                                PlainToken& token) {
    return plain_token_detail::readExponent(bytes, bytes + token.length, bytes + limit,
                                            token.digits, token.fractionDigits, token.negative,
                                            token);
}

}  // namespace soucet
