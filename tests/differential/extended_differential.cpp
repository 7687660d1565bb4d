// Random differential run: the software Extended against the x87, operation
// by operation, on the result's bits and on the overflow, invalid-operation
// and division-by-zero conditions.
//
//   soucet_extended_differential [COUNT [SEED]]
//
// COUNT operations in all (default 10^9), spread over addition,
// subtraction, multiplication, division, the store to double, the integer
// conversion, the conversions from double and from a 64-bit integer, and
// the comparisons.  The operands are drawn to hit the hard cases: ties at
// 64 bits (a second operand half a unit of the first's last place away,
// significands with few bits whose products and quotients end in a half),
// ties at 53 bits and the subnormal and overflow edges of the store to
// double, denormals and the underflow edge (exponents whose sum or
// difference lands below the normal range), the overflow threshold,
// cancellation (nearly equal operands of opposite sign), both zeros,
// infinities and NaNs.  The first difference stops the run with the case;
// the exit status is then 1.
//
// Then COUNT / 4 fused stores more, half of each (extended/extended_fast.h):
// the sum of two doubles and the stored value of an integer times or over a
// power of ten, the operands drawn to reach each of their paths and each
// place where they decline (tails at the edge of the window around the
// halfway points, ties at 53 and 64 bits, powers of two, subnormal and
// overflowing sums, infinities and NaNs, remainders in and next to the
// window); every result they give must be the x87's stored double, and the
// count of each path is printed.
#include "extended/extended_fast.h"
#include "extended/extended_x87.h"
#include "support/extended_check.h"
#include "support/random.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using soucet::test::canonical;
using soucet::test::Fields;
using soucet::test::Operation;

constexpr std::uint32_t bias = 16383;
constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;

using soucet::test::Random;

// A significand: random bits, few bits (products and quotients then end in
// exact halves), runs of ones or zeros (carries), or near a power of two.
std::uint64_t significand(Random& r) {
    switch (r.below(6)) {
    case 0: return integerBit | (r.next() >> r.below(64)) << r.below(8);
    case 1:
        return (r.next() | integerBit) & ~((std::uint64_t{1} << r.below(64)) - 1);  // few low bits
    case 2: return ~std::uint64_t{0} << r.below(64);  // ones, then zeros
    case 3: return integerBit + r.below(5);
    case 4: return ~std::uint64_t{0} - r.below(5);
    default: return r.next();
    }
}

std::uint32_t clampExponent(std::int64_t e) {
    return e < 0 ? 0 : e > 0x7FFF ? 0x7FFF : static_cast<std::uint32_t>(e);
}

// One operand on its own.
Fields operand(Random& r) {
    switch (r.below(12)) {
    case 0: return canonical(r.sign(), r.below(0x8000), r.next());    // any value, NaNs included
    case 1: return canonical(r.sign(), r.below(70), significand(r));  // denormals and just above
    case 2: return canonical(r.sign(), 0x7FFE - r.below(70), significand(r));  // the top
    case 3: return canonical(r.sign(), 0, 0);                                  // both zeros
    case 4: return canonical(r.sign(), 0x7FFF, 0);                             // infinities
    case 5:  // doubles' range, where the program's values live
        return canonical(r.sign(), bias - 1100 + r.below(2200), significand(r));
    case 6: return canonical(r.sign(), bias - 2 + r.below(70), significand(r));  // integers
    case 7:
        return canonical(r.sign(), 0x7FFF,
                         (r.next() >> r.below(64)) | 1);  // NaNs, quiet and signalling
    default: return canonical(r.sign(), bias - 80 + r.below(160), significand(r));
    }
}

