// Extended in integer arithmetic: the x87's 80-bit results, bit for bit,
// under the program's control word (a 64-bit significand, rounding to
// nearest with ties to even, every exception masked).  The program includes
// extended/extended.h; the tests include this to hold it to the x87.
//
// A value is its fields: the sign, the 15-bit exponent field and the 64-bit
// significand with its explicit integer bit, set exactly when the exponent
// field is not 0 (0 is the field of zeros and denormals, which scale as
// field 1 does).  Every result is made canonical like that, as the x87's
// are.  Nothing here depends on the byte order: values are built from their
// fields and doubles from their 64-bit patterns.
//
// Each operation computes the exact result as a significand of up to 128
// bits (the bits below those folded into the lowest one, "sticky", where
// they only decide a tie) and rounds it once, in `pack`: to the format's 64
// bits, or to fewer at the bottom of the range (gradual underflow, the
// masked underflow's result), and to an infinity above the range (the
// masked overflow's result with rounding to nearest).  An invalid operation
// (infinity minus infinity, zero times infinity, zero over zero, infinity
// over infinity) gives the x87's default NaN, the "real indefinite"; a
// finite value over zero an infinity, as the masked division by zero does.
#pragma once

#include "extended/extended_fast.h"
#include "extended/uint128.h"

#include <bit>
#include <cstdint>
#include <type_traits>

namespace soucet::soft {

namespace extended_detail {

using soucet::Uint128;

inline constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;
inline constexpr std::int32_t bias = 16383;
inline constexpr std::uint32_t maxField = 0x7FFF;
inline constexpr std::uint64_t indefiniteSignificand = 0xC000000000000000ULL;

}  // namespace extended_detail

class Extended {
public:
    Extended() = default;

    // Exact: every double is an 80-bit value.  A normal double only moves
    // its fields: the exponent rebased, the fraction under the integer bit.
    [[gnu::always_inline]] constexpr explicit Extended(double value) {
        using namespace extended_detail;
        const auto bits = std::bit_cast<std::uint64_t>(value);
        const auto field = static_cast<std::uint32_t>((bits >> 52) & 0x7FF);
        if (field - 1 < 0x7FE) [[likely]] {
            significand_ = (bits << 11) | integerBit;
            exponent_ = field + bias - 1023;
            negative_ = (bits >> 63) != 0;
        } else {
            *this = fromDoubleEdge(bits);
        }
    }

    // significand * 2^exponent, which the format must hold exactly.
    static constexpr Extended fromScaled(std::uint64_t significand, std::int32_t exponent) {
        if (significand == 0) {
            return raw(false, 0, 0);
        }
        const int shift = std::countl_zero(significand);
        return pack(false, exponent + extended_detail::bias + 63 - shift, significand << shift, 0);
    }

private:
    // Zeros, subnormal doubles, infinities and NaNs.
    [[gnu::noinline]] static constexpr Extended fromDoubleEdge(std::uint64_t bits) {
        using namespace extended_detail;
        Extended result;
        result.setFromDouble(bits);
        return result;
    }

    constexpr void setFromDouble(std::uint64_t bits) {
        using namespace extended_detail;
        const bool negative = (bits >> 63) != 0;
        const auto field = static_cast<std::uint32_t>((bits >> 52) & 0x7FF);
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        if (field == 0x7FF) {
            // Infinity, or a NaN with its payload at the top (made quiet).
            set(negative, maxField,
                integerBit | (fraction << 11) | (fraction != 0 ? integerBit >> 1 : 0));
        } else if (field == 0) {
            if (fraction == 0) {
                set(negative, 0, 0);
            } else {
                // A subnormal double: normal in 80 bits.
                const int shift = std::countl_zero(fraction);
                set(negative, static_cast<std::uint32_t>(bias - 1022 - (shift - 11)),
                    fraction << shift);
            }
        } else {
            set(negative, static_cast<std::uint32_t>(field - 1023 + bias),
                integerBit | (fraction << 11));
        }
    }

public:
    [[gnu::always_inline]] static constexpr Extended fromInteger(std::uint64_t n) {
        using namespace extended_detail;
        if (n == 0) {
            return raw(false, 0, 0);
        }
        const int shift = std::countl_zero(n);
        return raw(false, static_cast<std::uint32_t>(bias + 63 - shift), n << shift);
    }

