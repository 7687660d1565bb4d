// The software Extended held to the x87, one operation at a time: the
// result's bits and the conditions the program tests for (overflow, invalid
// operation, division by zero), which the x87 reports in its status word.
// Only on x86, where the x87 is the reference; used by the differential run
// and a fuzz target.
#pragma once

#include "extended/extended_soft.h"
#include "extended/extended_x87.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace soucet::test {

// The x87 status word's exception flags the program cares about.
inline constexpr std::uint16_t invalidFlag = 0x01;
inline constexpr std::uint16_t zeroDivideFlag = 0x04;
inline constexpr std::uint16_t overflowFlag = 0x08;
inline constexpr std::uint16_t watchedFlags = invalidFlag | zeroDivideFlag | overflowFlag;

enum class Operation : std::uint8_t {
    add,
    subtract,
    multiply,
    divide,
    toDouble,
    roundToInteger,
    fromDouble,
    fromInteger,
    compare,
    count  // the number of operations
};

inline const char* operationName(Operation op) {
    static const char* const names[] = {"add",        "subtract",    "multiply",
                                        "divide",     "toDouble",    "roundToInteger",
                                        "fromDouble", "fromInteger", "compare"};
    return names[static_cast<int>(op)];
}

// The 80-bit value of the fields, in both implementations.
struct Fields {
    bool negative;
    std::uint32_t exponent;  // 0 to 0x7FFF
    std::uint64_t significand;

    [[nodiscard]] soft::Extended soft() const {
        return soft::Extended::fromFields(negative, exponent, significand);
    }
    [[nodiscard]] long double hard() const {
        const auto signAndExponent =
            static_cast<std::uint16_t>((negative ? 0x8000U : 0U) | exponent);
        long double v = 0.0L;
        std::memcpy(&v, &significand, 8);
        std::memcpy(reinterpret_cast<char*>(&v) + 8, &signAndExponent, 2);
        return v;
    }
    [[nodiscard]] bool isNaN() const { return exponent == 0x7FFF && (significand << 1) != 0; }
    [[nodiscard]] bool isFinite() const { return exponent != 0x7FFF; }
    [[nodiscard]] bool isZero() const { return exponent == 0 && significand == 0; }
};

// Canonical: the integer bit set exactly when the exponent field is not 0.
inline Fields canonical(bool negative, std::uint32_t exponent, std::uint64_t significand) {
    exponent &= 0x7FFF;
    const std::uint64_t integerBit = std::uint64_t{1} << 63;
    significand = exponent != 0 ? significand | integerBit : significand & ~integerBit;
    return {negative, exponent, significand};
}

inline Fields fieldsOf(soft::Extended v) {
    return {v.isNegative(), static_cast<std::uint32_t>(v.exponentField()), v.significand()};
}

inline Fields fieldsOf(long double v) {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&significand, &v, 8);
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&v) + 8, 2);
    return {(signAndExponent & 0x8000) != 0, signAndExponent & 0x7FFFU, significand};
}

// One operation on the x87, in the program's mode, with its status word.
// Written in assembly so that the operands are loaded and the result stored
// exactly around the instruction whose flags are read.
struct HardResult {
    long double value = 0.0L;
    std::uint64_t bits = 0;  // the double's, the integer's or the comparison's
    std::uint16_t status = 0;
};

// a (instruction) b on the x87 with the conditions cleared first: the
// result in r.value, the status word after it in `status`.
#define SOUCET_X87_BINARY(instruction)                          \
    asm volatile("fnclex\n\tfldt %3\n\tfldt %2\n\t" instruction \
                 " %%st(1), %%st\n\t"                           \
                 "fstpt %0\n\tfstp %%st(0)\n\tfnstsw %1"        \
                 : "=m"(r.value), "=m"(status)                  \
                 : "m"(a), "m"(b))

inline HardResult onX87(Operation op, long double a, long double b, std::uint64_t integer) {
    HardResult r;
    std::uint16_t status = 0;
    switch (op) {
    case Operation::add: SOUCET_X87_BINARY("fadd"); break;
    case Operation::subtract: SOUCET_X87_BINARY("fsub"); break;
    case Operation::multiply: SOUCET_X87_BINARY("fmul"); break;
    case Operation::divide: SOUCET_X87_BINARY("fdiv"); break;
    case Operation::toDouble: {
        double d = 0.0;
        asm volatile("fnclex\n\tfldt %2\n\tfstpl %0\n\tfnstsw %1" : "=m"(d), "=m"(status) : "m"(a));
        std::memcpy(&r.bits, &d, 8);
        break;
    }
    case Operation::roundToInteger: {
        std::int64_t i = 0;
        asm volatile("fnclex\n\tfldt %2\n\tfistpll %0\n\tfnstsw %1"
                     : "=m"(i), "=m"(status)
                     : "m"(a));
        r.bits = static_cast<std::uint64_t>(i);
        break;
    }
    case Operation::fromDouble: {
        double d = 0.0;
        std::memcpy(&d, &integer, 8);
        asm volatile("fnclex\n\tfldl %2\n\tfstpt %0\n\tfnstsw %1"
                     : "=m"(r.value), "=m"(status)
                     : "m"(d));
        break;
    }
    case Operation::fromInteger:
    case Operation::compare:
    case Operation::count: break;
    }
    r.status = static_cast<std::uint16_t>(status & watchedFlags);
    return r;
}

#undef SOUCET_X87_BINARY

