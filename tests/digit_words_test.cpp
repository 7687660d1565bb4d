// The digit words: divisions by powers of ten and the words of digits the
// formatter and the fields are made from.
#include "base/digit_words.h"
#include "base/powers_of_ten.h"

#include "platform/byte_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace soucet {
namespace {

// The first `length` characters of a word, the first in the lowest byte.
std::string wordText(std::uint64_t word, std::size_t length) {
    char text[8];
    storeLittleEndian64(text, word);
    return std::string(text, length);
}

TEST(DigitWords, DivisionsByPowersOfTenAreExactBelow2To62) {
    // Around every multiple boundary that matters: k * 10^p and its
    // neighbours, for k near the ends of the range, and the top of the range.
    for (std::int32_t p = 1; p <= 18; ++p) {
        const std::uint64_t d = powersOfTen[p];
        const std::uint64_t top = (std::uint64_t{1} << 62) - 1;
        for (std::uint64_t k :
             {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{7}, top / d - 1, top / d}) {
            for (std::uint64_t x : {k * d, k * d + 1, k * d + d - 1, k * d - 1}) {
                if (x <= top) {
                    EXPECT_EQ(divideByPowerOfTen(x, p), x / d) << x << " / 10^" << p;
                }
            }
        }
        EXPECT_EQ(divideByPowerOfTen(top, p), top / d) << "2^62 - 1 / 10^" << p;
    }
}

TEST(DigitWords, EightDigitsWithLeadingZeros) {
    const struct {
        std::uint32_t x;
        const char* text;
    } cases[] = {
        {0, "00000000"},        {7, "00000007"},        {100, "00000100"},
        {43699, "00043699"},    {10000, "00010000"},    {9999, "00009999"},
        {12345678, "12345678"}, {99999999, "99999999"}, {10000001, "10000001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wordText(digit_words::eightDigits(c.x), 8), c.text) << c.x;
    }
}

// The fixed text from its rounded digits: the last integerDigits +
// decimals of them, a full stop before the decimals.
TEST(DigitWords, FixedWordPlacesTheFullStop) {
    const struct {
        std::uint32_t rounded;
        std::int32_t integerDigits;
        std::int32_t decimals;
        const char* text;
    } cases[] = {
        {1250, 2, 2, "12.50"},
        {5, 1, 2, "0.05"},
        {3, 1, 0, "3"},
        {1234567, 1, 6, "1.234567"},
        {12345678, 8, 0, "12345678"},
        {1000, 3, 1, "100.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wordText(digit_words::fixedWord(c.rounded, c.integerDigits, c.decimals),
                           std::string(c.text).size()),
                  c.text)
            << c.rounded;
    }
}

TEST(DigitWords, CentsFieldIsRightAlignedWithItsSign) {
    const struct {
        std::uint32_t cents;
        bool negative;
        const char* text;
    } cases[] = {
        {0, false, "    0.00"},     {0, true, "   -0.00"},        {5, false, "    0.05"},
        {1250, false, "   12.50"},  {100, true, "   -1.00"},      {123456, true, "-1234.56"},
        {999999, true, "-9999.99"}, {1000000, false, "10000.00"}, {9999999, false, "99999.99"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wordText(digit_words::centsField(c.cents, c.negative), 8), c.text)
            << c.cents << (c.negative ? " negative" : "");
    }
}

}  // namespace
}  // namespace soucet
