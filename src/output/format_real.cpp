#include "output/format_real.h"

#include "output/short_fixed.h"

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

std::size_t formatRealReference(Extended value, std::int32_t width, std::int32_t decimals,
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
