// Uint128: the unsigned 128-bit integer the software Extended and the
// formatter compute exact products, shifts and quotients in.
//
// Where the compiler has `unsigned __int128` (GCC and clang on 64-bit
// targets) Uint128 is that type.  Elsewhere (32-bit ARM, 32-bit x86) it is
// PortableUint128, two 64-bit halves with exactly the operators that code
// uses, each giving the built-in type's result: arithmetic modulo 2^128,
// shifts by 0 to 127 bits, the quotient and remainder by a 64-bit divisor.
// Defining SOUCET_PORTABLE_UINT128 (CMake's option of that name) takes
// PortableUint128 where the built-in type exists too, so that the code a
// 32-bit processor runs is tested, and held to the x87, on x86-64.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>

namespace soucet {

class PortableUint128 {
public:
    PortableUint128() = default;
    // Implicit, as the built-in type converts from its narrower ones.
    constexpr PortableUint128(std::uint64_t low) : high_(0), low_(low) {}  // NOLINT

    // The low 64 bits, as a conversion of the built-in type gives them.
    constexpr explicit operator std::uint64_t() const { return low_; }

    // The whole 128-bit product of two 64-bit numbers, from four 32-bit ones
    // (each a single multiplication on a 32-bit processor).
    static constexpr PortableUint128 multiply(std::uint64_t a, std::uint64_t b) {
        const std::uint64_t a0 = a & 0xFFFFFFFF;
        const std::uint64_t a1 = a >> 32;
        const std::uint64_t b0 = b & 0xFFFFFFFF;
        const std::uint64_t b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0;
        const std::uint64_t p01 = a0 * b1;
        const std::uint64_t p10 = a1 * b0;
        // Bits 32 to 95 of the sum of the middle products, below 3 * 2^32
        // in its upper part: no carry is lost.
        const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
        return fromHalves(a1 * b1 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
                          (middle << 32) | (p00 & 0xFFFFFFFF));
    }

    friend constexpr PortableUint128 operator*(PortableUint128 a, PortableUint128 b) {
        PortableUint128 product = multiply(a.low_, b.low_);
        product.high_ += a.high_ * b.low_ + a.low_ * b.high_;
        return product;
    }

    friend constexpr PortableUint128 operator+(PortableUint128 a, PortableUint128 b) {
        const std::uint64_t low = a.low_ + b.low_;
        return fromHalves(a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low);
    }
    friend constexpr PortableUint128 operator-(PortableUint128 a, PortableUint128 b) {
        return fromHalves(a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_);
    }

    friend constexpr PortableUint128 operator&(PortableUint128 a, PortableUint128 b) {
        return fromHalves(a.high_ & b.high_, a.low_ & b.low_);
    }
    friend constexpr PortableUint128 operator|(PortableUint128 a, PortableUint128 b) {
        return fromHalves(a.high_ | b.high_, a.low_ | b.low_);
    }

    // Shifts by 0 to 127 bits, as the built-in type's.
    friend constexpr PortableUint128 operator<<(PortableUint128 a, int n) {
        if (n >= 64) {
            return fromHalves(a.low_ << (n - 64), 0);
        }
        if (n == 0) {
            return a;
        }
        return fromHalves((a.high_ << n) | (a.low_ >> (64 - n)), a.low_ << n);
    }
    friend constexpr PortableUint128 operator>>(PortableUint128 a, int n) {
        if (n >= 64) {
            return fromHalves(0, a.high_ >> (n - 64));
        }
        if (n == 0) {
            return a;
        }
        return fromHalves(a.high_ >> n, (a.low_ >> n) | (a.high_ << (64 - n)));
    }
    constexpr PortableUint128& operator<<=(int n) { return *this = *this << n; }

    // The quotient and the remainder by a 64-bit divisor, not 0.
    friend constexpr PortableUint128 operator/(PortableUint128 a, std::uint64_t divisor) {
        std::uint64_t remainder = 0;
        return divide(a, divisor, remainder);
    }
    friend constexpr PortableUint128 operator%(PortableUint128 a, std::uint64_t divisor) {
        std::uint64_t remainder = 0;
        divide(a, divisor, remainder);
        return remainder;
    }

    // The high half first: the members' order is the numbers' order.
    friend constexpr bool operator==(PortableUint128 a, PortableUint128 b) = default;
    friend constexpr std::strong_ordering operator<=>(PortableUint128 a,
                                                      PortableUint128 b) = default;

private:
    static constexpr PortableUint128 fromHalves(std::uint64_t high, std::uint64_t low) {
        PortableUint128 result;
        result.high_ = high;
        result.low_ = low;
        return result;
    }

    static constexpr PortableUint128 divide(PortableUint128 a, std::uint64_t divisor,
                                            std::uint64_t& remainder) {
        const std::uint64_t high = a.high_ / divisor;
        return fromHalves(high, divideNarrow(a.high_ % divisor, a.low_, divisor, remainder));
    }

    // (high * 2^64 + low) / divisor for high < divisor, and the remainder:
    // long division in 32-bit digits with the divisor normalized (its top
    // bit set), each quotient digit estimated from the top digits and
    // corrected at most twice (Knuth's algorithm D for two digits).
    static constexpr std::uint64_t divideNarrow(std::uint64_t high, std::uint64_t low,
                                                std::uint64_t divisor, std::uint64_t& remainder) {
        constexpr std::uint64_t base = std::uint64_t{1} << 32;
        const int shift = std::countl_zero(divisor);
        const std::uint64_t v = divisor << shift;
        const std::uint64_t v1 = v >> 32;
        const std::uint64_t v0 = v & 0xFFFFFFFF;
        // (x << 1) << (63 - shift) is x << (64 - shift), and 0 for a shift
        // of 0, where a single shift by 64 would be undefined.
        const std::uint64_t u32 = (high << shift) | ((low >> 1) >> (63 - shift));
        const std::uint64_t u10 = low << shift;
        const std::uint64_t u1 = u10 >> 32;
        const std::uint64_t u0 = u10 & 0xFFFFFFFF;

        std::uint64_t q1 = u32 / v1;
        std::uint64_t rest = u32 - q1 * v1;
        while (q1 >= base || q1 * v0 > ((rest << 32) | u1)) {
            --q1;
            rest += v1;
            if (rest >= base) {
                break;
            }
        }
        const std::uint64_t u21 = (u32 << 32) + u1 - q1 * v;  // modulo 2^64: below v

        std::uint64_t q0 = u21 / v1;
        rest = u21 - q0 * v1;
        while (q0 >= base || q0 * v0 > ((rest << 32) | u0)) {
            --q0;
            rest += v1;
            if (rest >= base) {
                break;
            }
        }
        remainder = ((u21 << 32) + u0 - q0 * v) >> shift;
        return (q1 << 32) + q0;
    }

    std::uint64_t high_;
    std::uint64_t low_;
};

#if defined(__SIZEOF_INT128__) && !defined(SOUCET_PORTABLE_UINT128)
__extension__ typedef unsigned __int128 Uint128;
#else
using Uint128 = PortableUint128;
#endif

}  // namespace soucet
