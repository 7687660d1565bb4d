// The digit words: decimal digits made in integer arithmetic, several at a
// time, as ASCII in 64-bit words whose first character is the lowest byte
// (the order storeLittleEndian64 puts in memory).  The reader reads digits
// with them, the formatter and the value line's field build their texts from
// them; they call nothing of any of these.
//
// - nonDigitBytes, eightDigitValue: which bytes of a word are no digits, and
//   the number of up to eight digits (the reading's direction);
// - eightDigits: the eight digits of a number below 10^8;
// - fixedWord: a fixed text of up to 8 characters from its rounded digits;
// - centsField: the 8-character field of a number of cents.
#pragma once

#include <bit>
#include <cstdint>

namespace soucet::digit_words {

// The top bit of each byte of `values` (a word of characters with 0x30
// taken away: digits are 0 to 9) that is not a digit, found without a
// carry between bytes.
[[gnu::always_inline]] inline std::uint64_t nonDigitBytes(std::uint64_t values) {
    constexpr std::uint64_t eachByte = 0x0101010101010101ULL;
    return (((values & (0x7F * eachByte)) + 0x76 * eachByte) | values) & (0x80 * eachByte);
}

// The number of up to 8 digits whose values 0 to 9 fill the bytes of
// `lanes`, the first digit in the lowest byte (the leading places zeros):
// the eight combined in pairs, fours and eights by multiplications whose
// lanes never overflow into each other.
[[gnu::always_inline]] inline std::uint64_t eightDigitValue(std::uint64_t lanes) {
    lanes = (lanes * (10 * 256 + 1)) >> 8;
    lanes = ((lanes & 0x00FF00FF00FF00FFULL) * (100 * 65536 + 1)) >> 16;
    return ((lanes & 0x0000FFFF0000FFFFULL) * ((10000ULL << 32) + 1)) >> 32;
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

}  // namespace soucet::digit_words
