// The field of a number of cents: the report's 8-character field of a value
// with 2 decimals, made from its cents in integer arithmetic and appended in
// place.  Every way of making the value line's field that knows the cents
// ends here.  It calls the digit words and the output side of TextFile.
#pragma once

#include "base/digit_words.h"
#include "base/text_file_fields.h"
#include "output/text_output.h"

#include <cstdint>

namespace soucet {

inline constexpr std::uint32_t centsFieldWidth = 8;
inline constexpr std::uint32_t centsBelow = 100000000;

// appendCentsField for a text longer than 8 characters: cents of 10^7 or
// more (below 10^8), or 10^6 or more with the sign.  The text fills the field.
[[gnu::always_inline]] inline void appendLongCentsField(TextFile& file, std::uint32_t cents,
                                                        bool negative) {
    // The eight digits of the cents, first digit in the lowest byte: the
    // integer part is bytes 0 to 5, the decimals bytes 6 and 7; the full
    // stop goes between, which makes 9 characters in two words.  Below 10^7
    // the leading 0 goes (then the sign is there, and five digits remain).
    const std::uint64_t digits = digit_words::eightDigits(cents);
    std::uint64_t low = (digits & 0x0000FFFFFFFFFFFFULL) | (std::uint64_t{'.'} << 48) |
                        ((digits & 0x00FF000000000000ULL) << 8);
    std::uint64_t high = digits >> 56;
    std::uint32_t length = 9;
    if (cents < centsBelow / 10) {
        low = (low >> 8) | (high << 56);
        high = 0;
        length = 8;
    }
    if (negative) {
        high = (high << 8) | (low >> 56);
        low = (low << 8) | '-';
        ++length;
    }
    appendWordPair(file, low, high, length);
}

// appendCentsField's words for 0 cents: "    0.00" and "   -0.00".
inline constexpr std::uint64_t zeroCentsField = 0x30302E3020202020ULL;
inline constexpr std::uint64_t zeroCentsFieldNegative = 0x30302E302D202020ULL;

// The fixed text of the number cents / 100 with 2 decimals, a minus sign
// before it when `negative`, right-aligned in 8 characters ("   12.50",
// "-9999.99", "   -0.00") or wider when it needs the room ("123456.78",
// "-12345.67").  Cents must be below 10^8.
[[gnu::always_inline]] inline void appendCentsField(TextFile& file, std::uint32_t cents,
                                                    bool negative) {
    if (cents >= (negative ? centsBelow / 100 : centsBelow / 10)) [[unlikely]] {
        appendLongCentsField(file, cents, negative);
        return;
    }
    appendWord(file, digit_words::centsField(cents, negative));
}

}  // namespace soucet