// A second operand against the first: independent, or placed to make the
// operation hit an edge.
Fields partner(Random& r, Operation op, const Fields& a) {
    const std::int64_t ea = a.exponent == 0 ? 1 : a.exponent;
    switch (r.below(8)) {
    case 0:
    case 1: return operand(r);
    case 2: {  // half a unit of a's last place, and near it: ties at 64 bits
        const std::int64_t shift = 64 + static_cast<std::int64_t>(r.below(3)) - 1;
        return canonical(r.sign(), clampExponent(ea - shift),
                         r.chance(50) ? integerBit : significand(r));
    }
    case 3: {  // nearly a itself: cancellation, or doubling
        std::uint64_t s = a.significand;
        s = r.chance(50) ? s + r.below(1000) : s - r.below(1000);
        return canonical(r.sign(), clampExponent(ea + static_cast<std::int64_t>(r.below(3)) - 1),
                         s);
    }
    case 4: {  // a result at the underflow edge or in the denormals
        const std::int64_t target = -16382 - static_cast<std::int64_t>(r.below(80)) + 10;
        const std::int64_t e = op == Operation::divide ? ea - bias - target : target - (ea - bias);
        return canonical(r.sign(), clampExponent(e + bias), significand(r));
    }
    case 5: {  // a result at the overflow threshold
        const std::int64_t target = 16383 - static_cast<std::int64_t>(r.below(3));
        const std::int64_t e = op == Operation::divide ? ea - bias - target : target - (ea - bias);
        return canonical(r.sign(), clampExponent(e + bias), significand(r));
    }
    case 6:  // a zero or an infinity
        return canonical(r.sign(), r.chance(50) ? 0 : 0x7FFF, 0);
    default: return a;  // the same value (and its negation, by the sign of the operation)
    }
}

// A value for the store to double: ties at 53 bits, the subnormal doubles
// and the overflow edge.
Fields forDouble(Random& r) {
    std::uint64_t s = significand(r);
    if (r.chance(50)) {
        // The 11 bits below the double's 53: a tie, or one unit from it.
        const std::uint64_t tail = std::uint64_t{1} << 10;
        s = (s & ~(2 * tail - 1)) | tail;
        s += r.chance(30) ? (r.chance(50) ? 1 : ~std::uint64_t{0}) : 0;
        s |= integerBit;
    }
    std::int64_t e = 0;
    switch (r.below(4)) {
    case 0: e = -1022 - static_cast<std::int64_t>(r.below(60)); break;    // subnormal doubles
    case 1: e = 1023 - static_cast<std::int64_t>(r.below(3)) + 1; break;  // the overflow edge
    case 2: e = -1100 + static_cast<std::int64_t>(r.below(2200)); break;
    default: return operand(r);
    }
    return canonical(r.sign(), clampExponent(e + bias), s);
}

// A value for the integer conversion: below 2^63 in magnitude, halves.
Fields forInteger(Random& r) {
    std::uint64_t s = significand(r);
    const std::uint32_t e = bias - 3 + r.below(68);
    if (r.chance(50) && e < bias + 63) {
        // Make the bits below the units place exactly a half.
        const std::uint32_t fraction = bias + 63 - e;
        if (fraction < 64) {
            const std::uint64_t half = std::uint64_t{1} << (fraction - 1);
            s = (s & ~(2 * half - 1)) | half;
        }
    }
    return canonical(r.sign(), e, s);
}

// A 64-bit integer of any length.
std::uint64_t integer(Random& r) { return r.next() >> r.below(64); }

// A double's bits: any, or one of the edges.
std::uint64_t doubleBits(Random& r) {
    switch (r.below(4)) {
    case 0: return r.next() & ((std::uint64_t{1} << 52) - 1);  // subnormal
    case 1:
        return (r.next() & (std::uint64_t{1} << 63)) | (std::uint64_t{0x7FF} << 52) |
               (r.chance(50) ? 0 : r.next() & ((std::uint64_t{1} << 52) - 1));
    default: return r.next();
    }
}

// --- the fused stores -------------------------------------------------------

using soucet::soft::double_stores::ScaledPath;

