// The text of reals: the report's fixed field and the other forms.
#include "output/format_real.h"
#include "support/extended_values.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace soucet {
namespace {

// formatReal's text, which must also be the step-by-step formatting's.
std::string format(Value80 value, std::int32_t width, std::int32_t decimals) {
    char text[maxRealTextLength];
    std::size_t length = formatReal(ext(value), width, decimals, text);
    char reference[maxRealTextLength];
    std::size_t referenceLength = formatRealReference(ext(value), width, decimals, reference);
    EXPECT_EQ(std::string(text, length), std::string(reference, referenceLength))
        << "formatReal against formatRealReference, width " << width << ", decimals " << decimals;
    return {text, length};
}

// What writeFixed puts in the field: spaces to the width, then the text.
std::string field(Value80 value, std::int32_t width, std::int32_t decimals) {
    std::string text = format(value, width, decimals);
    if (static_cast<std::int32_t>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    }
    return text;
}

struct FieldCase {
    double value;  // the double nearest to the decimal in the comment
    const char* expected;
};

// Width 8 and 2 decimals, the report's field.  Each value is a double, as the
// run passes them, widened exactly.
TEST(FormatReal, ReportFieldCases) {
    const FieldCase cases[] = {
        {0.0, "    0.00"},
        {1.0, "    1.00"},
        {-1.0, "   -1.00"},
        {42.0, "   42.00"},
        {1.005, "    1.00"},  // the double lies below 1.005 by more than 10^-17
        {2.675, "    2.67"},
        {0.125, "    0.13"},  // an exact half goes up
        {-0.125, "   -0.13"},
        {0.015, "    0.02"},  // below 0.015 by less than half of 10^-17: rounded twice
        {0.045, "    0.05"},
        {1.115, "    1.11"},
        {9.995, "    9.99"},
        {99.995, "  100.00"},  // the double lies above 99.995
        {-0.004, "   -0.00"},
        {-0.0, "   -0.00"},
        {1234.5, " 1234.50"},
        {12345.678, "12345.68"},
        {123456.789, "123456.79"},  // longer than the width, not cut
        {-1234.5678, "-1234.57"},
        {1e20, "100000000000000000000.00"},
        {12345678901234567890.0, "12345678901234567170.00"},
        {1e36, "1000000000000000042000000000000000000.00"},
        {0x1p120, " 1.3E+0036"},
        {1.5e36, " 1.5E+0036"},
        {-1.5e36, "-1.5E+0036"},
        {1.25e41, " 1.3E+0041"},
        {1e300, " 1.0E+0300"},
        {std::numeric_limits<double>::max(), " 1.8E+0308"},
        {1e-20, "    0.00"},
        {std::numeric_limits<double>::denorm_min(), "    0.00"},
        {0.999, "    1.00"},
        {123456.5, "123456.50"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(field(c.value, 8, 2), c.expected) << "value " << c.value;
    }
}

// 80-bit values a hair below a half cent: the value times 100 lies below
// the half by less than the 80-bit steps' error, which then round it up.
// Rounding the exact value would give the cent below.
TEST(FormatReal, AHairBelowAHalfCentTheEightyBitStepsDecide) {
    EXPECT_EQ(field(0xe.fcd866666666666p+12_x80, 8, 2), "61389.53");
    EXPECT_EQ(field(-0xe.fcd866666666666p+12_x80, 8, 2), "-61389.53");
    EXPECT_EQ(field(0x1.eb851eb851eb851ep-7_x80, 8, 2), "    0.02");  // 0.015 in 80 bits
}

struct FormCase {
    Value80 value;
    std::int32_t width;
    std::int32_t decimals;
    const char* expected;
};

TEST(FormatReal, OtherWidthsDecimalsAndForms) {
    const FormCase cases[] = {
        // No decimals: no full stop, halves away from zero.
        {2.5L, 0, 0, "3"},
        {-2.5L, 0, 0, "-3"},
        {0.5L, 0, 0, "1"},
        // Beyond the 17th decimal of a magnitude below 10 every digit is 0.
        {static_cast<long double>(1.0 / 3.0), 0, 20, "0.33333333333333331000"},
        // Scientific form: the width sets the digit count, 2 at least.
        {123.456L, 0, -1, " 1.2E+0002"},
        {123.456L, 12, -1, " 1.235E+0002"},
        {0.0L, 0, -1, " 0.0E+0000"},
        {12.5L, 0, -1, " 1.3E+0001"},
        {static_cast<long double>(-0.000123456), 12, -1, "-1.235E-0004"},
        // The carry runs out of the first mantissa digit.
        {9.96L, 0, -1, " 1.0E+0001"},
        {99.96L, 0, -1, " 1.0E+0002"},
        // 18 digits: the last one comes unrounded from the digit string.
        {ext(1.0L) / ext(3.0L), 26, -1, " 3.33333333333333333E-0001"},
        // Special values.
        {std::numeric_limits<long double>::quiet_NaN(), 8, 2, "     Nan"},
        {-std::numeric_limits<long double>::quiet_NaN(), 8, 2, "     Nan"},
        {std::numeric_limits<long double>::infinity(), 8, 2, "    +Inf"},
        {-std::numeric_limits<long double>::infinity(), 8, 2, "    -Inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(field(c.value, c.width, c.decimals), c.expected)
            << "value " << Extended(c.value) << " width " << c.width << " decimals " << c.decimals;
    }
}

TEST(FormatReal, DecimalsAreCappedAt216AndTheLongestTextIs255) {
    std::string three = format(3.0L, 8, 300);
    EXPECT_EQ(three, "3." + std::string(216, '0'));

    // 37 integer digits, a sign and 216 decimals.
    std::string longest = format(-0xE71C916157A21A0Ap+56_x80, 0, 216);  // 1.2e36 in 80 bits
    EXPECT_EQ(longest.size(), 255U);
    EXPECT_EQ(longest.substr(0, 4), "-120");
}

TEST(FormatReal, WidthAbove255CountsAs255ForTheDigitsOnly) {
    // Width 300 asks for 18 digits, as 255 does.
    EXPECT_EQ(format(ext(1.0L) / ext(3.0L), 300, -1), format(ext(1.0L) / ext(3.0L), 255, -1));
    EXPECT_EQ(field(1.0L, 300, 2).size(), 300U);
}

TEST(FormatReal, ExtremeWidthsAndDecimals) {
    // The whole 32-bit range is valid for both.
    EXPECT_EQ(format(0x1p120_x80, INT32_MIN, 2), " 1.3E+0036");
    EXPECT_EQ(format(0x1p120_x80, INT32_MAX, 2), " 1.32922799578491587E+0036");
    EXPECT_EQ(format(2.5L, 0, INT32_MIN), " 2.5E+0000");
    EXPECT_EQ(format(2.5L, 0, INT32_MAX).size(), 218U);
}

TEST(FormatReal, EightyBitValuesBeyondTheDoubleRange) {
    // The formatter takes any 80-bit value: the extremes, the largest and
    // the smallest (their hexadecimal digits, which no double holds),
    // still scale into four exponent digits.
    EXPECT_EQ(format(0xF.FFFFFFFFFFFFFFFp+16380_x80, 8, 2), " 1.2E+4932");
    EXPECT_EQ(format(0x1p-16445_x80, 0, -1), " 3.6E-4951");
    EXPECT_EQ(format(0x1p-16445_x80, 8, 2), "0.00");
}

}  // namespace
}  // namespace soucet
