// Fuzz target: the software Extended against the x87 on a chain of
// operations, step by step.
//
// Input: 10 bytes of a starting value (little-endian significand, then sign
// and exponent, made canonical), then steps of 11 bytes each: an operation
// byte and 10 bytes of an operand.  Each step applies the operation to the
// running value and the operand (addition, subtraction, multiplication,
// division, either way round) in both implementations, or converts the
// running value (the store to double, the integer conversion, the widening
// of the operand's first 8 bytes as a double or as an integer, the
// comparisons); the next step goes on from the software result.
//
// Checked at every step: the result's bits and the overflow, invalid-
// operation and division-by-zero conditions are the x87's.  The quick
// stores too: the sum of the running value's stored double and the
// operand's first 8 bytes as a double, and the operand's first 8 bytes as
// digits (and, shifted, as shorter ones) times 10 to a scale from the
// operation byte, must be the x87's stored doubles whenever taken.  A chain meets
// its conditions in the same order in both, since each step is compared
// before the next.
#include "fuzz_check.h"
#include "support/extended_check.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using soucet::test::Fields;
using soucet::test::Operation;

Fields fieldsFrom(const std::uint8_t* bytes) {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&signAndExponent, bytes + 8, 2);
    return soucet::test::canonical((signAndExponent & 0x8000) != 0, signAndExponent & 0x7FFFU,
                                   significand);
}

// The quick stores against the x87's stores.
void checkQuickStores(double total, double entry, std::uint64_t digits, std::int32_t scale) {
    using soucet::x87::Extended;
    double stored = 0.0;
    if (soucet::soft::double_stores::storeSum(total, entry, stored)) {
        const double expected = (Extended(total) + Extended(entry)).toDouble();
        FUZZ_CHECK(std::memcmp(&stored, &expected, sizeof stored) == 0,
                   "quick sum of %a and %a: %a, the x87 %a", total, entry, stored, expected);
    }
    if (soucet::soft::double_stores::storeScaled(digits, scale, stored)) {
        const std::uint32_t k =
            scale < 0 ? static_cast<std::uint32_t>(-scale) : static_cast<std::uint32_t>(scale);
        Extended power = Extended::fromInteger(1);
        for (std::uint32_t i = 0; i < k; ++i) {
            power = power * Extended::fromInteger(10);  // exact up to 10^27
        }
        const Extended n = Extended::fromInteger(digits);
        const double expected = (scale < 0 ? n / power : n * power).toDouble();
        FUZZ_CHECK(std::memcmp(&stored, &expected, sizeof stored) == 0,
                   "quick store of %" PRIu64 " times 10^%d: %a, the x87 %a", digits, scale, stored,
                   expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    soucet::x87::setArithmeticMode();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t start[10] = {};
    std::memcpy(start, data, std::min<std::size_t>(size, sizeof start));
    Fields value = fieldsFrom(start);
    std::string failure;
    constexpr auto operations = static_cast<std::uint8_t>(Operation::count);
    for (std::size_t at = 10; at + 11 <= size; at += 11) {
        const std::uint8_t code = data[at];
        const auto op = static_cast<Operation>(code % operations);
        const bool swapped = (code / operations) % 2 != 0;
        const Fields operand = fieldsFrom(data + at + 1);
        std::uint64_t integer = 0;
        std::memcpy(&integer, data + at + 1, 8);
        const Fields& a = swapped ? operand : value;
        const Fields& b = swapped ? value : operand;
        FUZZ_CHECK(soucet::test::agree(op, a, b, integer, failure), "step at byte %zu: %s", at,
                   failure.c_str());
        double entry = 0.0;
        std::memcpy(&entry, data + at + 1, sizeof entry);
        const std::int32_t scale = static_cast<std::int32_t>(code % 47) - 23;
        checkQuickStores(value.soft().toDouble(), entry, integer, scale);
        checkQuickStores(entry, value.soft().toDouble(), integer >> (code % 64), -scale);
        // The chain goes on from the software result of an arithmetic step.
        const soucet::soft::Extended x = a.soft();
        const soucet::soft::Extended y = b.soft();
        switch (op) {
        case Operation::add: value = soucet::test::fieldsOf(x + y); break;
        case Operation::subtract: value = soucet::test::fieldsOf(x - y); break;
        case Operation::multiply: value = soucet::test::fieldsOf(x * y); break;
        case Operation::divide: value = soucet::test::fieldsOf(x / y); break;
        case Operation::toDouble:
            value = soucet::test::fieldsOf(soucet::soft::Extended(x.toDouble()));
            break;
        default: break;
        }
    }
    return 0;
}
