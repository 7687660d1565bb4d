// Extended values written as long double in the tests, and back.
//
// The tests write their 80-bit values as long double literals: on x86 that
// is the 80-bit format itself, and where long double is binary128 every
// 80-bit value is one of its values too.  The conversions go through the
// values' fields, not their bytes, so they hold on any byte order.
#pragma once

#include "extended/extended.h"
#include "extended/uint128.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// An 80-bit value written as a hexadecimal floating literal with the suffix
// _x80 (0xF.FFFFFFFFFFFFFFFp+16380_x80): the literal's own digits, not a
// long double, so that it holds where long double is narrower than the
// 80-bit format (32-bit ARM, where it is a double).  The value must be one
// the format holds exactly, at most 64 significant bits; a literal that is
// not stops the test program at its first use.
inline Extended operator""_x80(const char* text) {
    const auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    const auto fail = [text] {
        std::fprintf(stderr, "not an exact 80-bit hexadecimal literal: %s\n", text);
        std::abort();
    };
    const char* p = text;
    if (p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) {
        fail();
    }
    p += 2;
    Uint128 digits = 0;  // up to 32 hexadecimal digits
    int exponent = 0;
    bool point = false;
    for (; *p != 'p' && *p != 'P'; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        const int d = digit(*p);
        if (d < 0 || static_cast<std::uint64_t>(digits >> 124) != 0) {
            fail();
        }
        digits = (digits << 4) | static_cast<std::uint64_t>(d);
        exponent -= point ? 4 : 0;
    }
    ++p;
    const bool negativeExponent = *p == '-';
    p += (*p == '-' || *p == '+') ? 1 : 0;
    int power = 0;
    for (; *p != '\0'; ++p) {
        power = power * 10 + (*p - '0');
    }
    exponent += negativeExponent ? -power : power;
    if (digits == 0) {
        return Extended::fromFields(false, 0, 0);
    }
    // digits * 2^exponent as a significand with its top bit at bit 63: the
    // 64 bits from the leading one, nothing set below them.
    const auto high = static_cast<std::uint64_t>(digits >> 64);
    const int leading = high != 0 ? std::countl_zero(high)
                                  : 64 + std::countl_zero(static_cast<std::uint64_t>(digits));
    const Uint128 normal = digits << leading;
    if (static_cast<std::uint64_t>(normal) != 0) {
        fail();  // more than 64 significant bits
    }
    std::uint64_t significand = static_cast<std::uint64_t>(normal >> 64);
    int field = exponent - leading + 127 + extendedExponentBias;
    if (field < 1) {
        if (1 - field > 63 || (significand << (64 - (1 - field))) != 0) {
            fail();  // bits below the smallest denormal
        }
        significand >>= 1 - field;
        field = 0;
    }
    if (field >= extendedExponentMax) {
        fail();
    }
    return Extended::fromFields(false, static_cast<std::uint32_t>(field), significand);
}

inline Extended ext(Extended v) { return v; }

// A value in a table of cases or a helper's argument: a long double the
// 80-bit format holds exactly (through ext), or an Extended, such as an
// _x80 literal's, where a long double might not hold it.
class Value80 {
public:
    Value80(long double v) : value_(ext(v)) {}    // NOLINT: implicit, as the long double was
    Value80(Extended v) : value_(v) {}            // NOLINT
    operator Extended() const { return value_; }  // NOLINT

private:
    Extended value_;
};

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
