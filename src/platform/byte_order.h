// Eight bytes of text as one 64-bit word and back, the first byte in the
// lowest 8 bits whatever the processor's byte order.  The word-at-a-time
// paths (short tokens, report fields) work on words in that order: on a
// little-endian processor these are plain moves, on a big-endian one (s390x)
// a move and a byte swap.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace soucet {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "a word's bytes must lie in one order or its reverse");

[[gnu::always_inline]] inline std::uint64_t loadLittleEndian64(const void* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

[[gnu::always_inline]] inline void storeLittleEndian64(void* bytes, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    std::memcpy(bytes, &word, sizeof word);
}

}  // namespace soucet
