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
#include "extended/extended_x87.h"
#include "support/extended_check.h"
#include "support/random.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
std::uint64_t integer(Random& r) {
    return r.next() >> r.below(64);
}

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
    return 0;
}
