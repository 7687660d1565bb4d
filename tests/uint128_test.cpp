// PortableUint128, the 128-bit integer of 32-bit processors, against exact
// arithmetic: the compiler's own 128-bit type where there is one, and
// everywhere the identities of division (q * d + r = n with r < d) and
// values worked out by hand.
#include "extended/uint128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

using soucet::PortableUint128;

std::uint64_t high(PortableUint128 x) { return static_cast<std::uint64_t>(x >> 64); }
std::uint64_t low(PortableUint128 x) { return static_cast<std::uint64_t>(x); }
PortableUint128 make(std::uint64_t h, std::uint64_t l) { return (PortableUint128{h} << 64) | l; }

constexpr std::uint64_t ones = ~std::uint64_t{0};

TEST(PortableUint128, ProductsCarriesAndBordersByHand) {
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1.
    EXPECT_EQ(PortableUint128::multiply(ones, ones), make(ones - 1, 1));
    // Middle products whose sum carries into bit 96.
    EXPECT_EQ(PortableUint128::multiply(0xFFFFFFFF00000000, 0x00000000FFFFFFFF),
              make(0x00000000FFFFFFFE, 0x0000000100000000));
    EXPECT_EQ(PortableUint128{ones} + 1, make(1, 0));
    EXPECT_EQ(make(1, 0) - 1, PortableUint128{ones});
    EXPECT_EQ(PortableUint128{0} - 1, make(ones, ones));
    EXPECT_EQ(PortableUint128{1} << 127, make(std::uint64_t{1} << 63, 0));
    EXPECT_EQ(make(0x8000000000000001, 3) >> 127, PortableUint128{1});
    EXPECT_EQ(make(0x8000000000000001, 3) >> 0, make(0x8000000000000001, 3));
    EXPECT_EQ(make(0x8000000000000001, 3) << 0, make(0x8000000000000001, 3));
    EXPECT_EQ(make(5, 0x8000000000000000) >> 64, PortableUint128{5});
    EXPECT_EQ(make(5, 0x8000000000000000) << 1, make(11, 0));
    EXPECT_LT(make(0, ones), make(1, 0));
    EXPECT_GT(make(1, 0), make(0, ones));
    EXPECT_LT(make(1, 1), make(1, 2));
    // 2^128 - 1 = 3 * 5 * 17 * 257 * 641 * 65537 * 6700417 * 274177 * 67280421310721.
    EXPECT_EQ(make(ones, ones) / 274177 * 274177, make(ones, ones));
    EXPECT_EQ(make(ones, ones) % 274177, PortableUint128{0});
    EXPECT_EQ(make(ones, ones) % 10, PortableUint128{5});
    // The reciprocal of 10 as the formatter takes it: ceil(2^66 / 10).
    EXPECT_EQ((PortableUint128{1} << 66) / 10 + 1, PortableUint128{0x6666666666666667});
}

// Random operands of every size, many with long runs of ones or zeros, where
// carries and the division's corrections happen.
class Operands {
public:
    std::uint64_t next() {
        const std::uint64_t x = random_();
        switch (random_() % 4) {
        case 0: return x;
        case 1: return x >> (random_() % 64);
        case 2: return ~(x >> (random_() % 64));
        default: return (x | 1) << (random_() % 64);
        }
    }
    int shift() { return static_cast<int>(random_() % 128); }

private:
    std::mt19937_64 random_{20261216};
};

TEST(PortableUint128, DivisionIdentitiesOnRandomOperands) {
    Operands operands;
    for (int i = 0; i < 200000; ++i) {
        const PortableUint128 n = make(operands.next(), operands.next());
        const std::uint64_t d = operands.next() | (i % 2 == 0 ? 1 : std::uint64_t{1} << 63);
        const PortableUint128 q = n / d;
        const std::uint64_t r = low(n % d);
        ASSERT_LT(r, d);
        ASSERT_EQ(q * d + r, n) << std::hex << high(n) << ' ' << low(n) << " / " << d;
        // q * d does not overflow: the high half of q times d stays below 2^64.
        ASSERT_TRUE(high(q) == 0 || high(PortableUint128::multiply(high(q), d)) == 0);
    }
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Native;

Native native(PortableUint128 x) { return (Native{high(x)} << 64) | low(x); }

TEST(PortableUint128, EveryOperatorAsTheCompilersOwnType) {
    Operands operands;
    for (int i = 0; i < 200000; ++i) {
        const PortableUint128 a = make(operands.next(), operands.next());
        const PortableUint128 b = make(operands.next(), operands.next());
        const std::uint64_t c = operands.next();
        const int s = operands.shift();
        const Native na = native(a);
        const Native nb = native(b);
        ASSERT_EQ(native(a + b), na + nb);
        ASSERT_EQ(native(a - b), na - nb);
        ASSERT_EQ(native(a * b), na * nb);
        ASSERT_EQ(native(PortableUint128::multiply(low(a), c)), Native{low(a)} * c);
        ASSERT_EQ(native(a & b), na & nb);
        ASSERT_EQ(native(a | b), na | nb);
        ASSERT_EQ(native(a << s), na << s);
        ASSERT_EQ(native(a >> s), na >> s);
        PortableUint128 shifted = a;
        shifted <<= s;
        ASSERT_EQ(native(shifted), na << s);
        ASSERT_EQ(a == b, na == nb);
        ASSERT_EQ(a < b, na < nb);
        ASSERT_EQ(a <= b, na <= nb);
        ASSERT_EQ(a > b, na > nb);
        ASSERT_EQ(a >= b, na >= nb);
        ASSERT_EQ(a != a + 1, true);
        if (c != 0) {
            ASSERT_EQ(native(a / c), na / c);
            ASSERT_EQ(native(a % c), na % c);
        }
    }
}
#endif

}  // namespace
