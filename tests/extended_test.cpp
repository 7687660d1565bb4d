// The 80-bit operations on the values where rounding, range and special
// values decide, with results worked out by hand from the format's rules.
// Both implementations must give them: the x87 build checks the cases
// themselves, the software build (and a build on a processor without an
// x87) checks its arithmetic.
#include "extended/extended.h"
#include "support/expected_arithmetic.h"
#include "support/extended_values.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace soucet {
namespace {

// The exponent field of values from 1 up to 2: a normal value is significand / 2^63 * 2^(field -
// bias). So field bias + 1 with 0xA000000000000000 is 1.25 * 2 = 2.5.
constexpr std::uint32_t bias = 16383;
// The format stores this bit rather than implying it, so a normal number must carry it. At field
// bias the bit below it is worth 1/2 and bit 0 is worth 2^-63, which makes top | 1 the next value
// above 1.
constexpr std::uint64_t top = std::uint64_t{1} << 63;  // the integer bit
// The largest significand. At field bias it is 2 - 2^-63, so rounding up by one unit carries into
// the exponent.
constexpr std::uint64_t ones = ~std::uint64_t{0};

// Takes the raw parts, so a case can spell out denormals, infinities and NaNs bit by bit, and an
// expected value does not depend on the arithmetic being checked.
Extended f(bool negative, std::uint32_t field, std::uint64_t significand) {
    return Extended::fromFields(negative, field, significand);
}
Extended pos(std::uint32_t field, std::uint64_t significand) {
    return f(false, field, significand);
}

// These constants are built from fields and not with fromInteger() or infinity(), because the
// tests further down compare the results of those two against them.
const Extended one = pos(bias, top);
// Field 0x7FFF holds both infinities and NaNs: with no bit below the integer bit set it is an
// infinity, otherwise a NaN.
const Extended infinity = pos(0x7FFF, top);
const Extended largest = pos(0x7FFE, ones);
// Field 0 has the same scale as field 1 but lacks the integer bit. Half of this value is therefore
// pos(0, top >> 1), and pos(0, top - 1) is its direct predecessor.
const Extended smallestNormal = pos(1, top);
const Extended indefinite = f(true, 0x7FFF, 0xC000000000000000ULL);  // the x87's default NaN

::testing::AssertionResult same(Extended actual, Extended expected) {
    // Compares bits and not values: with == a wrong zero sign would pass, since -0 == +0, and an
    // expected NaN would fail against itself.
    if (sameExtendedBits(actual, expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << ", expected " << expected;
}

// One row of a table: a op b must give exactly the bits of expected. The name is printed when it
// does not.
struct BinaryCase {
    const char* name;
    char op;
    Extended a;
    Extended b;
    Extended expected;
};

Extended apply(char op, Extended a, Extended b) {
    switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    // Division is the default branch, so a mistyped operator in a table would be computed as a
    // quotient instead of being reported.
    default: return a / b;
    }
}

TEST(Extended, ArithmeticRoundsOnceToNearestEven) {
    // At field bias a unit is 2^-63, so adding 2^-64 is a tie. Below 1 the unit is 2^-64, so 1 -
    // 2^-65 lies halfway between pos(bias - 1, ones), which is odd, and 1, which is even and wins.
    // For products, (1 + 2^-32)(1 + 3 * 2^-32) is 1 + 2^-30 + 3 * 2^-64, one and a half units past
    // 1 + 2^-30, and goes to the even two units.
    const BinaryCase cases[] = {
        {"1 + 2^-64: a tie, down to even", '+', one, pos(bias - 64, top), one},
        {"(1 + 2^-63) + 2^-64: a tie, up to even", '+', pos(bias, top | 1), pos(bias - 64, top),
         pos(bias, top | 2)},
        {"just above a tie", '+', one, pos(bias - 64, top | 1), pos(bias, top | 1)},
        {"a carry out of the significand", '+', pos(bias, ones), pos(bias - 64, top),
         pos(bias + 1, top)},
        {"far below half a unit", '+', one, pos(bias - 200, top), one},
        // 64 bits apart and more the smaller operand is only a tail; below a
        // power of two the units are half as large.
        {"(1 + 2^-63) - 2^-64: a tie, down to even", '-', pos(bias, top | 1), pos(bias - 64, top),
         one},
        {"1 - 2^-65: a tie below 1, to the even 1", '-', one, pos(bias - 65, top), one},
        {"-1 + 2^-65: the same, negative", '+', f(true, bias, top), pos(bias - 65, top),
         f(true, bias, top)},
        {"1 - 3 * 2^-66: above the tie below 1", '-', one, pos(bias - 65, 0xC000000000000000ULL),
         pos(bias - 1, ones)},
        {"1 - 2^-66: below the tie below 1", '-', one, pos(bias - 66, top), one},
        {"1 - 2^-200: far below", '-', one, pos(bias - 200, top), one},
        {"cancellation", '-', pos(bias, top | 1), one, pos(bias - 63, top)},
        {"cancellation across exponents", '-', pos(bias + 1, top), pos(bias, ones),
         pos(bias - 63, top)},
        {"x - x is +0", '-', pos(bias + 5, top | 12345), pos(bias + 5, top | 12345), pos(0, 0)},
        {"-x + x is +0", '+', f(true, bias, top), one, pos(0, 0)},
        {"-0 + -0 is -0", '+', f(true, 0, 0), f(true, 0, 0), f(true, 0, 0)},
        {"+0 + -0 is +0", '+', pos(0, 0), f(true, 0, 0), pos(0, 0)},
        {"-0 - +0 is -0", '-', f(true, 0, 0), pos(0, 0), f(true, 0, 0)},
        {"(1 + 2^-32)^2: a tie, to even", '*', pos(bias, 0x8000000080000000ULL),
         pos(bias, 0x8000000080000000ULL), pos(bias, 0x8000000100000000ULL)},
        {"(1 + 2^-32)(1 + 3 * 2^-32): a tie, to even", '*', pos(bias, 0x8000000080000000ULL),
         pos(bias, 0x8000000180000000ULL), pos(bias, 0x8000000200000002ULL)},
        {"1 / 3", '/', one, pos(bias + 1, 0xC000000000000000ULL),
         pos(bias - 2, 0xAAAAAAAAAAAAAAABULL)},
        {"2 / 3", '/', pos(bias + 1, top), pos(bias + 1, 0xC000000000000000ULL),
         pos(bias - 1, 0xAAAAAAAAAAAAAAABULL)},
        {"-7 / 2", '/', f(true, bias + 2, 0xE000000000000000ULL), pos(bias + 1, top),
         f(true, bias + 1, 0xE000000000000000ULL)},
        {"the sign of a zero product", '*', f(true, 0, 0), one, f(true, 0, 0)},
    };
    for (const auto& c : cases) {
        // EXPECT and not ASSERT, so one failing row does not hide the rows after it.
        EXPECT_TRUE(same(apply(c.op, c.a, c.b), c.expected)) << c.name;
    }
}

TEST(Extended, GradualUnderflowAndOverflow) {
    // Denormals have a fixed unit, so precision shrinks towards zero: 3 units halved are 1.5, a
    // tie that goes to 2. The product (1 - 2^-64) * smallestNormal is 2^63 - 1/2 units, and
    // rounding it to the even 2^63 must also raise the field from 0 to 1. At the other end, half a
    // unit of the largest value has field 0x7FFE - 64; adding that much already rounds to
    // infinity.
    const BinaryCase cases[] = {
        {"half the smallest normal is a denormal", '*', smallestNormal, pos(bias - 1, top),
         pos(0, top >> 1)},
        {"half the smallest normal, by division", '/', smallestNormal, pos(bias + 1, top),
         pos(0, top >> 1)},
        {"half the smallest denormal: a tie, to 0", '*', pos(0, 1), pos(bias - 1, top), pos(0, 0)},
        {"three halves of it: a tie, to 2", '*', pos(0, 3), pos(bias - 1, top), pos(0, 2)},
        {"a negative denormal vanishing keeps its sign", '/', f(true, 0, 1), pos(bias + 4, top),
         f(true, 0, 0)},
        {"denormals adding up to the smallest normal", '+', pos(0, top - 1), pos(0, 1),
         smallestNormal},
        {"a denormal rounded up into the normal range", '*', pos(bias - 1, ones), smallestNormal,
         smallestNormal},
        {"a difference of normals that is denormal", '-', pos(2, top), pos(1, top | (top >> 1)),
         pos(0, top >> 1)},
        {"twice the largest", '*', largest, pos(bias + 1, top), infinity},
        {"the largest plus itself", '+', largest, largest, infinity},
        {"the largest plus half a unit: rounds up, beyond", '+', largest, pos(0x7FFE - 64, top),
         infinity},
        {"the largest plus less than half a unit", '+', largest, pos(0x7FFE - 65, top), largest},
        {"minus the largest, twice", '-', f(true, 0x7FFE, ones), largest, f(true, 0x7FFF, top)},
        {"a quotient beyond the range", '/', largest, pos(bias - 1, top), infinity},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(same(apply(c.op, c.a, c.b), c.expected)) << c.name;
    }
}

TEST(Extended, InfinitiesAndInvalidOperations) {
    // Invalid operations give the default NaN with its sign set, whatever the signs of the
    // operands. A NaN operand instead keeps its own sign and low bits, and a signalling one gains
    // bit 62: top | 5 becomes 0xC000000000000005. Dividing a finite nonzero value by zero is not
    // invalid and gives an infinity with the combined sign.
    const BinaryCase cases[] = {
        {"infinity + finite", '+', infinity, largest, infinity},
        {"infinity + infinity", '+', infinity, infinity, infinity},
        {"infinity - infinity", '-', infinity, infinity, indefinite},
        {"-infinity + infinity", '+', f(true, 0x7FFF, top), infinity, indefinite},
        {"0 * infinity", '*', pos(0, 0), infinity, indefinite},
        {"0 / 0", '/', pos(0, 0), f(true, 0, 0), indefinite},
        {"infinity / infinity", '/', infinity, infinity, indefinite},
        {"1 / 0: division by zero gives infinity", '/', one, pos(0, 0), infinity},
        {"-1 / +0", '/', f(true, bias, top), pos(0, 0), f(true, 0x7FFF, top)},
        {"1 / infinity", '/', one, f(true, 0x7FFF, top), f(true, 0, 0)},
        {"a quiet NaN goes through", '+', pos(0x7FFF, 0xC000000000000123ULL), one,
         pos(0x7FFF, 0xC000000000000123ULL)},
        {"a signalling NaN is made quiet", '*', one, f(true, 0x7FFF, top | 5),
         f(true, 0x7FFF, 0xC000000000000005ULL)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(same(apply(c.op, c.a, c.b), c.expected)) << c.name;
    }
}

// A double keeps 53 of the 64 significand bits, so 11 are dropped and 1 << 10 is exactly half a
// unit. For subnormal results more bits go, and the rounding must happen once at the final width:
// 2^-1075 * (1 + 2^-63) must give 1 unit, but rounding to 53 bits first would lose the last bit,
// leave a tie and give 0.
TEST(Extended, StoreToDoubleRoundsOnce) {
    const struct {
        const char* name;
        Extended value;
        std::uint64_t expected;
    } cases[] = {
        {"1 + 2^-53: a tie, down to even", pos(bias, top | (1U << 10)), 0x3FF0000000000000ULL},
        {"1 + 3 * 2^-53: a tie, up to even", pos(bias, top | (3U << 10)), 0x3FF0000000000002ULL},
        {"just above a tie", pos(bias, top | (1U << 10) | 1), 0x3FF0000000000001ULL},
        {"negative, just below a tie", f(true, bias, top | 0x3FF), 0xBFF0000000000000ULL},
        {"a carry into the exponent", pos(bias, ones), 0x4000000000000000ULL},
        {"the largest double", pos(bias + 1023, 0xFFFFFFFFFFFFF800ULL), 0x7FEFFFFFFFFFFFFFULL},
        {"just below halfway to 2^1024", pos(bias + 1023, 0xFFFFFFFFFFFFFBFFULL),
         0x7FEFFFFFFFFFFFFFULL},
        {"halfway to 2^1024: infinity", pos(bias + 1023, 0xFFFFFFFFFFFFFC00ULL),
         0x7FF0000000000000ULL},
        {"the largest 80-bit value", largest, 0x7FF0000000000000ULL},
        {"minus it", f(true, 0x7FFE, ones), 0xFFF0000000000000ULL},
        {"the smallest normal double", pos(bias - 1022, top), 0x0010000000000000ULL},
        {"half the smallest subnormal: a tie, to 0", pos(bias - 1075, top), 0},
        {"three halves of it: a tie, to 2", pos(bias - 1074, 0xC000000000000000ULL), 2},
        {"just above the tie", pos(bias - 1075, top | 1), 1},
        {"the largest subnormal rounded up to normal", pos(bias - 1023, 0xFFFFFFFFFFFFF800ULL),
         0x0010000000000000ULL},
        {"a subnormal double with its bits", pos(bias - 1030, 0xA000000000000000ULL),
         0x0000140000000000ULL},
        {"far below: a signed zero", f(true, bias - 2000, top), 0x8000000000000000ULL},
        {"an 80-bit denormal", pos(0, 12345), 0},
        {"-0", f(true, 0, 0), 0x8000000000000000ULL},
        {"infinity", infinity, 0x7FF0000000000000ULL},
        {"the default NaN", indefinite, 0xFFF8000000000000ULL},
    };
    for (const auto& c : cases) {
        // The doubles are compared as bits because -0.0 equals 0.0 and a NaN is unequal to itself,
        // so comparing values would miss the first and reject the second.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(c.value.toDouble()), c.expected) << c.name;
    }
}

// At field bias + 62 the last significand bit is worth 1/2, so ties exist right up to 2^63. There
// 2^63 - 1/2 rounds to the even 2^63, which does not fit, and the result is the minimum integer. A
// true -2^63 gives the same number, so a caller cannot tell the two apart from the result alone.
TEST(Extended, IntegerConversionRoundsToNearestEven) {
    const struct {
        const char* name;
        Extended value;
        std::int64_t expected;
    } cases[] = {
        {"2.5", pos(bias + 1, 0xA000000000000000ULL), 2},
        {"3.5", pos(bias + 1, 0xE000000000000000ULL), 4},
        {"-2.5", f(true, bias + 1, 0xA000000000000000ULL), -2},
        {"0.5", pos(bias - 1, top), 0},
        {"0.75", pos(bias - 1, 0xC000000000000000ULL), 1},
        {"-0.75", f(true, bias - 1, 0xC000000000000000ULL), -1},
        {"a denormal", pos(0, 1), 0},
        {"-0", f(true, 0, 0), 0},
        {"2^62 + 1/2: a tie, to even", pos(bias + 62, top | 1), std::int64_t{1} << 62},
        {"2^63 - 1", pos(bias + 62, ones - 1), std::numeric_limits<std::int64_t>::max()},
        {"2^63 - 1/2 rounds to 2^63: the integer indefinite", pos(bias + 62, ones),
         std::numeric_limits<std::int64_t>::min()},
        {"-2^63", f(true, bias + 63, top), std::numeric_limits<std::int64_t>::min()},
        {"2^63: the integer indefinite", pos(bias + 63, top),
         std::numeric_limits<std::int64_t>::min()},
        {"infinity: the integer indefinite", infinity, std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.roundToInteger(), c.expected) << c.name;
    }
}

TEST(Extended, ExactConversionsAndComparisons) {
    EXPECT_TRUE(same(Extended(1.5), pos(bias, 0xC000000000000000ULL)));
    EXPECT_TRUE(same(Extended(-0.0), f(true, 0, 0)));
    // The smallest subnormal double becomes a normal 80-bit value, since the wider exponent range
    // lets its single bit move up to the integer bit.
    EXPECT_TRUE(same(Extended(std::numeric_limits<double>::denorm_min()), pos(bias - 1074, top)));
    EXPECT_TRUE(same(Extended(std::numeric_limits<double>::max()),
                     pos(bias + 1023, 0xFFFFFFFFFFFFF800ULL)));
    EXPECT_TRUE(same(Extended(-std::numeric_limits<double>::infinity()), f(true, 0x7FFF, top)));
    EXPECT_TRUE(same(Extended::fromInteger(0), pos(0, 0)));
    EXPECT_TRUE(same(Extended::fromInteger(1), one));
    // The argument is taken as unsigned: all 64 bits set mean 2^64 - 1, which fills the
    // significand exactly and needs no rounding.
    EXPECT_TRUE(same(Extended::fromInteger(ones), pos(bias + 63, ones)));
    // The second argument is a power of two, not of ten: 3 * 2^-1 = 1.5.
    EXPECT_TRUE(same(Extended::fromScaled(3, -1), pos(bias, 0xC000000000000000ULL)));
    EXPECT_TRUE(same(Extended::infinity(), infinity));
    EXPECT_TRUE(same((-one).abs(), one));
    // Negation must flip the sign bit. Computing 0 - x would give +0 here.
    EXPECT_TRUE(same(-pos(0, 0), f(true, 0, 0)));

    EXPECT_TRUE(f(true, 0, 0) == pos(0, 0));
    EXPECT_FALSE(indefinite == indefinite);
    EXPECT_TRUE(indefinite != indefinite);
    // A NaN is unordered, so < and >= are both false, and !(a < b) must not be replaced by a >= b.
    EXPECT_FALSE(indefinite < one || indefinite >= one);
    // The largest denormal lies just below the smallest normal, so the order holds across the
    // change from field 0 to field 1.
    EXPECT_TRUE(pos(0, ones >> 1) < smallestNormal);
    // For negative values the order of the magnitudes is reversed: -1 < -0.5 although its field is
    // larger.
    EXPECT_TRUE(f(true, bias, top) < f(true, bias - 1, top));
    EXPECT_TRUE(largest < infinity && f(true, 0x7FFF, top) <= f(true, 0x7FFE, ones));
    EXPECT_TRUE(one >= one && one <= one && !(one > one));
    EXPECT_TRUE(infinity.isInfinite() && !largest.isInfinite() && !indefinite.isInfinite());
}

}  // namespace
}  // namespace soucet

// The build chose its arithmetic from what its compiler says of its
// doubles; the processor it was built for should have this one.
TEST(Extended, ArithmeticIsTheProcessorsExpectedOne) {
    constexpr soucet::test::ExpectedArithmetic expected = soucet::test::expectedArithmetic();
    // Stops the test here, since without a known processor there is nothing to compare with.
    ASSERT_TRUE(expected.known) << "no expected arithmetic for this processor";
    EXPECT_EQ(soucet::test::arithmeticName(soucet::arithmetic),
              soucet::test::arithmeticName(expected.arithmetic))
        << expected.processor;
}

// The quick stores give what the operations and the store give, whenever
// they give anything; the software build with binary64 doubles takes the
// everyday cases and declines next to halfway points (the quotients below
// lie within a 64th bit's half unit of one: stored through 64 bits they
// differ from the double quotient), at infinities, NaNs, overflows and
// where the exact product or the digits leave its range.
TEST(Extended, QuickStoresGiveTheStoredResults) {
    using soucet::Extended;
    // Two addends and whether the software build with binary64 doubles must take the quick path
    // for them. In the other builds each row must be declined.
    struct SumCase {
        double a;
        double b;
        bool taken;
    };
    // The first declined row shows the danger. In units of 2^-63 above 1 the exact sum is 2048 +
    // 1024 - 1/2 = 3071.5. Rounded to 64 bits it becomes the even 3072, exactly halfway between
    // two doubles, and the store then goes up to 1 + 2^-51. A plain double addition rounds once,
    // from just below halfway, down to 1 + 2^-52.
    const SumCase sums[] = {
        {2415.48, -9824.98, true},
        {123456789.25, 0.07, true},
        {5.0, -5.0, true},                          // +0
        {-0.0, -0.0, true},                         // -0
        {0x1p-1074, 0x1p-1074, true},               // subnormal, exact
        {1.0 + 0x1p-52, 0x1p-53 - 0x1p-64, false},  // onto the halfway point at 64 bits
        {1.0 + 0x1p-52, 0x1p-53, false},            // a tie at 53 bits
        {0x1p40, -0x1p-14 + 0x1p-25, false},        // below a power of two
        {1.7976931348623157e308, 1e292, false},     // overflows
        {std::numeric_limits<double>::infinity(), 1.0, false},
        {1.0, std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const SumCase& c : sums) {
        // The reference rounds twice, to 64 bits in the sum and to 53 in the store. The quick path
        // has to reproduce that result, not the correctly rounded double sum.
        const double expected = (Extended(c.a) + Extended(c.b)).toDouble();
        double stored = 0.0;
        const bool taken = soucet::storeSumQuickly(c.a, c.b, stored);
        // The stored value is checked just when the function reports that it took the case; a
        // declined case leaves the result to the full path.
        if (taken) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(stored), std::bit_cast<std::uint64_t>(expected))
                << c.a << " + " << c.b;
        }
        // The flag is checked in both directions, so a quick path that declines everyday sums
        // fails too, although its results would not be wrong.
        if (soucet::arithmetic == soucet::Arithmetic::softwareWithDoubles) {
            EXPECT_EQ(taken, c.taken) << c.a << " + " << c.b;
        } else {
            EXPECT_FALSE(taken);
        }
    }