double fromBits(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::uint64_t bitsOf(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// A double where the program's values live, or at an edge.
double storeOperand(Random& r) {
    switch (r.below(8)) {
    case 0: return fromBits(doubleBits(r));  // subnormal, infinite, NaN or any
    case 1:
        return fromBits((r.next() >> 12) | (std::uint64_t{0x7FE - r.below(3)} << 52));  // the top
    case 2:
        return fromBits((r.next() >> 12) | (std::uint64_t{1 + r.below(80)} << 52));  // the bottom
    case 3:
        return fromBits((std::uint64_t{1023 - 30 + r.below(90)} << 52) |
                        (r.sign() ? std::uint64_t{1} << 63 : 0));  // powers of two
    default:
        return fromBits((r.next() >> 12) | (std::uint64_t{1023 - 40 + r.below(120)} << 52) |
                        (r.sign() ? std::uint64_t{1} << 63 : 0));
    }
}

// b for a + b: independent, or a tail of a at the window's edge (half a
// unit less half a unit of the 64th bit), at the tie at 53 bits, at a
// quarter unit (below a power of two), a few units of the 53rd bit away,
// nearly -a, or in a's order of magnitude.
double sumPartner(Random& r, double a) {
    const std::uint64_t bits = bitsOf(a);
    const auto field = static_cast<std::int64_t>((bits >> 52) & 0x7FF);
    const std::uint64_t sign = r.sign() ? std::uint64_t{1} << 63 : 0;
    auto tail = [&](std::int64_t below, std::uint64_t fraction) {
        const std::int64_t f = field - below;
        return f < 1 ? fromBits(sign | (fraction >> 12))
                     : fromBits(sign | (std::uint64_t(f) << 52) | fraction);
    };
    const std::uint64_t fractionMask = (std::uint64_t{1} << 52) - 1;
    // 1.111 1111 1111 (eleven ones) and the bits after: the window's edge.
    const std::uint64_t edge = (fractionMask & ~((std::uint64_t{1} << 42) - 1));
    switch (r.below(10)) {
    case 0: return storeOperand(r);
    case 1: return tail(54, (edge + r.below(5) - 2) & fractionMask);
    case 2: return tail(54, (edge - r.below(1u << 12)) & fractionMask);
    case 3: return tail(53, r.chance(50) ? 0 : r.below(3));  // the tie at 53 bits, or past it
    case 4: return tail(55, (edge + r.below(5) - 2) & fractionMask);  // below a power of two
    case 5: return tail(54 + r.below(12), r.next() & fractionMask);
    case 6: return fromBits((bits ^ (std::uint64_t{1} << 63)) + r.below(7) - 3);  // cancellation
    case 7: return tail(r.below(12), r.next() & fractionMask);
    case 8: return tail(54, fractionMask - r.below(3));
    default: return tail(40 + r.below(30), r.next() & fractionMask);
    }
}

// The x87's stored double of Extended(a) + Extended(b).
std::uint64_t x87Sum(double a, double b) {
    return bitsOf((soucet::x87::Extended(a) + soucet::x87::Extended(b)).toDouble());
}

// The x87's stored double of digits times or over 10^|scale|, as the
// parser scales it (the table's P entries, exact up to 10^27).
std::uint64_t x87Scaled(std::uint64_t digits, std::int32_t scale) {
    using soucet::x87::Extended;
    const Extended v = Extended::fromInteger(digits);
    const std::uint32_t k =
        scale < 0 ? static_cast<std::uint32_t>(-scale) : static_cast<std::uint32_t>(scale);
    Extended power = Extended::fromInteger(1);
    for (std::uint32_t i = 0; i < k; ++i) {
        power = power * Extended::fromInteger(10);  // exact up to 10^27
    }
    return bitsOf((scale < 0 ? v / power : v * power).toDouble());
}

__extension__ typedef unsigned __int128 Wide;

// digits over 10^k (5 <= k <= 22) whose quotient M * 2^g has s = -(g + k)
// from 53 on, most often next to the window at a halfway point (D near
// +-5^k / 2): there digits * 2^s leaves the 64-bit word from s = 64.  Drawn
// among the digits whose quotient lies in one binade, about 2^-11 of them
// next to the window; after 4096 tries any of them.
std::uint64_t tinyQuotientDigits(Random& r, std::int32_t& scale) {
    const std::uint32_t k = 5 + r.below(18);
    scale = -static_cast<std::int32_t>(k);
    const Wide five = soucet::soft::double_stores::fivePower(static_cast<int>(k));
    int bits = 0;  // floor(log2(5^k))
    while ((Wide{1} << (bits + 1)) <= five) {
        ++bits;
    }
    // At least one digits value in the binade: 2^52 * 5^k / 2^t >= 1.
    const int t = 53 + static_cast<int>(r.below(static_cast<std::uint32_t>(bits)));
    const Wide low = ((Wide{1} << 52) * five + (Wide{1} << t) - 1) >> t;
    const Wide high = ((Wide{1} << 53) * five) >> t;  // M below 2^53 for digits below it
    const Wide span = high > low ? high - low : 1;
    Wide twoToT = 1;  // 2^t modulo 5^k
    for (int i = 0; i < t; ++i) {
        twoToT = twoToT * 2 % five;
    }
    const Wide width = five / 4096 + 2;
    Wide n = low;
    for (int tries = 0; tries < 4096; ++tries) {
        n = low + static_cast<Wide>(r.next()) % span;
        const Wide rest = n % five * twoToT % five;  // D modulo 5^k
        const Wide distance = rest > five / 2 ? rest - five / 2 : five / 2 - rest;
        if (distance <= width) {
            break;
        }
    }
    return static_cast<std::uint64_t>(n);
}

// digits and a scale for the scaled store: any below 2^53 with any scale,
// everyday numbers, or digits whose quotient by 10^k lies next to the
// window at a halfway point: n * 2^t = M * 5^k + D with D near +-5^k / 2.
std::uint64_t scaledDigits(Random& r, std::int32_t& scale) {
    if (r.below(1024) == 0) {
        return tinyQuotientDigits(r, scale);
    }
    switch (r.below(4)) {
    case 0:
        scale = static_cast<std::int32_t>(r.below(51)) - 25;
        return r.next() >> (11 + r.below(53));
    case 1: scale = -static_cast<std::int32_t>(r.below(23)); return r.next() % 100000000;
    case 2:  // products about 2^64
        scale = static_cast<std::int32_t>(r.below(23));
        return (r.next() >> 11) >> r.below(30);
    default: {
        // D in or next to the window [2047 * 5^k / 4096, 5^k / 2), either
        // sign; n the digits with n * 2^t = M * 5^k + D, 2^52 <= M < 2^53.
        const std::uint32_t k = 5 + r.below(18);
        scale = -static_cast<std::int32_t>(k);
        const Wide five = soucet::soft::double_stores::fivePower(static_cast<int>(k));
        int t = 1;
        while ((Wide{1} << t) <= five) {
            ++t;
        }
        t = std::min(52, t + static_cast<int>(r.below(8)));
        const Wide width = five / 4096 + 2;
        const Wide target =
            five / 2 - static_cast<Wide>(r.next() % static_cast<std::uint64_t>(2 * width + 1));
        const Wide d = r.sign() ? target : five - target;  // D modulo 5^k
        // n = D / 2^t modulo 5^k, then moved into the range of M.
        const Wide half = (five + 1) / 2;  // the inverse of 2
        Wide inverse = 1;
        for (int i = 0; i < t; ++i) {
            inverse = inverse * half % five;
        }
        const Wide residue = d * inverse % five;
        const Wide low = ((Wide{1} << 52) * five + (Wide{1} << t) - 1) >> t;
        const Wide high = ((Wide{1} << 53) * five) >> t;
        Wide n = low + (residue + five - low % five) % five;
        const Wide steps = (high - n) / five;
        if (steps > 0) {
            n += five * (static_cast<Wide>(r.next()) % steps);
        }
        return static_cast<std::uint64_t>(n);
    }
    }
}

bool storesAgree(Random& r, std::uint64_t counts[10], std::string& failure) {
    char text[200];
    if (r.chance(50)) {
        const double a = storeOperand(r);
        const double b = sumPartner(r, a);
        const bool swap = r.chance(50);
        const double x = swap ? b : a;
        const double y = swap ? a : b;
        double stored = 0.0;
        if (!soucet::soft::double_stores::storeSum(x, y, stored)) {
            ++counts[1];
            return true;
        }
        ++counts[0];
        if (bitsOf(stored) != x87Sum(x, y)) {
            std::snprintf(text, sizeof text,
                          "sum of %016" PRIx64 " and %016" PRIx64 ": %016" PRIx64
                          ", the x87 %016" PRIx64,
                          bitsOf(x), bitsOf(y), bitsOf(stored), x87Sum(x, y));
            failure = text;
            return false;
        }
        return true;
    }
    std::int32_t scale = 0;
    const std::uint64_t digits = scaledDigits(r, scale);
    double stored = 0.0;
    const ScaledPath path = soucet::soft::double_stores::storeScaledPath(digits, scale, stored);
    ++counts[2 + static_cast<int>(path)];
    if (path == ScaledPath::checked || path == ScaledPath::nearHalf) {
        // The quotients whose digits * 2^s leaves the 64-bit word.
        const double q = static_cast<double>(digits) / soucet::exactDoublePowersOfTen[-scale];
        const auto s = 1075 - static_cast<std::int32_t>(bitsOf(q) >> 52) + scale;
        counts[path == ScaledPath::checked ? 8 : 9] += s >= 64 ? 1 : 0;
        if (path == ScaledPath::nearHalf) {
            // The window is needed: count the quotients the double alone gets wrong.
            counts[7] += bitsOf(q) != x87Scaled(digits, scale) ? 1 : 0;
            return true;
        }
    }
    if (path == ScaledPath::declined) {
        return true;
    }
    if (bitsOf(stored) != x87Scaled(digits, scale)) {
        std::snprintf(text, sizeof text,
                      "%" PRIu64 " scaled by 10^%d (path %d): %016" PRIx64 ", the x87 %016" PRIx64,
                      digits, scale, static_cast<int>(path), bitsOf(stored),
                      x87Scaled(digits, scale));
        failure = text;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000000ULL;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261215ULL;
    soucet::x87::setArithmeticMode();
    Random r{seed};
    std::printf("seed %" PRIu64 "\n", seed);
    std::fflush(stdout);
    std::uint64_t done[static_cast<int>(Operation::count)] = {};
    std::string failure;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto op =
            static_cast<Operation>(r.below(static_cast<std::uint32_t>(Operation::count)));
        Fields a{};
        Fields b{};
        std::uint64_t n = 0;
        switch (op) {
        case Operation::toDouble: a = forDouble(r); break;
        case Operation::roundToInteger: a = forInteger(r); break;
        case Operation::fromDouble: n = doubleBits(r); break;
        case Operation::fromInteger: n = integer(r); break;
        default:
            a = operand(r);
            b = partner(r, op, a);
            if (r.chance(50)) {
                std::swap(a, b);
            }
            break;
        }
        if (!soucet::test::agree(op, a, b, n, failure)) {
            std::fprintf(stderr, "differs after %" PRIu64 " operations: %s\n", i, failure.c_str());
            return 1;
        }
        ++done[static_cast<int>(op)];
    }
    std::printf("Extended: %" PRIu64 " operations, the x87's bits and conditions:", count);
    for (int k = 0; k < static_cast<int>(Operation::count); ++k) {
        std::printf(" %s %" PRIu64 ",", soucet::test::operationName(static_cast<Operation>(k)),
                    done[k]);
    }
    std::printf("\n");
    std::fflush(stdout);

    std::uint64_t counts[10] = {};
    const std::uint64_t stores = count / 4;
    for (std::uint64_t i = 0; i < stores; ++i) {
        if (!storesAgree(r, counts, failure)) {
            std::fprintf(stderr, "fused store differs after %" PRIu64 ": %s\n", i, failure.c_str());
            return 1;
        }
    }
    std::printf("fused stores: %" PRIu64 ", the x87's stored doubles: sums taken %" PRIu64
                ", declined %" PRIu64 "; scaled: declined %" PRIu64
                ", quotients by 10^1 to 10^4 %" PRIu64 ", quotients checked %" PRIu64
                ", next to a halfway point (declined) %" PRIu64
                " (of which the double quotient alone differs %" PRIu64 "), exact products %" PRIu64
                "; with digits * 2^s beyond 64 bits: checked %" PRIu64
                ", next to a halfway point %" PRIu64 "\n",
                stores, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[7],
                counts[6], counts[8], counts[9]);
    return 0;
}
