#include "output/short_fixed.h"

#include <cstring>

namespace soucet::format_detail {

// The short fixed form whose text does not fit one word (see fixedWord),
// made from the digits of `rounded` in words.  `rounded` holds S[0] to
// S[n] after the rounding, n = e + 1 + decimals <= 17 and e >= 0 (the
// scaling leaves e at 0 below 10), so it is below 2 * 10^n <= 2 * 10^17:
// written with leading zeros as 19 digits (3, 8 and 8 of them), S[j] is
// the character at 18 - n + j.  The text (see formatShortFixed) is the
// minus sign of a negative value, S[0] when `lead` (rounded >= 10^n: S[0]
// is 1, as rounded < 2 * 10^n), the e + 1 digits S[1] to S[e + 1], and when
// decimals > 0 a full stop and the digits S[e + 2] to S[n]; each run of
// digits is copied from the 19 as a block of fixed size (24 and 16 bytes,
// from a string of 48).  The bytes
// past the text lie within 1 + 1 + 24 and 1 + 1 + 17 + 1 + 16 bytes of
// `out`, inside formatReal's room.
std::size_t putLongerFixed(char* out, std::size_t length, std::uint64_t rounded, std::int32_t e,
                           std::int32_t decimals, bool lead, bool negative) {
    constexpr std::uint64_t tenTo8 = 100000000ULL;
    constexpr std::uint64_t tenTo16 = tenTo8 * tenTo8;
    char digits[48] = {};
    const auto top = static_cast<std::uint32_t>(rounded / tenTo16);  // below 200
    const std::uint64_t rest = rounded - top * tenTo16;
    digits[0] = static_cast<char>('0' + top / 100);
    digits[1] = static_cast<char>('0' + top / 10 % 10);
    digits[2] = static_cast<char>('0' + top % 10);
    storeLittleEndian64(digits + 3, eightDigits(static_cast<std::uint32_t>(rest / tenTo8)));
    storeLittleEndian64(digits + 11, eightDigits(static_cast<std::uint32_t>(rest % tenTo8)));
    const std::int32_t n = e + 1 + decimals;
    const char* const s1 = digits + 19 - n;  // S[1]
    char* p = out;
    if (negative) {
        *p++ = '-';
    }
    if (lead) {
        *p++ = '1';
    }
    std::memcpy(p, s1, 24);
    p += e + 1;
    if (decimals > 0) {
        *p++ = '.';
        std::memcpy(p, s1 + e + 1, 16);
    }
    return length;
}

// The step-by-step formatting's digit string, S[0] (1 when D reaches
// 10^18, else 0), the 18 digits of D below 10^18, then zeros; with
// n = e + 1 + decimals >= 18 it rounds nothing and prints S[0] when it is
// 1, S[1] to S[e + 1], the full stop and S[e + 2] to S[e + 1 + decimals]:
// the same text here.  e <= 35 and decimals <= 16 keep every index within
// the string; the text and the 40 or 16 bytes copied after its parts fit
// formatReal's room of 255.
std::size_t putWholeFixed(char* out, std::uint64_t d, std::int32_t e, std::int32_t decimals,
                          bool negative) {
    constexpr std::uint64_t tenTo8 = 100000000ULL;
    constexpr std::uint64_t tenTo16 = tenTo8 * tenTo8;
    constexpr std::uint64_t tenTo18Here = 100 * tenTo16;
    // S[1] to S[18] from D below 10^18 as 2, 8 and 8 digits, then zeros: 64
    // characters, of which up to 1 + 36 + 16 are read.
    char digits[64];
    std::memset(digits, '0', sizeof digits);
    const bool lead = d >= tenTo18Here;
    if (lead) {
        d -= tenTo18Here;
    }
    const auto top = static_cast<std::uint32_t>(d / tenTo16);
    const std::uint64_t rest = d - top * tenTo16;
    const std::uint64_t middle = eightDigits(static_cast<std::uint32_t>(rest / tenTo8));
    const std::uint64_t low = eightDigits(static_cast<std::uint32_t>(rest % tenTo8));
    digits[1] = static_cast<char>('0' + top / 10);
    digits[2] = static_cast<char>('0' + top % 10);
    storeLittleEndian64(digits + 3, middle);
    storeLittleEndian64(digits + 11, low);
    std::size_t length = 0;
    if (negative) {
        out[length++] = '-';
    }
    if (lead) {
        out[length++] = '1';
    }
    // S[1] to S[e + 1] (16 to 36 characters), then the decimals (at most 16),
    // each copied in a block of fixed size: the bytes past them are written
    // over or lie past the text, within formatReal's room.
    std::memcpy(out + length, digits + 1, 40);
    length += static_cast<std::size_t>(e + 1);
    if (decimals > 0) {
        out[length++] = '.';
        std::memcpy(out + length, digits + e + 2, 16);
        length += static_cast<std::size_t>(decimals);
    }
    return length;
}

// The scaling steps after a first one that needs more than the P table.
Extended scaleDecimalOn(Extended m, std::int32_t k, std::int32_t& e) {
    for (;;) {
        m = scaleByPowerOfTen(m, -k);
        e += k;
        k = ((exponentField(m) - exponentBias) * 19728) >> 16;
        if (k == 0) {
            return m;
        }
    }
}

}  // namespace soucet::format_detail
