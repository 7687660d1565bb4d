// Decimal text to 80 bits: the number grammar, the step-by-step reference,
// and the fast readings of plain tokens.
#include "input/decimal.h"
#include "input/plain_token_fast.h"
#include "input/short_token_fast.h"
#include "run/failures.h"
#include "support/extended_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace soucet {
namespace {

const Extended infinity = Extended::infinity();

// Bit-for-bit equality, telling +0 from -0.
::testing::AssertionResult sameBits(Extended actual, Value80 expectedValue) {
    const Extended expected = expectedValue;
    if (sameExtendedBits(actual, expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

struct ValueCase {
    const char16_t* text;
    Value80 expected;
};

TEST(ParseDecimal, ValidTokens) {
    const ValueCase cases[] = {
        {u"12.5", 12.5L},
        {u"-1.75", -1.75L},
        {u".5", 0.5L},
        {u"5.", 5.0L},
        {u".", 0.0L},
        {u"-.", -0.0L},
        {u"-0", -0.0L},
        {u"E5", 0.0L},
        {u"e5", 0.0L},
        {u"+5", 5.0L},
        {u"007", 7.0L},
        {u"1E+05", 1e5L},
        {u"1e-0", 1.0L},
        {u"  42", 42.0L},  // leading spaces
        // Up to 19 digits and exponents within +-27: one rounding, the
        // nearest 80-bit value (its hexadecimal digits, _x80; a decimal
        // literal would round to a long double's own width).
        {u"0.1", 0xC.CCCCCCCCCCCCCCDp-7_x80},
        {u"123456.789", 0xF.12064FDF3B645A2p+13_x80},
        {u"9999999999999999999e-27", 0xA.BCC77118461CEFCp-30_x80},
        {u"1.5e27", 0x9.B18AB5DF7180B6Cp+87_x80},
        // 2^64 - 1 needs all 64 significand bits, and 2^64 + 1 is a tie
        // that goes to the even neighbour 2^64.
        {u"18446744073709551615", 0xFFFFFFFFFFFFFFFFp0_x80},
        {u"18446744073709551617", 0x1p64_x80},
        // Beyond the 80-bit range either way.
        {u"1e5120", infinity},
        {u"-1e5120", -infinity},
        {u"1e-5120", 0.0L},
        {u"-1e-5120", -0.0L},
        {u"1e99999999999999", infinity},
        {u"1e-99999999999999", 0.0L},
        {u"1e0000000000000000000000000000003", 1000.0L},
        {u"0e9999", 0.0L},
    };
    for (const auto& c : cases) {
        DecimalResult result = parseDecimal(c.text);
        EXPECT_EQ(result.position, 0) << std::u16string(c.text).size();
        EXPECT_TRUE(sameBits(result.value, c.expected))
            << "token of length " << std::u16string(c.text).size();
        EXPECT_TRUE(sameBits(parseDecimalReference(c.text).value, c.expected))
            << "step by step, token of length " << std::u16string(c.text).size();
    }
}

TEST(ParseDecimal, NearTheTopOfTheRange) {
    const Extended top = parseDecimal(u"1e4932").value;
    EXPECT_LT(top.exponentField(), extendedExponentMax) << top;  // finite
    EXPECT_THROW(parseDecimal(u"2e4932"), EOverflow);
}

struct PositionCase {
    const char16_t* text;
    std::int32_t position;
};

TEST(ParseDecimal, InvalidTokensGiveThePositionOfTheFault) {
    const PositionCase cases[] = {
        {u"", 1},    {u"   ", 4},  {u"-", 2},      {u"+", 2},   {u"1e", 3},
        {u"1e+", 4}, {u"--5", 2},  {u"1.2.3", 4},  {u"$10", 1}, {u"0x10", 2},
        {u"INF", 1}, {u"NAN", 1},  {u"1e5x", 4},   {u"1,5", 2}, {u"12abc", 3},
        {u"5 ", 2},  {u"1e-x", 4}, {u"\u00e9", 1}, {u"1d5", 2}, {u"+-1", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDecimal(c.text).position, c.position)
            << "token of length " << std::u16string(c.text).size();
        EXPECT_EQ(parseDecimalReference(c.text).position, c.position)
            << "step by step, token of length " << std::u16string(c.text).size();
    }
}

TEST(ParseDecimal, AFailedTokenKeepsTheDigitsBeforeTheFault) {
    DecimalResult result = parseDecimal(u"-12.5x");
    EXPECT_EQ(result.position, 6);
    EXPECT_TRUE(sameBits(result.value, 125.0L));  // unscaled, without its sign
}

// The word-at-a-time reading of tokens of 8 to 15 characters after the
// sign whose full stop is among the first 8: the rest read as the next
// word.  Taken, the token is readPlainTokenFast's; not taken, readPlainTokenFast
// decides.  The bytes after the blank are digits, which must not count.
TEST(ShortTokenFast, TokensWithTheirDecimalsInASecondWord) {
    struct Case {
        const char* text;
        std::uint32_t limit;
        bool taken;
        std::uint64_t digits;
        std::int32_t fractionDigits;
        std::uint32_t length;
    };
    const Case cases[] = {
        {"12345.678 ", 10, true, 12345678, 3, 9},  // 8 digits: one word's worth
        {"-89824.909\r\n", 12, true, 89824909, 3, 10},
        {"-989824.90\r", 11, true, 98982490, 2, 10},
        {"1234.567 ", 10, true, 1234567, 3, 8},  // nothing in the second word
        {"1234567. ", 10, true, 1234567, 0, 8},  // nor after the full stop
        {"1234.567 ", 9, false, 0, 0, 0},        // a limit of 9: one word only
        {"+12.3456789\t", 12, true, 123456789, 7, 11},
        {".1234567890 ", 12, true, 1234567890, 10, 11},  // no integer part
        {"0000000.0000009 ", 16, true, 9, 7, 15},
        {"-1.2345678901234 ", 17, true, 12345678901234ULL, 13, 16},  // 7 in the second word
        {"-1.2345678901234 ", 16, false, 0, 0, 0},                   // the blank at the limit
        {"1.234567890123 ", 15, true, 1234567890123ULL, 12, 14},
        {"-12.34567890 ", 13, true, 1234567890, 8, 12},
        {"123456.789 ", 10, false, 0, 0, 0},
        {"123456.789 ", 11, true, 123456789, 3, 10},
        {"1.23456789012345 ", 17, false, 0, 0, 0},  // 8 in the second word
        {"1234567.8x ", 11, false, 0, 0, 0},        // a non-blank ends the digits
        {"1234567.8.", 11, false, 0, 0, 0},
        {"1234567.8e1 ", 12, false, 0, 0, 0},  // exponents: readPlainTokenFast's
        {"12345678.5 ", 11, false, 0, 0, 0},   // the full stop at the 9th
    };
    for (const auto& c : cases) {
        // Digits after the token, to 17 bytes and more.
        const std::string buffer = std::string(c.text) + "9876543210987654321";
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
        PlainToken token;
        ASSERT_EQ((readShortTokenFast(bytes, c.limit, token) == ShortReading::plain), c.taken)
            << c.text << ", limit " << c.limit;
        if (!c.taken) {
            continue;
        }
        EXPECT_EQ(token.digits, c.digits) << c.text;
        EXPECT_EQ(token.fractionDigits, c.fractionDigits) << c.text;
        EXPECT_EQ(token.exponent, 0) << c.text;
        EXPECT_EQ(token.negative, c.text[0] == '-') << c.text;
        EXPECT_EQ(token.length, c.length) << c.text;
        PlainToken plain;
        ASSERT_TRUE(readPlainTokenFast(bytes, c.limit, plain)) << c.text;
        EXPECT_EQ(plain.digits, token.digits) << c.text;
        EXPECT_EQ(plain.fractionDigits, token.fractionDigits) << c.text;
        EXPECT_EQ(plain.length, token.length) << c.text;
    }
}

// Exponent tokens whose mantissa the word-at-a-time reading reads up to the
// E (1 to 7 characters after the sign, the E before the limit): only the
// exponent part is read again, and the token must be the one the byte
// loops give, taken or not.  The bytes after the limit are digits and
// exponent characters, which must not count.
TEST(ShortTokenFast, ExponentTokensReadOnFromTheE) {
    struct Case {
        const char* text;
        std::uint32_t limit;
        bool handedOver;  // the mantissa read up to the E
        bool taken;       // a plain token
    };
    const Case cases[] = {
        // Every mantissa layout: digits, digits and a full stop in any
        // place, with and without a sign.
        {"1e5 ", 4, true, true},
        {"-1e5 ", 5, true, true},
        {"+12E5 ", 6, true, true},
        {"1234567e3 ", 10, true, true},  // 7 characters
        {"-1234567e3 ", 11, true, true},
        {"12345678e3 ", 11, false, true},  // 8: the E in the next word
        {"3.66e+05 ", 9, true, true},
        {"-1.2345E-17\r", 12, true, true},
        {"+123.4e-7\n", 10, true, true},
        {"1.23456e2 ", 10, true, true},  // 7 characters, a full stop
        {"-1.23456E-2 ", 12, true, true},
        {"1.234567e2 ", 11, false, true},  // 8: the E in the next word
        {"123456.e1 ", 10, true, true},
        {"1.e5 ", 5, true, true},
        {".5e3 ", 5, true, true},
        {"-.5E3 ", 6, true, true},
        {".e0 ", 4, true, true},  // "." is a mantissa of 0
        {"00.00e-00 ", 10, true, true},
        // Exponent digits: 1 to 4 in place and through the loop, 5 too many.
        {"1.5e7 ", 6, true, true},
        {"1.5E-7 ", 7, true, true},
        {"1.5e+12 ", 8, true, true},
        {"1.5e123 ", 8, true, true},
        {"1.5e-1234 ", 10, true, true},
        {"1.5e+1234 ", 10, true, true},
        {"1.5e12345 ", 10, true, false},
        {"1.5e0001 ", 9, true, true},
        // Where the E or the exponent meets the limit.
        {"1.5e5 ", 3, false, false},  // the E at the limit
        {"-1.5e5 ", 4, false, false},
        {"1.5e5 ", 4, true, false},   // nothing after the E before it
        {"1.5e+5 ", 5, true, false},  // the sign, then the limit
        {"1.5e12 ", 6, true, false},  // the digits run into it
        {"1.5e12 ", 7, true, true},   // the blank is the last byte before it
        {"1.5e1234 ", 8, true, false},
        {"1.5e1234 ", 9, true, true},
        {"1234567e-12 ", 11, true, false},
        {"1234567e-12 ", 12, true, true},
        // Exponent parts that are not one.
        {"5.e ", 4, true, false},
        {"1e ", 3, true, false},
        {"1e+ ", 4, true, false},
        {"1e- ", 4, true, false},
        {"1e+-5 ", 6, true, false},
        {"1e5x ", 5, true, false},
        {"1e5. ", 5, true, false},
        {"1e5e5 ", 6, true, false},
        {"1.5e12x ", 8, true, false},
        // Mantissas that end otherwise: the reading hands nothing over.
        {"e5 ", 3, false, false},
        {"-e5 ", 4, false, false},
        {"1.2.3e5 ", 8, false, false},
        {"1x5 ", 4, false, false},
    };
    for (const auto& c : cases) {
        // Digits and exponent characters after the token, to 17 bytes and more.
        const std::string buffer = std::string(c.text) + "9e+99999999999999";
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
        PlainToken expected;
        ASSERT_EQ(readPlainTokenFast(bytes, c.limit, expected), c.taken)
            << c.text << ", limit " << c.limit;
        PlainToken token;
        const ShortReading reading = readShortTokenFast(bytes, c.limit, token);
        ASSERT_NE(reading, ShortReading::plain) << c.text << ", limit " << c.limit;
        ASSERT_EQ(reading == ShortReading::beforeExponent, c.handedOver)
            << c.text << ", limit " << c.limit;
        if (!c.handedOver) {
            continue;
        }
        ASSERT_EQ(readPlainTokenFastAtExponent(bytes, c.limit, token), c.taken)
            << c.text << ", limit " << c.limit;
        if (c.taken) {
            EXPECT_EQ(token, expected) << c.text << ", limit " << c.limit;
        }
    }
}

// The handed-over tokens' numbers, from the table of the token to its parts.
TEST(ShortTokenFast, ExponentTokensGiveTheirParts) {
    struct Case {
        const char* text;
        PlainToken token;
    };
    const Case cases[] = {
        {"-3.66e+05 ", {366, 2, 5, true, 9}},
        {"1.2345E-17\r", {12345, 4, -17, false, 10}},
        {"+1234567e3 ", {1234567, 0, 3, false, 10}},
        {".5e3 ", {5, 1, 3, false, 4}},
        {"1.e5 ", {1, 0, 5, false, 4}},
        {"-0.0e-1234 ", {0, 1, -1234, true, 10}},
        {"007.5e+0 ", {75, 1, 0, false, 8}},
    };
    for (const auto& c : cases) {
        const std::string buffer = std::string(c.text) + "9e+99999999999999";
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
        const auto limit = static_cast<std::uint32_t>(std::strlen(c.text));
        PlainToken token;
        ASSERT_EQ(readShortTokenFast(bytes, limit, token), ShortReading::beforeExponent) << c.text;
        ASSERT_TRUE(readPlainTokenFastAtExponent(bytes, limit, token)) << c.text;
        EXPECT_EQ(token, c.token) << c.text;
    }
}

}  // namespace
}  // namespace soucet