    static constexpr Extended fromFields(bool negative, std::uint32_t exponentField,
                                         std::uint64_t significand) {
        return raw(negative, exponentField & extended_detail::maxField, significand);
    }

    static constexpr Extended infinity() {
        return raw(false, extended_detail::maxField, extended_detail::integerBit);
    }

    [[nodiscard]] constexpr std::uint64_t significand() const { return significand_; }
    [[nodiscard]] constexpr std::uint16_t signAndExponent() const {
        return static_cast<std::uint16_t>((negative_ ? 0x8000U : 0U) | exponent_);
    }
    [[nodiscard]] constexpr int exponentField() const { return static_cast<int>(exponent_); }
    [[nodiscard]] constexpr bool isNegative() const { return negative_; }
    [[nodiscard]] constexpr bool isInfinite() const {
        return exponentField() == static_cast<int>(extended_detail::maxField) &&
               significand_ == extended_detail::integerBit;
    }

    [[nodiscard]] constexpr Extended abs() const {
        return raw(false, static_cast<std::uint32_t>(exponentField()), significand_);
    }
    constexpr Extended operator-() const {
        return raw(!isNegative(), static_cast<std::uint32_t>(exponentField()), significand_);
    }

    [[gnu::always_inline]] friend constexpr Extended operator+(Extended a, Extended b) {
        return add(a, b, false);
    }
    [[gnu::always_inline]] friend constexpr Extended operator-(Extended a, Extended b) {
        return add(a, b, true);
    }

private:
    // The everyday sum: both operands normal, in 64-bit words; the rest (and
    // a cancellation of the whole top word) in addGeneral.
    [[gnu::always_inline]] static constexpr Extended add(Extended a, Extended b, bool subtract) {
        using namespace extended_detail;
        const std::uint32_t aField = static_cast<std::uint32_t>(a.exponentField());
        const std::uint32_t bField = static_cast<std::uint32_t>(b.exponentField());
        if (aField - 1 < maxField - 1 && bField - 1 < maxField - 1) [[likely]] {
            const bool bNegative = b.isNegative() != subtract;
            bool negative = a.isNegative();
            std::uint32_t field = aField;
            std::uint64_t big = a.significand_;
            std::uint64_t small = b.significand_;
            std::uint32_t distance = aField - bField;
            if (bField > aField || (bField == aField && small > big)) {
                negative = bNegative;
                field = bField;
                big = b.significand_;
                small = a.significand_;
                distance = bField - aField;
            }
            // small shifted to big's exponent: a word and the bits below,
            // those shifted out of the two words folded into the lowest
            // bit (sticky), as addGeneral does on its 128 bits.  From 64
            // bits apart small is a tail only: then the sum is big, or
            // its neighbour when the tail rounds it (a part of exactly
            // half a unit at 64 apart, the shift of a subtraction from
            // 2^63); the everyday case of a total far above an entry.
            // (x << 1) << (63 - d) is x << (64 - d) for d from 1 to 63, and 0
            // for d = 0, where a single shift by 64 would be undefined.
            std::uint64_t smallHigh = 0;
            std::uint64_t smallLow = 1;
            if (distance < 64) {
                smallHigh = small >> distance;
                smallLow = (small << 1) << (63 - distance);
            } else if (distance < 128) {
                const std::uint32_t below = distance - 64;
                smallLow = (small >> below) | (((small << 1) << (63 - below)) != 0 ? 1 : 0);
            }
            auto exponent = static_cast<std::int32_t>(field);
            std::uint64_t high = 0;
            std::uint64_t low = 0;
            if (a.isNegative() == bNegative) {
                high = big + smallHigh;
                low = smallLow;
                if (high < big) [[unlikely]] {  // a carry: one bit more
                    low = (low >> 1) | (low & 1) | (high << 63);
                    high = (high >> 1) | integerBit;
                    ++exponent;
                }
            } else {
                low = 0 - smallLow;
                high = big - smallHigh - (smallLow != 0 ? 1 : 0);
                if (high == 0) [[unlikely]] {
                    return addGeneral(a, b, subtract);
                }
                if (const int shift = std::countl_zero(high); shift != 0) {
                    high = (high << shift) | (low >> (64 - shift));
                    low <<= shift;
                    exponent -= shift;
                }
            }
            return round(negative, exponent, high, low);
        }
        return addGeneral(a, b, subtract);
    }

public:
    [[gnu::always_inline]] friend constexpr Extended operator*(Extended a, Extended b) {
        using namespace extended_detail;
        const std::uint32_t aField = static_cast<std::uint32_t>(a.exponentField());
        const std::uint32_t bField = static_cast<std::uint32_t>(b.exponentField());
        if (aField - 1 < maxField - 1 && bField - 1 < maxField - 1) [[likely]] {
            // Both normal (a power of ten from the tables, a mantissa): what
            // multiplyGeneral does for them, its product's top bit set, with
            // round's checks for a result below or above the normal range
            // sending it to pack as there.
            const bool negative = a.isNegative() != b.isNegative();
            const Uint128 product = Uint128{a.significand_} * b.significand_;
            std::int32_t exponent = static_cast<std::int32_t>(aField + bField) - bias + 1;
            auto high = static_cast<std::uint64_t>(product >> 64);
            auto low = static_cast<std::uint64_t>(product);
            if ((high & integerBit) == 0) {
                high = (high << 1) | (low >> 63);
                low <<= 1;
                --exponent;
            }
            return round(negative, exponent, high, low);
        }
        return multiplyGeneral(a, b);
    }

private:
    // Multiplication with a zero, denormal, infinite or NaN operand.
    [[gnu::noinline]] static constexpr Extended multiplyGeneral(Extended a, Extended b) {
        using namespace extended_detail;
        const bool negative = a.isNegative() != b.isNegative();
        if (a.isNaN() || b.isNaN()) {
            return propagateNaN(a, b);
        }
        if (a.exponentField() == static_cast<int>(maxField) ||
            b.exponentField() == static_cast<int>(maxField)) {
            if (a.isZero() || b.isZero()) {
                return indefinite();
            }
            return raw(negative, maxField, integerBit);
        }
        if (a.isZero() || b.isZero()) {
            return raw(negative, 0, 0);
        }
        const Unpacked x = a.unpack();
        const Unpacked y = b.unpack();
        const Uint128 product = Uint128{x.significand} * y.significand;  // [2^126, 2^128)
        // x * y = product * 2^(ex + ey - 2 * bias - 126): a significand of
        // 64 bits on top has the exponent ex + ey - bias + 1.
        std::int32_t exponent = x.exponent + y.exponent - bias + 1;
        Uint128 normal = product;
        if ((product >> 127) == 0) {
            normal <<= 1;
            --exponent;
        }
        return pack(negative, exponent, static_cast<std::uint64_t>(normal >> 64),
                    static_cast<std::uint64_t>(normal));
    }

public:
    [[gnu::always_inline]] friend constexpr Extended operator/(Extended a, Extended b) {
        using namespace extended_detail;
        const std::uint32_t aField = static_cast<std::uint32_t>(a.exponentField());
        const std::uint32_t bField = static_cast<std::uint32_t>(b.exponentField());
        if (aField - 1 < maxField - 1 && bField - 1 < maxField - 1) [[likely]] {
            // Both normal: the quotient of the significands, scaled into
            // [2^63, 2^64), and the remainder for the rounding.
            const bool negative = a.isNegative() != b.isNegative();
            std::int32_t exponent =
                static_cast<std::int32_t>(aField) - static_cast<std::int32_t>(bField) + bias;
            std::uint64_t high = a.significand_ >> 1;
            std::uint64_t low = a.significand_ << 63;
            if (a.significand_ < b.significand_) {
                high = a.significand_;
                low = 0;
                --exponent;
            }
            std::uint64_t remainder = 0;
            const std::uint64_t quotient = divide(high, low, b.significand_, remainder);
            if (exponent < 1) [[unlikely]] {
                return pack(negative, exponent, quotient, remainderTail(remainder, b.significand_));
            }
            // round's decision on remainderTail's tail, which is above half
            // a unit when the remainder exceeds the rest of the divisor, and
            // a tie when they are equal; no remainder is neither.
            const std::uint64_t rest = b.significand_ - remainder;
            return roundNormal(negative, exponent, quotient,
                               remainder > rest || (remainder == rest && (quotient & 1) != 0));
        }
        return divideGeneral(a, b);
    }

private:
    // Half a unit's worth of a division's remainder, as `pack` reads a tail:
    // 0 for none, below, at or above 2^63 for less than, exactly or more
    // than half of the divisor.
    [[gnu::always_inline]] static constexpr std::uint64_t remainderTail(std::uint64_t remainder,
                                                                        std::uint64_t divisor) {
        using namespace extended_detail;
        if (remainder == 0) {
            return 0;
        }
        // Twice the remainder against the divisor, without overflow.
        const std::uint64_t rest = divisor - remainder;
        return remainder > rest ? integerBit | 1 : remainder == rest ? integerBit : 1;
    }

