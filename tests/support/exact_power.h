// Exact powers of ten, rounded to the 64-bit significand of the 80-bit
// format by big-integer arithmetic: the reference the scaling tables are
// checked against.
#pragma once

#include <cstdint>
#include <vector>

namespace soucet::test {

struct Rounded80 {
    std::uint64_t significand;  // the leading bit set
    int exponent;               // value = significand * 2^exponent
};

// 10^n for n >= 0, rounded to nearest, ties to even, to 64 significant bits.
inline Rounded80 roundedPowerOfTen(int n) {
    std::vector<std::uint32_t> limbs{1};  // little-endian base 2^32
    for (int i = 0; i < n; ++i) {
        std::uint64_t carry = 0;
        for (auto& limb : limbs) {
            std::uint64_t product = std::uint64_t{limb} * 10 + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            limbs.push_back(static_cast<std::uint32_t>(carry));
        }
    }
    auto bit = [&](long index) -> unsigned {
        return index < 0 ? 0 : (limbs[static_cast<std::size_t>(index / 32)] >> (index % 32)) & 1U;
    };
    long bits = static_cast<long>(limbs.size()) * 32;
    while (bit(bits - 1) == 0) {
        --bits;
    }
    long shift = bits > 64 ? bits - 64 : 0;
    std::uint64_t top = 0;
    for (long i = bits - 1; i >= shift; --i) {
        top = (top << 1) | bit(i);
    }
    if (shift > 0 && bit(shift - 1) != 0) {
        bool above = false;
        for (long i = shift - 2; i >= 0 && !above; --i) {
            above = bit(i) != 0;
        }
        if (above || (top & 1U) != 0) {
            ++top;
            if (top == 0) {  // carried out of 64 bits
                top = std::uint64_t{1} << 63;
                ++shift;
            }
        }
    }
    while ((top >> 63) == 0) {  // small powers: align the leading bit
        top <<= 1;
        --shift;
    }
    return {top, static_cast<int>(shift)};
}

}  // namespace soucet::test