inline std::string shown(const Fields& f) {
    char text[64];
    std::snprintf(text, sizeof text, "%c[%04" PRIx32 ":%016" PRIx64 "]", f.negative ? '-' : '+',
                  f.exponent, f.significand);
    return text;
}

inline bool sameFields(const Fields& a, const Fields& b) {
    return a.negative == b.negative && a.exponent == b.exponent && a.significand == b.significand;
}

// The operation in both implementations.  True when they agree on the
// result's bits and on the conditions; otherwise false, with the case in
// `failure`.  `a` and `b` are the operands (b for the binary operations
// only); `integer` is the operand of fromInteger and the double's bits for
// fromDouble.
inline bool agree(Operation op, const Fields& a, const Fields& b, std::uint64_t integer,
                  std::string& failure) {
    const soft::Extended x = a.soft();
    const soft::Extended y = b.soft();
    const HardResult hard = onX87(op, a.hard(), b.hard(), integer);
    Fields softFields{};
    Fields hardFields{};
    std::uint64_t softBits = 0;
    std::uint64_t hardBits = hard.bits;
    std::uint16_t softStatus = 0;
    bool bitsCompared = false;
    const bool nanOperand = a.isNaN() || ((op <= Operation::divide) && b.isNaN());
    switch (op) {
    case Operation::add:
    case Operation::subtract:
    case Operation::multiply:
    case Operation::divide: {
        const soft::Extended z = op == Operation::add        ? x + y
                                 : op == Operation::subtract ? x - y
                                 : op == Operation::multiply ? x * y
                                                             : x / y;
        softFields = fieldsOf(z);
        hardFields = fieldsOf(hard.value);
        // The conditions as the program sees them: a NaN out of numbers is
        // an invalid operation, a finite non-zero value over zero a division
        // by zero, an infinity out of finite numbers otherwise an overflow.
        const bool zeroDivide =
            op == Operation::divide && b.isZero() && a.isFinite() && !a.isZero();
        if (z != z && !nanOperand) {
            softStatus |= invalidFlag;
        } else if (zeroDivide) {
            softStatus |= zeroDivideFlag;
        } else if (z.isInfinite() && a.isFinite() && b.isFinite()) {
            softStatus |= overflowFlag;
        }
        break;
    }
    case Operation::toDouble: {
        const double d = x.toDouble();
        std::memcpy(&softBits, &d, 8);
        bitsCompared = true;
        const bool infinite = (softBits << 1) == (std::uint64_t{0x7FF} << 53);
        if (infinite && a.isFinite()) {
            softStatus |= overflowFlag;
        }
        break;
    }
    case Operation::roundToInteger:
        softBits = static_cast<std::uint64_t>(x.roundToInteger());
        bitsCompared = true;
        // Beyond the 64-bit range once rounded: 2^63 - 1/2 rounds up to
        // 2^63, while -2^63 is the smallest integer.
        if (!a.isFinite() ||
            (a.negative ? x.abs() > soft::Extended::fromScaled(1, 63)
                        : x >= soft::Extended::fromScaled(~std::uint64_t{0}, -1))) {
            softStatus |= invalidFlag;
        }
        break;
    case Operation::fromDouble: {
        double d = 0.0;
        std::memcpy(&d, &integer, 8);
        softFields = fieldsOf(soft::Extended(d));
        hardFields = fieldsOf(hard.value);
        break;
    }
    case Operation::fromInteger: {
        // As the program converts: the compiler's code for the x87 type.
        const x87::Extended h = x87::Extended::fromInteger(integer);
        softFields = fieldsOf(soft::Extended::fromInteger(integer));
        hardFields = {h.isNegative(), static_cast<std::uint32_t>(h.exponentField()),
                      h.significand()};
        break;
    }
    case Operation::compare: {
        const long double p = a.hard();
        const long double q = b.hard();
        softBits = (x == y ? 1U : 0U) | (x != y ? 2U : 0U) | (x < y ? 4U : 0U) |
                   (x <= y ? 8U : 0U) | (x > y ? 16U : 0U) | (x >= y ? 32U : 0U);
        hardBits = (p == q ? 1U : 0U) | (p != q ? 2U : 0U) | (p < q ? 4U : 0U) |
                   (p <= q ? 8U : 0U) | (p > q ? 16U : 0U) | (p >= q ? 32U : 0U);
        bitsCompared = true;
        break;
    }
    case Operation::count: break;
    }
    // An operand NaN raises the invalid operation when signalling; the
    // program never meets one, so only the result is held to the x87 then.
    const std::uint16_t hardStatus =
        op == Operation::compare || op == Operation::fromDouble || op == Operation::fromInteger ? 0
        : nanOperand ? static_cast<std::uint16_t>(hard.status & ~invalidFlag)
                     : hard.status;
    if (nanOperand) {
        softStatus = static_cast<std::uint16_t>(softStatus & ~invalidFlag);
    }
    const bool same = (bitsCompared ? softBits == hardBits : sameFields(softFields, hardFields)) &&
                      softStatus == hardStatus;
    if (!same) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "%s(%s, %s, %016" PRIx64 "): software %s %016" PRIx64
                      " flags %02x, x87 %s %016" PRIx64 " flags %02x",
                      operationName(op), shown(a).c_str(), shown(b).c_str(), integer,
                      shown(softFields).c_str(), softBits, softStatus, shown(hardFields).c_str(),
                      hardBits, hardStatus);
        failure = text;
    }
    return same;
}

}  // namespace soucet::test
