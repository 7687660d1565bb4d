#include "output/format_real.h"

#include <cstring>

namespace soucet {

namespace {

using namespace format_detail;

constexpr std::int32_t maxWidth = 255;
constexpr std::int32_t maxDecimals = 216;
constexpr std::int32_t maxFixedExponent = 35;
constexpr std::uint64_t tenTo18 = 1000000000000000000ULL;

// Turns m into m' * 10^e with m' in [1, 16), or 0: each step divides by the
// power of ten that the binary exponent promises to fit.
[[gnu::always_inline]] inline std::int32_t scaleDecimal(Extended& m) {
    std::int32_t e = 0;
    while (m != Extended(0.0)) {
        int binaryExponent = exponentField(m) - exponentBias;
        std::int32_t k = (binaryExponent * 19728) >> 16;  // floor(E * log10(2)), slightly low
        if (k == 0) {
            break;
        }
        m = scaleByPowerOfTen(m, -k);
        e += k;
    }
    return e;
}

// Raises the digit at `index` by one, carrying to the left.
void roundUpAt(char* digits, std::int32_t index) {
    for (std::int32_t i = index; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
}

std::size_t copyText(const char* text, char* out) {
    std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return length;
}

}  // namespace

std::size_t formatRealStepwise(Extended value, std::int32_t width, std::int32_t decimals,
                               char* out) {
    if (width > maxWidth) {
        width = maxWidth;
    }
    const Bits80 bits = bitsOf(value);
    const bool negative = (bits.signAndExponent & 0x8000) != 0;
    if ((bits.signAndExponent & 0x7FFF) == 0x7FFF) {
        bool isNaN = (bits.significand << 1) != 0;
        return copyText(isNaN ? "Nan" : negative ? "-Inf" : "+Inf", out);
    }

    Extended m = value.abs();
    std::int32_t e = 0;
    bool scientific = decimals < 0;
    if (scientific) {
        e = scaleDecimal(m);
    } else {
        if (decimals > maxDecimals) {
            decimals = maxDecimals;
        }
        if (m >= Extended(10.0)) {
            e = scaleDecimal(m);
            scientific = e > maxFixedExponent;
        }
    }

    // The digit string: S[0] the lead digit (0 or 1), then D in 18 digits,
    // then as many zeros as the fixed form can ask for.
    char digits[1 + 18 + maxFixedExponent + maxDecimals + 2];
    std::memset(digits, '0', sizeof digits);
    std::uint64_t whole = wholeUnits(m);
    if (whole >= tenTo18) {
        digits[0] = '1';
        whole -= tenTo18;
    }
    for (int i = 18; i >= 1; --i) {
        digits[i] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    }

    std::size_t length = 0;
    if (!scientific) {
        const std::int32_t n = e + 1 + decimals;
        if (n < 18 && digits[n + 1] >= '5') {
            roundUpAt(digits, n);
        }
        if (negative) {
            out[length++] = '-';
        }
        const std::int32_t first = digits[0] != '0' ? 0 : 1;
        for (std::int32_t i = first; i <= e + 1; ++i) {
            out[length++] = digits[i];
        }
        if (decimals > 0) {
            out[length++] = '.';
            std::memcpy(out + length, digits + e + 2, static_cast<std::size_t>(decimals));
            length += static_cast<std::size_t>(decimals);
        }
        return length;
    }

    // Every width up to 10 gives 2 digits (also the most negative widths,
    // where width - 8 would leave the 32-bit range).
    std::int32_t count = width <= 10 ? 2 : width - 8 > 18 ? 18 : width - 8;
    // The mantissa starts at the lead digit when it is 1, else at S[1].
    const bool leadOne = digits[0] == '1';
    std::int32_t start = leadOne ? 0 : 1;
    if (leadOne) {
        ++e;
    }
    const std::int32_t last = start + count - 1;
    if (last < 18 && digits[last + 1] >= '5') {
        roundUpAt(digits, last);
        if (!leadOne && digits[0] == '1') {
            // The carry ran out of the first digit: 1 followed by zeros.
            start = 0;
            ++e;
        }
    }
    const char* mantissa = digits + start;
    out[length++] = negative ? '-' : ' ';
    out[length++] = mantissa[0];
    out[length++] = '.';
    std::memcpy(out + length, mantissa + 1, static_cast<std::size_t>(count - 1));
    length += static_cast<std::size_t>(count - 1);
    out[length++] = 'E';
    out[length++] = e < 0 ? '-' : '+';
    std::int32_t magnitude = e < 0 ? -e : e;
    for (int divisor = 1000; divisor >= 1; divisor /= 10) {
        out[length++] = static_cast<char>('0' + (magnitude / divisor) % 10);
    }
    return length;
}

}  // namespace soucet

namespace soucet {

namespace format_detail {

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

}  // namespace format_detail

std::size_t formatReal(Extended value, std::int32_t width, std::int32_t decimals, char* out) {
    const std::size_t length = format_detail::formatShortFixedField(value, decimals, out);
    if (length != 0) {
        return length;
    }
    return formatRealStepwise(value, width, decimals, out);
}

}  // namespace soucet
