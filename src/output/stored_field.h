// The value line's field made from the stored double's bits, for the values
// below 2^20 whose written number does not decide it: the cents that the
// formatting prints, found exactly in integer arithmetic unless the value
// lies too near a half cent.  It calls the cents field and nothing else.
#pragma once

#include "base/text_file_fields.h"
#include "output/cents_field.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace soucet {

// The cents that writeFixed with 2 decimals prints for the double `stored`,
// below 2^20 in magnitude: true, with them (below 10^8) and the sign; false
// for any other value, and for one too near a half cent to be decided here.
//
// Claim: when 100|v| lies G (below) or further from every odd multiple of
// 1/2, the formatting prints round(100|v|) cents, the nearest whole number.
//   1. v = M * 2^-s with M < 2^53 whole (the significand, with its hidden
//      bit for a normal value) and s = 1075 - the biased exponent (1074 for
//      zero and the denormals); |v| < 2^20 gives s >= 33.  E = 100|v| =
//      P * 2^-s with P = 100 M < 2^60, exact in 64 bits.
//   2. The formatting prints floor(W + 1/2) cents, W = D * 10^(e - 15) and
//      D = rint(m * 10^17), where m comes from |v| by at most three
//      roundings to 64 bits and 10^e <= max(1, |v|) (see formatShortFixed).
//      So |W - E| <= E * 2^-60 + 10^(e - 15) < max(1, |v|) * 2^-49.
//   3. In P's units (2^-s cents) that bound is below max(2^s, M) * 2^-49, so
//      below G = floor(max(2^s, M) / 2^49) + 1.  When the fraction F = P mod
//      2^s lies G or more away from 2^(s - 1), no half cent lies between W
//      and E, and floor(W + 1/2) is E rounded to the nearest: P / 2^s, plus
//      one when F > 2^(s - 1).
//   4. For s >= 62, E < 2^60 * 2^-62 = 1/4 and 1/2 - E > 2^-49: 0 cents.
//   5. The text of C cents below 10^8 with the sign of v (zero too) is what
//      appendCentsField writes.
// A written half cent such as 2.675 is mostly stored further than G from
// it, above or below: decided here too.
[[gnu::always_inline]] inline bool centsFromStoredBits(double stored, std::uint32_t& cents,
                                                       bool& negative) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(stored);
    negative = (bits >> 63) != 0;
    const auto biased = static_cast<std::int32_t>(bits >> 52) & 0x7FF;
    if (biased >= 1023 + 20) {
        return false;  // 2^20 or more, infinities and NaNs
    }
    const std::int32_t shift = biased == 0 ? 1074 : 1075 - biased;
    if (shift >= 62) {
        cents = 0;
        return true;
    }
    const std::uint64_t significand =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const std::uint64_t product = significand * 100;
    const std::uint64_t one = std::uint64_t{1} << shift;
    const std::uint64_t fraction = product & (one - 1);
    const std::uint64_t half = one >> 1;
    const std::uint64_t margin = (std::max(one, significand) >> 49) + 1;
    if (fraction + margin > half && fraction < half + margin) {
        return false;  // too near a half cent: writeFixed decides
    }
    const std::uint64_t whole = (product >> shift) + (fraction > half ? 1 : 0);
    if (whole >= centsBelow) {
        return false;
    }
    cents = static_cast<std::uint32_t>(whole);
    return true;
}

// The value line's field from the stored double's bits (centsFromStoredBits):
// true, with the field appended; false, with nothing done, when not taken.
[[gnu::always_inline]] inline bool appendStoredCentsField(TextFile& file, double stored) {
    std::uint32_t cents = 0;
    bool negative = false;
    if (centsFromStoredBits(stored, cents, negative)) {
        appendCentsField(file, cents, negative);
        return true;
    }
    return false;
}

}  // namespace soucet
