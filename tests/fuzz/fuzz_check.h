// Shared by the fuzz targets: the property check and 80-bit helpers.
#pragma once

#include "support/extended_values.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// A property that does not hold stops the run at once, after saying which
// one and why; libFuzzer then keeps the input as a crash artifact.
#define FUZZ_CHECK(condition, ...)                                                           \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            std::fprintf(stderr, "\nproperty violated at %s:%d: %s\n  ", __FILE__, __LINE__, \
                         #condition);                                                        \
            std::fprintf(stderr, __VA_ARGS__);                                               \
            std::fputc('\n', stderr);                                                        \
            __builtin_trap();                                                                \
        }                                                                                    \
    } while (0)

namespace soucet::fuzz {

// The ten bytes that make up an 80-bit value (the padding is ignored).
inline bool sameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }
inline bool sameBits(Extended a, Extended b) { return sameExtendedBits(a, b); }

// An 80-bit value from ten little-endian bytes, made canonical: the integer
// bit is set exactly when the exponent field is non-zero.  The unnormals and
// pseudo-denormals left out are encodings no arithmetic ever produces.
inline long double canonical80(const std::uint8_t* bytes) {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&signAndExponent, bytes + 8, 2);
    const std::uint64_t integerBit = std::uint64_t{1} << 63;
    if ((signAndExponent & 0x7FFF) != 0) {
        significand |= integerBit;
    } else {
        significand &= ~integerBit;
    }
    long double value;
    std::memset(&value, 0, sizeof value);
    std::memcpy(&value, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &signAndExponent, 2);
    return value;
}

}  // namespace soucet::fuzz