    // Stands for digits * 10^scale, with the expected decision as in the sums.
    struct ScaledCase {
        std::uint64_t digits;
        std::int32_t scale;
        bool taken;
    };
    // The limits in the rows follow from what a double holds exactly: digits below 2^53, and
    // powers of ten up to 10^22, because 5^22 is below 2^53 and 5^23 is above it. That is why
    // scales 23 and -23 are declined even with small digits. Some rows are used again by index at
    // the end of the test, so inserting a row before them means changing those indices.
    const ScaledCase scaled[] = {
        {241548, -2, true},
        {0, -2, true},
        {71915, 0, true},
        {98249, -4, true},
        {1234567, -5, true},
        {1828378795316582, -11, false},  // 18283.78795316582: next to a halfway point
        {182383995873975, -9, false},
        {264953040978762, -14, false},
        {16190, 17, true},  // 1.6190E+21: exact in 64 bits
        {7, 22, true},
        {std::uint64_t{1} << 52, 22, false},  // beyond 64 bits
        {std::uint64_t{1} << 53, -2, false},  // digits beyond the double's
        {5, 23, false},
        {12345, -23, false},
        {1, -22, true},      // digits * 2^s beyond 64 bits: 0 modulo 2^64
        {1557, -12, false},  // 1.557e-9: the same, next to a halfway point
    };
    for (const ScaledCase& c : scaled) {
        const std::uint32_t k = c.scale < 0 ? static_cast<std::uint32_t>(-c.scale)
                                            : static_cast<std::uint32_t>(c.scale);
        // Built by repeated multiplication without any rounding: 10^k fits 64 significant bits up
        // to 10^27, and the table stops at 23.
        Extended power = Extended::fromInteger(1);
        for (std::uint32_t i = 0; i < k; ++i) {
            power = power * Extended::fromInteger(10);
        }
        const Extended n = Extended::fromInteger(c.digits);
        // A negative scale divides by the exact 10^k. Multiplying by 10^-k would bring in an extra
        // rounding, since that power has no exact binary form.
        const double expected = (c.scale < 0 ? n / power : n * power).toDouble();
        double stored = 0.0;
        const bool taken = soucet::storeScaledQuickly(c.digits, c.scale, stored);
        if (taken) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(stored), std::bit_cast<std::uint64_t>(expected))
                << c.digits << " 10^" << c.scale;
        }
        if (soucet::arithmetic == soucet::Arithmetic::softwareWithDoubles) {
            EXPECT_EQ(taken, c.taken) << c.digits << " 10^" << c.scale;
        } else {
            EXPECT_FALSE(taken);
        }
    }
    // The quotients above next to a halfway point are where the double
    // quotient alone would be wrong: the check is needed.
    for (const ScaledCase& c : {scaled[5], scaled[6], scaled[7], scaled[15]}) {
        Extended power = Extended::fromInteger(1);
        for (std::int32_t i = 0; i < -c.scale; ++i) {
            power = power * Extended::fromInteger(10);
        }
        const double viaFormat = (Extended::fromInteger(c.digits) / power).toDouble();
        double tenPower = 1.0;
        for (std::int32_t i = 0; i < -c.scale; ++i) {
            tenPower *= 10.0;  // exact up to 10^22
        }
        // Digits and power are both exact doubles here, so a binary64 quotient rounds once,
        // straight to 53 bits, while viaFormat rounds to 64 bits first. Should a row stop
        // differing, it would no longer show that the halfway check matters.
        EXPECT_NE(viaFormat, static_cast<double>(c.digits) / tenPower) << c.digits;
    }
}