    // (high * 2^64 + low) / divisor for high < divisor; the remainder too.
    [[gnu::always_inline]] static constexpr std::uint64_t divide(std::uint64_t high,
                                                                 std::uint64_t low,
                                                                 std::uint64_t divisor,
                                                                 std::uint64_t& remainder) {
#if defined(__x86_64__)
        // One instruction where there is one; the compiler's 128-bit
        // division would call a library routine around it.
        if (!std::is_constant_evaluated()) {
            std::uint64_t quotient;
            asm("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor));
            return quotient;
        }
#endif
        const extended_detail::Uint128 numerator = (extended_detail::Uint128{high} << 64) | low;
        remainder = static_cast<std::uint64_t>(numerator % divisor);
        return static_cast<std::uint64_t>(numerator / divisor);
    }

    // Rounds significand.tail * 2^(exponent - bias - 63), the significand's
    // top bit set, as pack does: here the everyday case of a normal result,
    // the rest left to pack.
    [[gnu::always_inline]] static constexpr Extended round(bool negative, std::int32_t exponent,
                                                           std::uint64_t significand,
                                                           std::uint64_t tail) {
        using namespace extended_detail;
        if (exponent < 1) [[unlikely]] {
            return pack(negative, exponent, significand, tail);
        }
        // Above half a unit, or a tie with an odd significand: the top bit
        // of the tail set, with one below it or the significand's lowest.
        // (Tested in that order, most tails need one test of the top bit.)
        return roundNormal(
            negative, exponent, significand,
            (tail & integerBit) != 0 && ((tail << 1) != 0 || (significand & 1) != 0));
    }

    // round for an exponent of at least 1, the rounding decided: up or not.
    [[gnu::always_inline]] static constexpr Extended roundNormal(bool negative,
                                                                 std::int32_t exponent,
                                                                 std::uint64_t significand,
                                                                 bool up) {
        using namespace extended_detail;
        if (up) {
            ++significand;
            if (significand == 0) {  // carried out of the 64 bits
                significand = integerBit;
                ++exponent;
            }
        }
        if (exponent >= static_cast<std::int32_t>(maxField)) [[unlikely]] {
            return overflowed(negative);
        }
        return raw(negative, static_cast<std::uint32_t>(exponent), significand);
    }

    // round's infinity, out of line: inline, the compiler chose it without
    // a branch, at three more instructions on every rounding.
    [[gnu::noinline]] [[gnu::cold]] static constexpr Extended overflowed(bool negative) {
        return raw(negative, extended_detail::maxField, extended_detail::integerBit);
    }

    // Division with a zero, denormal, infinite or NaN operand.
    [[gnu::noinline]] static constexpr Extended divideGeneral(Extended a, Extended b) {
        using namespace extended_detail;
        const bool negative = a.isNegative() != b.isNegative();
        if (a.isNaN() || b.isNaN()) {
            return propagateNaN(a, b);
        }
        const bool aInfinite = a.exponentField() == static_cast<int>(maxField);
        const bool bInfinite = b.exponentField() == static_cast<int>(maxField);
        if (aInfinite) {
            return bInfinite ? indefinite() : raw(negative, maxField, integerBit);
        }
        if (bInfinite) {
            return raw(negative, 0, 0);
        }
        if (b.isZero()) {
            return a.isZero() ? indefinite() : raw(negative, maxField, integerBit);
        }
        if (a.isZero()) {
            return raw(negative, 0, 0);
        }
        const Unpacked x = a.unpack();
        const Unpacked y = b.unpack();
        // The quotient's 64 bits: x's significand over y's, scaled so that
        // it lies in [2^63, 2^64).  The remainder tells what lies below: the
        // exact tail only matters as less than, equal to or more than half
        // a unit, and whether it is 0 (see pack).
        std::int32_t exponent = x.exponent - y.exponent + bias;
        Uint128 numerator = Uint128{x.significand} << 63;
        if (x.significand < y.significand) {
            numerator <<= 1;
            --exponent;
        }
        std::uint64_t remainder = 0;
        const std::uint64_t quotient =
            divide(static_cast<std::uint64_t>(numerator >> 64),
                   static_cast<std::uint64_t>(numerator), y.significand, remainder);
        return pack(negative, exponent, quotient, remainderTail(remainder, y.significand));
    }

public:
    friend constexpr bool operator==(Extended a, Extended b) { return compare(a, b) == 0; }
    friend constexpr bool operator!=(Extended a, Extended b) { return compare(a, b) != 0; }
    friend constexpr bool operator<(Extended a, Extended b) { return compare(a, b) == -1; }
    friend constexpr bool operator<=(Extended a, Extended b) {
        const int c = compare(a, b);
        return c == -1 || c == 0;
    }
    friend constexpr bool operator>(Extended a, Extended b) { return compare(a, b) == 1; }
    friend constexpr bool operator>=(Extended a, Extended b) {
        const int c = compare(a, b);
        return c == 1 || c == 0;
    }

    // One rounding to 53 bits (fewer for a subnormal double), ties to even;
    // beyond the largest double an infinity, as the x87's store gives it
    // with the overflow masked.
    [[nodiscard]] [[gnu::always_inline]] constexpr double toDouble() const {
        using namespace extended_detail;
        // A value whose exponent is a normal double's: the 53 bits on top,
        // rounded by the 11 below.  The integer bit adds one to the field,
        // so the field goes in one less; a carry out of the 53 bits then
        // moves into the field, up to the infinity's pattern at the top.
        const std::uint32_t doubleField =
            static_cast<std::uint32_t>(exponentField()) - (bias - 1023);
        if (doubleField - 1 < 0x7FE) [[likely]] {
            const std::uint64_t kept = significand_ >> 11;
            const std::uint64_t up = ((significand_ & 0x7FF) + 0x3FF + (kept & 1)) >> 11;
            const std::uint64_t sign = static_cast<std::uint64_t>(negative_) << 63;
            return std::bit_cast<double>(
                sign | ((static_cast<std::uint64_t>(doubleField - 1) << 52) + kept + up));
        }
        return toDoubleGeneral();
    }

private:
    [[gnu::noinline]] constexpr double toDoubleGeneral() const {
        using namespace extended_detail;
        const std::uint64_t sign = isNegative() ? std::uint64_t{1} << 63 : 0;
        const std::uint32_t field = static_cast<std::uint32_t>(exponentField());
        if (field == maxField) {
            // Infinity, or a NaN keeping its sign and the top of its payload.
            const std::uint64_t payload = (significand_ << 1) >> 12;
            const std::uint64_t quiet = (significand_ << 1) != 0 ? std::uint64_t{1} << 51 : 0;
            return std::bit_cast<double>(sign | (std::uint64_t{0x7FF} << 52) | payload | quiet);
        }
        if (significand_ == 0) {
            return std::bit_cast<double>(sign);
        }
        const Unpacked x = unpack();
        // The double's exponent field for x's leading bit; below 1 the value
        // is subnormal there, and fewer bits are kept.
        const std::int32_t doubleField = x.exponent - bias + 1023;
        std::int32_t dropped = 11;  // of the 64 bits, 53 stay
        if (doubleField < 1) {
            dropped += 1 - doubleField;
        }
        std::uint64_t kept = 0;
        bool roundUp = false;
        if (dropped < 64) {
            kept = x.significand >> dropped;
            const std::uint64_t rest = x.significand << (64 - dropped);
            roundUp = rest > integerBit || (rest == integerBit && (kept & 1) != 0);
        } else if (dropped == 64) {
            roundUp = x.significand > integerBit;  // a tie goes to the even 0
        }
        kept += roundUp ? 1 : 0;
        std::uint64_t bits = 0;
        if (doubleField < 1) {
            // kept is the subnormal's fraction; a carry into bit 52 makes it
            // the smallest normal double, which the same pattern is.
            bits = kept;
        } else {
            std::int32_t field53 = doubleField;
            if (kept >> 53 != 0) {  // the rounding carried out: 2^53
                kept >>= 1;
                ++field53;
            }
            if (field53 >= 0x7FF) {
                return std::bit_cast<double>(sign | (std::uint64_t{0x7FF} << 52));
            }
            bits = (static_cast<std::uint64_t>(field53) << 52) |
                   (kept & ((std::uint64_t{1} << 52) - 1));
        }
        return std::bit_cast<double>(sign | bits);
    }

public:
    // The nearest integer, ties to even; INT64_MIN for a NaN, an infinity
    // or a value beyond the 64-bit range, as the x87's integer store with
    // the invalid operation masked.
    [[nodiscard]] constexpr std::int64_t roundToInteger() const {
        using namespace extended_detail;
        constexpr std::int64_t indefiniteInteger = INT64_MIN;
        const std::int32_t field = exponentField();
        if (field == static_cast<std::int32_t>(maxField)) {
            return indefiniteInteger;
        }
        // The value is significand * 2^-shift.
        const std::int32_t shift = bias + 63 - (field == 0 ? 1 : field);
        std::uint64_t magnitude = 0;
        if (shift <= 0) {
            if (shift < 0 || significand_ > (isNegative() ? integerBit : integerBit - 1)) {
                return indefiniteInteger;
            }
            magnitude = significand_;
        } else if (shift <= 64) {
            magnitude = shift == 64 ? 0 : significand_ >> shift;
            const std::uint64_t rest = shift == 64 ? significand_ : significand_ << (64 - shift);
            if (rest > integerBit || (rest == integerBit && (magnitude & 1) != 0)) {
                ++magnitude;
            }
            if (magnitude > (isNegative() ? integerBit : integerBit - 1)) {
                return indefiniteInteger;
            }
        }
        return isNegative() ? static_cast<std::int64_t>(0 - magnitude)
                            : static_cast<std::int64_t>(magnitude);
    }

private:
    // A finite non-zero value as significand * 2^(exponent - bias - 63) with
    // the significand's top bit set; a denormal's exponent lies below 1.
    struct Unpacked {
        std::uint64_t significand;
        std::int32_t exponent;
    };

    constexpr void set(bool negative, std::uint32_t field, std::uint64_t significand) {
        significand_ = significand;
        exponent_ = field;
        negative_ = negative;
    }

    static constexpr Extended raw(bool negative, std::uint32_t field, std::uint64_t significand) {
        Extended result;
        result.set(negative, field, significand);
        return result;
    }

    static constexpr Extended indefinite() {
        return raw(true, extended_detail::maxField, extended_detail::indefiniteSignificand);
    }

    [[nodiscard]] constexpr bool isZero() const {
        return significand_ == 0 && exponentField() == 0;
    }
    [[nodiscard]] constexpr bool isNaN() const {
        return exponentField() == static_cast<int>(extended_detail::maxField) &&
               (significand_ << 1) != 0;
    }

    [[nodiscard]] constexpr Unpacked unpack() const {
        const std::int32_t field = exponentField();
        if (field != 0) {
            return {significand_, field};
        }
        const int shift = std::countl_zero(significand_);
        return {significand_ << shift, 1 - shift};
    }

    // The NaN the x87 delivers for an operation on NaNs, made quiet: the
    // NaN operand; of two, the quiet one when the other signals, else the
    // one with the larger significand.  (The program itself never meets a
    // NaN operand; the rule is the x87's all the same.)
    static constexpr Extended propagateNaN(Extended a, Extended b) {
        const std::uint64_t quiet = extended_detail::integerBit >> 1;
        Extended nan = a.isNaN() ? a : b;
        if (a.isNaN() && b.isNaN()) {
            const bool aQuiet = (a.significand_ & quiet) != 0;
            const bool bQuiet = (b.significand_ & quiet) != 0;
            if (aQuiet != bQuiet) {
                nan = aQuiet ? a : b;
            } else if (b.significand_ > a.significand_ ||
                       (b.significand_ == a.significand_ && !b.negative_)) {
                nan = b;  // of two alike, the positive one
            }
        }
        nan.significand_ |= quiet;
        return nan;
    }

    // Rounds significand.tail * 2^(exponent - bias - 63), the top bit of
    // `significand` set (or, for fromScaled, any significand, made so
    // here), to the format: to nearest, ties to even, at bit 0 of the
    // significand or, below the normal range, at the bit the denormal keeps;
    // at or above the field 0x7FFF, an infinity.  Only whether `tail` is
    // below, at or above 2^63, and whether it is 0, matters.
    [[gnu::noinline]] static constexpr Extended pack(bool negative, std::int32_t exponent,
                                                     std::uint64_t significand,
                                                     std::uint64_t tail) {
        using namespace extended_detail;
        if (significand == 0) {
            return raw(negative, 0, 0);
        }
        if ((significand & integerBit) == 0) {
            const int shift = std::countl_zero(significand);
            significand <<= shift;
            exponent -= shift;
        }
        if (exponent < 1) {
            // Gradual underflow: shift right to the field 1, the shifted-out
            // bits becoming the tail's top and the old tail its sticky bit.
            const std::int32_t shift = 1 - exponent;
            const std::uint64_t sticky = tail != 0 ? 1 : 0;
            if (shift < 64) {
                tail = (significand << (64 - shift)) | sticky;
                significand >>= shift;
            } else if (shift == 64) {
                tail = significand | sticky;
                significand = 0;
            } else {
                tail = 1;  // everything far below half a unit
                significand = 0;
            }
            exponent = 1;
        }
        if (tail > integerBit || (tail == integerBit && (significand & 1) != 0)) {
            ++significand;
            if (significand == 0) {  // carried out of the 64 bits
                significand = integerBit;
                ++exponent;
            }
        }
        if (exponent >= static_cast<std::int32_t>(maxField)) {
            return raw(negative, maxField, integerBit);
        }
        // A denormal has no integer bit and the field 0; one rounded up to
        // 2^63 has become the smallest normal value, field 1.
        const std::uint32_t field =
            (significand & integerBit) != 0 ? static_cast<std::uint32_t>(exponent) : 0;
        return raw(negative, field, significand);
    }

    [[gnu::noinline]] static constexpr Extended addGeneral(Extended a, Extended b, bool subtract) {
        using namespace extended_detail;
        const bool bNegative = b.isNegative() != subtract;
        if (a.isNaN() || b.isNaN()) {
            return propagateNaN(a, b);
        }
        const bool aInfinite = a.exponentField() == static_cast<int>(maxField);
        const bool bInfinite = b.exponentField() == static_cast<int>(maxField);
        if (aInfinite || bInfinite) {
            if (aInfinite && bInfinite && a.isNegative() != bNegative) {
                return indefinite();
            }
            return aInfinite ? a : raw(bNegative, maxField, integerBit);
        }
        if (b.isZero()) {
            // x + 0 is x; +0 + -0 is +0 when rounding to nearest.
            return a.isZero() && a.isNegative() != bNegative ? raw(false, 0, 0) : a;
        }
        if (a.isZero()) {
            return raw(bNegative, static_cast<std::uint32_t>(b.exponentField()), b.significand_);
        }
        Unpacked x = a.unpack();
        Unpacked y = b.unpack();
        bool negative = a.isNegative();
        // x the larger magnitude.
        if (y.exponent > x.exponent ||
            (y.exponent == x.exponent && y.significand > x.significand)) {
            const Unpacked t = x;
            x = y;
            y = t;
            negative = bNegative;
        }
        const bool sameSign = a.isNegative() == bNegative;
        // Both on 128 bits, x's significand on top; y shifted to x's
        // exponent, the bits shifted out of the 128 folded into the lowest.
        const Uint128 big = Uint128{x.significand} << 64;
        Uint128 small = Uint128{y.significand} << 64;
        const std::int32_t distance = x.exponent - y.exponent;
        if (distance >= 128) {
            small = 1;
        } else if (distance > 0) {
            const bool lost = (small << (128 - distance)) != 0;
            small = (small >> distance) | (lost ? 1 : 0);
        }
        std::int32_t exponent = x.exponent;
        Uint128 sum = 0;
        if (sameSign) {
            sum = big + small;
            if (sum < big) {  // a carry out of the 128 bits
                sum = (sum >> 1) | (sum & 1) | (Uint128{1} << 127);
                ++exponent;
            }
        } else {
            sum = big - small;
            if (sum == 0) {
                return raw(false, 0, 0);  // x - x is +0 when rounding to nearest
            }
            // Cancellation: the leading bit moves down, by at most one bit
            // when a sticky bit is involved (y then lies 2^63 times below x).
            const auto high = static_cast<std::uint64_t>(sum >> 64);
            const int shift = high != 0 ? std::countl_zero(high)
                                        : 64 + std::countl_zero(static_cast<std::uint64_t>(sum));
            sum <<= shift;
            exponent -= shift;
        }
        return pack(negative, exponent, static_cast<std::uint64_t>(sum >> 64),
                    static_cast<std::uint64_t>(sum));
    }

    // -1, 0 or 1 for a < b, a == b, a > b; 2 when unordered (a NaN).
    static constexpr int compare(Extended a, Extended b) {
        if (a.isNaN() || b.isNaN()) {
            return 2;
        }
        if (a.isZero() && b.isZero()) {
            return 0;
        }
        if (a.isNegative() != b.isNegative()) {
            return a.isNegative() ? -1 : 1;
        }
        // Canonical fields order magnitudes as (field, significand) does.
        int magnitude = 0;
        if (a.exponentField() != b.exponentField()) {
            magnitude = a.exponentField() < b.exponentField() ? -1 : 1;
        } else if (a.significand_ != b.significand_) {
            magnitude = a.significand_ < b.significand_ ? -1 : 1;
        }
        return a.isNegative() ? -magnitude : magnitude;
    }

    std::uint64_t significand_;
    std::uint32_t exponent_;  // the exponent field, 0 to 0x7FFF
    bool negative_;
};

// No unit to set up: the rounding and the masked conditions are the rules
// of the operations above.
inline void setArithmeticMode() {}

}  // namespace soucet::soft
