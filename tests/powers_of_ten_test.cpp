// Scaling by powers of ten: the tables' entries and the order of their
// rounded factors, against a model of the rounding on integers.
#include "base/powers_of_ten.h"
#include "run/failures.h"
#include "support/exact_power.h"
#include "support/extended_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace soucet {
namespace {

const Extended infinity = Extended::infinity();
const Extended largest80 = 0xF.FFFFFFFFFFFFFFFp+16380_x80;  // the largest 80-bit value

// Bit-for-bit equality, telling +0 from -0.
::testing::AssertionResult sameBits(Extended actual, Value80 expectedValue) {
    const Extended expected = expectedValue;
    if (sameExtendedBits(actual, expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// significand * 2^exponent, the significand's leading bit set.
Extended fromParts(test::Rounded80 r) {
    EXPECT_NE(r.significand >> 63, 0U);
    return Extended::fromFields(
        false, static_cast<std::uint32_t>(r.exponent + 63 + extendedExponentBias), r.significand);
}

// One multiplication of two normal 80-bit values, rounded to nearest, ties to
// even, computed on the integer significands: a model independent of the
// floating-point unit.  The 128-bit product is built from 32-bit halves, so
// that the model runs on 32-bit targets too.
test::Rounded80 multiplyRounded(test::Rounded80 a, test::Rounded80 b) {
    constexpr std::uint64_t low32 = 0xFFFFFFFFU;
    const std::uint64_t a0 = a.significand & low32;
    const std::uint64_t a1 = a.significand >> 32;
    const std::uint64_t b0 = b.significand & low32;
    const std::uint64_t b1 = b.significand >> 32;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    const std::uint64_t middle = (p00 >> 32) + (p01 & low32) + (p10 & low32);
    const std::uint64_t high = a1 * b1 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
    const std::uint64_t low = (p00 & low32) | (middle << 32);

    // Both significands have their leading bit set, so the product has 127
    // or 128 bits; the 64 bits kept are its top, the rest decides rounding.
    constexpr std::uint64_t bit63 = std::uint64_t{1} << 63;
    const bool full = (high & bit63) != 0;
    std::uint64_t top = full ? high : (high << 1) | (low >> 63);
    const std::uint64_t rest = full ? low : low & (bit63 - 1);
    const std::uint64_t half = full ? bit63 : bit63 >> 1;
    int exponent = a.exponent + b.exponent + (full ? 64 : 63);
    if (rest > half || (rest == half && (top & 1U) != 0)) {
        if (++top == 0) {
            top = bit63;
            ++exponent;
        }
    }
    return {top, exponent};
}

TEST(ScaleByPowerOfTen, TableEntriesAreTheNearest80BitPowers) {
    // A single factor: 10^k for k < 32, 10^(32k) and 10^(512k).
    for (int k = 0; k < 32; ++k) {
        EXPECT_TRUE(
            sameBits(scaleByPowerOfTen(ext(1.0L), k), fromParts(test::roundedPowerOfTen(k))))
            << "10^" << k;
    }
    for (int k = 1; k < 16; ++k) {
        EXPECT_TRUE(sameBits(scaleByPowerOfTen(ext(1.0L), 32 * k),
                             fromParts(test::roundedPowerOfTen(32 * k))))
            << "10^" << 32 * k;
    }
    for (int k = 1; k < 10; ++k) {
        EXPECT_TRUE(sameBits(scaleByPowerOfTen(ext(1.0L), 512 * k),
                             fromParts(test::roundedPowerOfTen(512 * k))))
            << "10^" << 512 * k;
    }
}

TEST(ScaleByPowerOfTen, FactorsApplyInOrderEachRounded) {
    // 7 * P[e mod 32], then Q[(e div 32) mod 16], then R[e div 512].
    for (int e : {33, 308, 555, 1000, 2049, 4000, 4931}) {
        test::Rounded80 expected{std::uint64_t{7} << 61, -61};
        expected = multiplyRounded(expected, test::roundedPowerOfTen(e % 32));
        if ((e / 32) % 16 != 0) {
            expected = multiplyRounded(expected, test::roundedPowerOfTen(32 * ((e / 32) % 16)));
        }
        if (e / 512 != 0) {
            expected = multiplyRounded(expected, test::roundedPowerOfTen(512 * (e / 512)));
        }
        EXPECT_TRUE(sameBits(scaleByPowerOfTen(ext(7.0L), e), fromParts(expected))) << "e = " << e;
    }
}

TEST(ScaleByPowerOfTen, NegativeExponentsDivideByTheSameFactors) {
    Extended v = ext(3.0L);
    v = v / fromParts(test::roundedPowerOfTen(20));
    v = v / fromParts(test::roundedPowerOfTen(32 * 9));
    EXPECT_TRUE(sameBits(scaleByPowerOfTen(ext(3.0L), -308), v));
    // Far below the normal range the result goes subnormal (the exponent
    // field 0, a significand not 0), then zero.
    const Extended subnormal = scaleByPowerOfTen(ext(1.0L), -4940);
    EXPECT_EQ(subnormal.exponentField(), 0) << subnormal;
    EXPECT_NE(subnormal.significand(), 0U) << subnormal;
    EXPECT_FALSE(subnormal.isNegative());
    EXPECT_TRUE(sameBits(scaleByPowerOfTen(ext(1.0L), -5000), 0.0L));
}

TEST(ScaleByPowerOfTen, Limits) {
    EXPECT_TRUE(sameBits(scaleByPowerOfTen(ext(2.5L), 0), 2.5L));
    EXPECT_TRUE(sameBits(scaleByPowerOfTen(ext(1.0L), 5120), infinity));
    EXPECT_TRUE(sameBits(scaleByPowerOfTen(ext(1.0L), -5120), 0.0L));
    EXPECT_TRUE(sameBits(scaleByPowerOfTen(ext(0.0L), 9999), 0.0L));  // zero stays zero
    EXPECT_THROW(scaleByPowerOfTen(ext(1.0L), 4933), EOverflow);
    EXPECT_THROW(scaleByPowerOfTen(ext(1.0L), 5119), EOverflow);
    // A single factor that leaves the range fails as the three-step one does.
    EXPECT_THROW(scaleByPowerOfTen(ext(largest80), 1), EOverflow);
    EXPECT_THROW(scaleByPowerOfTenTables(ext(largest80), 1), EOverflow);
}

}  // namespace
}  // namespace soucet
