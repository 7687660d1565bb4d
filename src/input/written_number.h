// What the reader hands the writer with each value: the number as its token
// wrote it, from which the value line's field may be made without the
// value's formatting.
#pragma once

#include <cstdint>

namespace soucet {

// The number as a plain token wrote it (see PlainToken): an optional sign,
// then up to 19 characters of digits with at most one full stop among them,
// then perhaps an exponent.  Its value is digits * 10^(exponent -
// fractionDigits) with the sign.
struct WrittenNumber {
    std::uint64_t digits = 0;
    std::int32_t fractionDigits = -1;  // -1: the value came from no such token
    bool negative = false;
    std::int32_t exponent = 0;
    // The token's characters, when it has at most 16 and they are known:
    // the first `length` bytes of `text` and then of `textHigh`, the first
    // character in the lowest byte (the bytes after them are any).  0: not
    // known.  `textHigh` is set, and read, only with a `length` of more
    // than 8 (the everyday tokens of at most 8 leave it alone).
    std::uint32_t length = 0;
    std::uint64_t text = 0;
    std::uint64_t textHigh = 0;
};

}  // namespace soucet
