// The random source of the differential runs: splitmix64, small, fast and
// good enough to spread cases, and the same sequence from the same seed on
// every machine.
#pragma once

#include <cstdint>

namespace soucet::test {

struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 to n - 1.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
    bool chance(std::uint32_t percent) { return below(100) < percent; }
    bool sign() { return (next() & 1) != 0; }
};

}  // namespace soucet::test
