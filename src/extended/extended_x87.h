// Extended on the x87: a long double, whose arithmetic the compiler emits as
// x87 instructions.  The program includes extended/extended.h; the tests
// include this to hold the software implementation to it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::min_exponent == -16381,
              "the x87 implementation needs long double to be the 80-bit extended format");

namespace soucet::x87 {

class Extended {
public:
    Extended() = default;
    constexpr explicit Extended(double value) : value_(value) {}

    static constexpr Extended fromInteger(std::uint64_t n) {
        return Extended(static_cast<long double>(n), Raw{});
    }

    // significand * 2^exponent; the format must hold it exactly (the
    // compiler evaluates this, exactly, for the constant tables).
    static constexpr Extended fromScaled(std::uint64_t significand, std::int32_t exponent) {
        long double factor = exponent < 0 ? 0.5L : 2.0L;
        long double power = 1.0L;
        for (std::uint32_t n = exponent < 0 ? -static_cast<std::uint32_t>(exponent)
                                            : static_cast<std::uint32_t>(exponent);
             n != 0; n >>= 1) {
            if (n & 1) {
                power *= factor;
            }
            if (n > 1) {
                factor *= factor;
            }
        }
        return Extended(static_cast<long double>(significand) * power, Raw{});
    }

    static Extended fromFields(bool negative, std::uint32_t exponentField,
                               std::uint64_t significand) {
        const std::uint16_t signAndExponent =
            static_cast<std::uint16_t>((negative ? 0x8000U : 0U) | (exponentField & 0x7FFFU));
        Extended result(0.0);
        std::memcpy(&result.value_, &significand, sizeof significand);
        std::memcpy(reinterpret_cast<char*>(&result.value_) + 8, &signAndExponent,
                    sizeof signAndExponent);
        return result;
    }

    static constexpr Extended infinity() {
        return Extended(std::numeric_limits<long double>::infinity(), Raw{});
    }

    [[nodiscard]] std::uint64_t significand() const {
        std::uint64_t bits;
        std::memcpy(&bits, &value_, sizeof bits);
        return bits;
    }
    [[nodiscard]] std::uint16_t signAndExponent() const {
        std::uint16_t bits;
        std::memcpy(&bits, reinterpret_cast<const char*>(&value_) + 8, sizeof bits);
        return bits;
    }
    [[nodiscard]] int exponentField() const { return signAndExponent() & 0x7FFF; }
    [[nodiscard]] bool isNegative() const { return (signAndExponent() & 0x8000) != 0; }
    [[nodiscard]] bool isInfinite() const { return std::isinf(value_); }

    [[nodiscard]] Extended abs() const { return Extended(std::fabs(value_), Raw{}); }
    constexpr Extended operator-() const { return Extended(-value_, Raw{}); }
    friend constexpr Extended operator+(Extended a, Extended b) {
        return Extended(a.value_ + b.value_, Raw{});
    }
    friend constexpr Extended operator-(Extended a, Extended b) {
        return Extended(a.value_ - b.value_, Raw{});
    }
    friend constexpr Extended operator*(Extended a, Extended b) {
        return Extended(a.value_ * b.value_, Raw{});
    }
    friend constexpr Extended operator/(Extended a, Extended b) {
        return Extended(a.value_ / b.value_, Raw{});
    }
    friend constexpr bool operator==(Extended a, Extended b) { return a.value_ == b.value_; }
    friend constexpr bool operator!=(Extended a, Extended b) { return a.value_ != b.value_; }
    friend constexpr bool operator<(Extended a, Extended b) { return a.value_ < b.value_; }
    friend constexpr bool operator<=(Extended a, Extended b) { return a.value_ <= b.value_; }
    friend constexpr bool operator>(Extended a, Extended b) { return a.value_ > b.value_; }
    friend constexpr bool operator>=(Extended a, Extended b) { return a.value_ >= b.value_; }

    // Where doubles are computed as doubles (__FLT_EVAL_METHOD__ 0: x86-64,
    // where they live in SSE2 registers), a double can only hold the rounded
    // value, so the conversion is the rounding.  Elsewhere the reduction is a
    // real store to memory, through a volatile double.  On 32-bit x86 (Linux
    // i686, 32-bit Windows) doubles live on the x87 stack in the 80-bit
    // format, and GCC's C++ compiler only offers "fast" excess precision
    // there, under which a conversion to double need not round until the
    // value happens to leave the stack: a caller could then see the
    // unrounded value.  GCC 12 does emit a store and a reload for each
    // conversion, but as a habit of its code generator, not a promise: built
    // to keep the value on the stack (as -funsafe-math-optimizations does),
    // the run fails on 1.7976931348623158e308, which stores as the largest
    // double.  The volatile store makes the rounding a rule there at every
    // optimisation level.  Doubles in SSE2 registers (-mfpmath=sse) would
    // force it too, but would make the 32-bit builds need an SSE2 processor
    // for nothing else: every sum and product is 80-bit, and this store is
    // the one place where a value becomes a double.
    [[nodiscard]] [[gnu::always_inline]] double toDouble() const {
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ == 0
        return static_cast<double>(value_);
#else
        volatile double stored = static_cast<double>(value_);
        return stored;
#endif
    }

    // The x87 store to an integer rounds by the control word's mode, to
    // nearest: rint and the conversion in one instruction.
    [[nodiscard]] [[gnu::always_inline]] std::int64_t roundToInteger() const {
        std::int64_t whole;
        asm("fistpll %0" : "=m"(whole) : "t"(value_) : "st");
        return whole;
    }

private:
    struct Raw {};
    constexpr Extended(long double value, Raw) : value_(value) {}

    long double value_;
};

// Puts the x87 in the program's mode: a 64-bit significand, rounding to
// nearest, every exception masked (the overflow, invalid-operation and
// division-by-zero points are tested explicitly after the operations), and
// no exception pending.  64-bit Windows starts a thread with a 53-bit
// significand, so this load is what makes the arithmetic exact there.
inline void setArithmeticMode() {
    const std::uint16_t controlWord = 0x133F;
    asm volatile("fnclex\n\tfldcw %0" : : "m"(controlWord));
}

}  // namespace soucet::x87
