// Extended values written as long double in the tests, and back.
//
// The tests write their 80-bit values as long double literals: on x86 that
// is the 80-bit format itself, and where long double is binary128 every
// 80-bit value is one of its values too.  The conversions go through the
// values' fields, not their bytes, so they hold on any byte order.
#pragma once

#include "extended/extended.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>

namespace soucet {

// The Extended of a long double that the 80-bit format holds exactly.
inline Extended ext(long double v) {
    const bool negative = std::signbit(v);
    if (std::isnan(v)) {
        return Extended::fromFields(negative, extendedExponentMax, 0xC000000000000000ULL);
    }
    if (std::isinf(v)) {
        return Extended::fromFields(negative, extendedExponentMax, 0x8000000000000000ULL);
    }
    if (v == 0) {
        return Extended::fromFields(negative, 0, 0);
    }
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(v), &exponent);  // [0.5, 1)
    auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    int field = exponent - 1 + extendedExponentBias;
    if (field < 1) {
        significand >>= 1 - field;  // a denormal
        field = 0;
    }
    return Extended::fromFields(negative, static_cast<std::uint32_t>(field), significand);
}

// The long double of an Extended (exact where long double is the 80-bit
// format or wider).
inline long double ld(Extended v) {
    const int field = v.exponentField();
    long double magnitude;
    if (field == extendedExponentMax) {
        magnitude = (v.significand() << 1) == 0 ? HUGE_VALL : NAN;
    } else {
        magnitude = std::ldexp(static_cast<long double>(v.significand()),
                               (field == 0 ? 1 : field) - extendedExponentBias - 63);
    }
    return v.isNegative() ? -magnitude : magnitude;
}

// The same 80 bits: the sign, the exponent field and the significand.
inline bool sameExtendedBits(Extended a, Extended b) {
    return a.isNegative() == b.isNegative() && a.exponentField() == b.exponentField() &&
           a.significand() == b.significand();
}

// Shown in test messages as its fields and its value.
inline std::ostream& operator<<(std::ostream& out, Extended v) {
    const auto flags = out.flags();
    out << (v.isNegative() ? "-" : "+") << std::hex << "[" << v.exponentField() << ":"
        << v.significand() << "] " << std::hexfloat << ld(v);
    out.flags(flags);
    return out;
}

}  // namespace soucet

// Found for Extended by argument-dependent lookup, in the namespace of its
// implementation.
#if SOUCET_EXTENDED_IS_X87
namespace soucet::x87 {
using soucet::operator<<;
}  // namespace soucet::x87
#else
namespace soucet::soft {
using soucet::operator<<;
}  // namespace soucet::soft
#endif
