// The byte-order helpers of the word-at-a-time paths: the first byte of the
// text is the lowest byte of the word, on either byte order, at any address.
#include "platform/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace soucet {
namespace {

TEST(ByteOrder, LoadPutsTheFirstByteLowest) {
    const std::array<unsigned char, 9> bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x99};
    EXPECT_EQ(loadLittleEndian64(bytes.data()), 0x0807060504030201ULL);
    EXPECT_EQ(loadLittleEndian64(bytes.data() + 1), 0x9908070605040302ULL);  // unaligned
    // A report field as the formatter sees it.
    const char field[] = "-12.50 x";
    const std::uint64_t word = loadLittleEndian64(field);
    EXPECT_EQ(word & 0xFF, std::uint64_t{'-'});
    EXPECT_EQ((word >> 8) & 0xFF, std::uint64_t{'1'});
    EXPECT_EQ(word >> 56, std::uint64_t{'x'});
}

TEST(ByteOrder, StorePutsTheLowestByteFirstAndTouchesNoOther) {
    std::array<unsigned char, 10> bytes;
    bytes.fill(0xEE);
    storeLittleEndian64(bytes.data() + 1, 0x0807060504030201ULL);
    EXPECT_EQ(bytes, (std::array<unsigned char, 10>{0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 0xEE}));
    for (const std::uint64_t word : {0ULL, ~0ULL, 0x2020202030352E32ULL, 0x8000000000000001ULL}) {
        storeLittleEndian64(bytes.data() + 2, word);
        EXPECT_EQ(loadLittleEndian64(bytes.data() + 2), word);
    }
}

}  // namespace
}  // namespace soucet
