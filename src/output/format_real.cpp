#include "output/format_real.h"

#include "input/decimal.h"

#include <cmath>
#include <cstring>

namespace soucet {

namespace {

constexpr std::int32_t maxWidth = 255;
constexpr std::int32_t maxDecimals = 216;
constexpr std::int32_t maxFixedExponent = 35;
constexpr std::uint64_t tenTo18 = 1000000000000000000ULL;
constexpr int exponentBias = 16383;

struct Bits80 {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
};

Bits80 bitsOf(long double value) {
    Bits80 bits{};
    std::memcpy(&bits.significand, &value, sizeof bits.significand);
    std::memcpy(&bits.signAndExponent, reinterpret_cast<const char*>(&value) + 8,
                sizeof bits.signAndExponent);
    return bits;
}

int exponentField(long double value) { return bitsOf(value).signAndExponent & 0x7FFF; }

// Turns m into m' * 10^e with m' in [1, 16), or 0: each step divides by the
// power of ten that the binary exponent promises to fit.
[[gnu::always_inline]] inline std::int32_t scaleDecimal(long double& m) {
    std::int32_t e = 0;
    while (m != 0.0L) {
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

// D = m * 10^17 rounded to a whole number, for m below 16.  The x87 store
// to an integer rounds by the control word's mode, as rint does, and the
// product, below 1.6 * 10^18, fits a signed 64-bit integer: so this is
// rint and the conversion in one instruction.
[[gnu::always_inline]] inline std::uint64_t wholeUnits(long double m) {
    const long double product = m * 1e17L;
    std::int64_t whole;
    asm("fistpll %0" : "=m"(whole) : "t"(product) : "st");
    return static_cast<std::uint64_t>(whole);
}

constexpr std::uint64_t powersOfTen[19] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
};

// x / 10^p for p from 1 to 18, each case a division by a constant (a
// multiplication, not a divide instruction).
[[gnu::always_inline]] inline std::uint64_t divideByPowerOfTen(std::uint64_t x, std::int32_t p) {
    switch (p) {
    case 1: return x / powersOfTen[1];
    case 2: return x / powersOfTen[2];
    case 3: return x / powersOfTen[3];
    case 4: return x / powersOfTen[4];
    case 5: return x / powersOfTen[5];
    case 6: return x / powersOfTen[6];
    case 7: return x / powersOfTen[7];
    case 8: return x / powersOfTen[8];
    case 9: return x / powersOfTen[9];
    case 10: return x / powersOfTen[10];
    case 11: return x / powersOfTen[11];
    case 12: return x / powersOfTen[12];
    case 13: return x / powersOfTen[13];
    case 14: return x / powersOfTen[14];
    case 15: return x / powersOfTen[15];
    case 16: return x / powersOfTen[16];
    case 17: return x / powersOfTen[17];
    default: return x / powersOfTen[18];
    }
}

constexpr char digitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the last `count` decimal digits of x, leading zeros included, to
// the characters just before `end`; x loses those digits.  Returns where
// they begin.  (Done in 32 bits whenever the number fits: cheaper.)
template <typename Unsigned>
[[gnu::always_inline]] inline char* putDigits(char* end, Unsigned& x, std::int32_t count) {
    for (; count >= 2; count -= 2) {
        const Unsigned rest = x / 100;
        end -= 2;
        std::memcpy(end, digitPairs + 2 * (x - rest * 100), 2);
        x = rest;
    }
    if (count != 0) {
        const Unsigned rest = x / 10;
        *--end = static_cast<char>('0' + (x - rest * 10));
        x = rest;
    }
    return end;
}

// The eight decimal digits of x (below 10^8), leading zeros included, as
// ASCII in one 64-bit word, the first digit in the lowest byte (the order in
// memory).  Each step divides lanes of the word at once by multiplying with
// a scaled reciprocal, exact for the lanes' ranges: x / 10^4 and x % 10^4
// into 32-bit lanes, each of those (below 10^4) by 100 with 10486 / 2^20
// (exact below 43699) into 16-bit lanes, each of those (below 100) by 10
// with 103 / 2^10 (exact below 179) into bytes.  No lane's product reaches
// into the next lane.
[[gnu::always_inline]] inline std::uint64_t eightDigits(std::uint32_t x) {
    const std::uint64_t quads = (x / 10000) | (std::uint64_t{x % 10000} << 32);
    const std::uint64_t high = ((quads * 10486) >> 20) & 0x0000007F0000007FULL;
    const std::uint64_t pairs = high | ((quads - 100 * high) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
    const std::uint64_t digits = tens | ((pairs - 10 * tens) << 8);
    return digits + 0x3030303030303030ULL;
}

// The fixed form's text without its sign, for the rounded digits S[0] to
// S[n] with n <= 7 (so below 10^8), in one word: `integerDigits` integer digits, then a full stop
// and `decimals` digits when decimals > 0; at most 8 characters.  In the
// eight digits of `rounded` S[j] is byte 7 - n + j, and the decimals are
// the last bytes.
[[gnu::always_inline]] inline std::uint64_t fixedWord(std::uint32_t rounded,
                                                      std::int32_t integerDigits,
                                                      std::int32_t decimals) {
    const std::uint64_t digits = eightDigits(rounded);
    const std::int32_t firstShown = 8 - decimals - integerDigits;  // byte of the first digit
    std::uint64_t word = digits >> (8 * firstShown);
    if (decimals == 0) {
        return word;
    }
    word &= (std::uint64_t{1} << (8 * integerDigits)) - 1;
    word |= std::uint64_t{'.'} << (8 * integerDigits);
    return word | ((digits >> (8 * (8 - decimals))) << (8 * (integerDigits + 1)));
}

// The fixed form's text from `rounded`, the digits S[0] to S[n] after the
// rounding, right to left into the text of `length` characters at `out`:
// the decimals, the full stop, the integer digits S[1] to S[e + 1], the lead
// digit S[0] when it is not 0, the minus sign.
template <typename Unsigned>
[[gnu::always_inline]] inline void putFixed(char* out, std::size_t length, Unsigned rounded,
                                            std::int32_t e, std::int32_t decimals, bool lead,
                                            bool negative) {
    char* p = out + length;
    if (decimals > 0) {
        p = putDigits(p, rounded, decimals);
        *--p = '.';
    }
    p = putDigits(p, rounded, e + 1);
    if (lead) {
        *--p = static_cast<char>('0' + rounded);
    }
    if (negative) {
        *--p = '-';
    }
}

std::size_t copyText(const char* text, char* out) {
    std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return length;
}

}  // namespace

std::size_t formatRealStepwise(long double value, std::int32_t width, std::int32_t decimals,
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

    long double m = std::fabs(value);
    std::int32_t e = 0;
    bool scientific = decimals < 0;
    if (scientific) {
        e = scaleDecimal(m);
    } else {
        if (decimals > maxDecimals) {
            decimals = maxDecimals;
        }
        if (m >= 10.0L) {
            e = scaleDecimal(m);
            scientific = e > maxFixedExponent;
        }
    }

    // The digit string: S[0] the lead digit (0 or 1), then D in 18 digits,
    // then as many zeros as the fixed form can ask for.
    char digits[1 + 18 + maxFixedExponent + maxDecimals + 2];
    std::memset(digits, '0', sizeof digits);
    auto whole = static_cast<std::uint64_t>(std::rint(m * 1e17L));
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

namespace {

// The short fixed form whose text does not fit one word (see fixedWord).
[[gnu::noinline]] std::size_t putLongerFixed(char* out, std::size_t length, std::uint64_t rounded,
                                             std::int32_t e, std::int32_t decimals, bool lead,
                                             bool negative) {
    if (rounded <= UINT32_MAX) {
        putFixed(out, length, static_cast<std::uint32_t>(rounded), e, decimals, lead, negative);
    } else {
        putFixed(out, length, rounded, e, decimals, lead, negative);
    }
    return length;
}

// The scaling steps after a first one that needs more than the P table.
[[gnu::noinline]] long double scaleDecimalOn(long double m, std::int32_t k, std::int32_t& e) {
    for (;;) {
        m = scaleByPowerOfTen(m, -k);
        e += k;
        k = ((exponentField(m) - exponentBias) * 19728) >> 16;
        if (k == 0) {
            return m;
        }
    }
}

}  // namespace

std::size_t formatReal(long double value, std::int32_t width, std::int32_t decimals, char* out) {
    // Up to 16 decimals: fewer than 18 digits are kept for any magnitude of
    // the fixed form below 10, which every report field is.
    constexpr std::int32_t maxShortDecimals = 16;
    const Bits80 bits = bitsOf(value);
    const std::int32_t exponentBits = bits.signAndExponent & 0x7FFF;
    if (static_cast<std::uint32_t>(decimals) > maxShortDecimals || exponentBits == 0x7FFF) {
        return formatRealStepwise(value, width, decimals, out);
    }
    const bool negative = (bits.signAndExponent & 0x8000) != 0;

    // The arithmetic of formatRealStepwise, operation for operation.  Its
    // decimal scaling tests m for 0 before every step; here m starts at 10 or
    // more and each step divides by 10^k with k <= E * log10(2), at most m's
    // power of two 2^E (or multiplies by 10^-k), so m stays near [1, 16) and
    // the test always passes.  The first step takes E from the value's bits,
    // and m >= 10 is read there too: 10 is 1.25 * 2^3.
    long double m = std::fabs(value);
    std::int32_t e = 0;
    constexpr std::int32_t exponentOf8 = exponentBias + 3;
    if (exponentBits > exponentOf8 ||
        (exponentBits == exponentOf8 && bits.significand >= 0xA000000000000000ULL)) {
        std::int32_t k = ((exponentBits - exponentBias) * 19728) >> 16;
        if (k > 0 && k < 32) {
            // The usual magnitudes: one division by the P table, after which
            // m is below 16 unless the next step says otherwise.
            m = scaleByPowerOfTen(m, -k);
            e = k;
            k = ((exponentField(m) - exponentBias) * 19728) >> 16;
        }
        if (k != 0) {
            m = scaleDecimalOn(m, k, e);
        }
    }
    const std::int32_t n = e + 1 + decimals;
    if (n >= 18) {
        // Long fixed texts and the scientific form (e > 35 gives n > 18).
        return formatRealStepwise(value, width, decimals, out);
    }
    const std::uint64_t d = wholeUnits(m);

    // The short fixed form, from D in integer arithmetic.  S[0] to S[18] are
    // the 19 decimal digits of D (below 2 * 10^18, so S[0] is 0 or 1).  The
    // digits S[0] to S[n + 1] make q = D / 10^(17 - n).  Rounding at digit n
    // adds one to S[0..n] exactly when S[n + 1], the last digit of q, is 5
    // or more, the carries running left as in adding one: so the rounded
    // digits S[0..n] make (q + 5) / 10, which is (D + 5 * 10^(17 - n)) /
    // 10^(18 - n) (the digits of D below 10^(17 - n) add less than one tenth
    // before the last division).  That number is below 10^n * 2, and its lead
    // digit S[0] is printed only when not 0.
    const std::uint64_t rounded = divideByPowerOfTen(d + 5 * powersOfTen[17 - n], 18 - n);
    const bool lead = rounded >= powersOfTen[n];
    const std::size_t length = std::size_t{negative} + std::size_t{lead} +
                               static_cast<std::size_t>(e + 1) +
                               (decimals > 0 ? static_cast<std::size_t>(decimals) + 1 : 0);
    const std::int32_t shownDigits = n + std::int32_t{lead};  // without S[0] when it is 0
    if (n > 7 || shownDigits + (decimals > 0 ? 1 : 0) > 8) {
        return putLongerFixed(out, length, rounded, e, decimals, lead, negative);
    }
    // Short enough for one 8-byte word: the digits, the full stop placed
    // between them, after the sign.  The word may reach past the text, still
    // inside the room the caller gives.
    char* p = out;
    if (negative) {
        *p++ = '-';
    }
    const std::uint64_t word =
        fixedWord(static_cast<std::uint32_t>(rounded), shownDigits - decimals, decimals);
    std::memcpy(p, &word, sizeof word);
    return length;
}

}  // namespace soucet
