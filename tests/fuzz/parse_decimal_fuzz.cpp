// Fuzz target: parseDecimal on any text of up to 64 bytes, each byte widened
// to one UTF-16 code unit.
//
// Checked on every input:
// - parseDecimal on the 16-bit text and on the bytes gives bit for bit the
//   value, the position and the overflow failure of parseDecimalStepwise,
//   the reading one 80-bit step at a time;
// - so does the reader's reading of a token where it stands (the input taken
//   as the buffer, the token ending at the first blank), for the token's
//   bytes, or it reports the token incomplete exactly when it runs to a
//   limit that does not end it;
// - the word-at-a-time reading of short plain tokens gives readPlainToken's
//   token whenever it takes one, for every limit, and takes every plain
//   token of at most 7 characters after the sign, and (limits above 9)
//   every one with its full stop among the first 8 and at most 7 decimals;
//   and readPlainToken (its mantissa's first word, its exponent of 1 or 2
//   digits read in place) gives the token of the same reading byte by byte;
// - the three-way short reading hands a mantissa over exactly where 1 to 7
//   characters of digits with at most one full stop after the sign end
//   with an E before the limit, and reading on from that E gives
//   readPlainToken's result;
// - the position is 0 or lies in 1..length+1, and it is the one the number
//   grammar gives (an independent recogniser below): valid exactly when 0,
//   otherwise the first character that does not fit, or length+1;
// - a valid token with at least one mantissa digit is accepted whole by the
//   C library's strtold;
// - with at most 19 significant mantissa digits and a total exponent from
//   -27 to 27 the result is the correctly rounded 80-bit value, bit for bit
//   the one strtold gives (the mantissa is then exact and one multiplication
//   or division by an exact power of ten rounds once);
// - elsewhere in the normal range the result is within 2e-17 relative of the
//   correctly rounded one (two roundings per digit past the 19th and at most
//   three scaling steps stay far below that);
// - the overflow failure comes exactly when the value leaves the 80-bit range
//   upwards, never for a zero mantissa or a total exponent of 5120 or more
//   (infinity) or -5120 or less (zero).
#include "fuzz_check.h"
#include "input/decimal.h"
#include "platform/platform.h"
#include "run/failures.h"

#include <algorithm>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using soucet::fuzz::sameBits;

constexpr std::size_t maxTextLength = 64;
// 10^4932 < LDBL_MAX (about 1.19e4932) < 10^4933.
constexpr std::int64_t largestDecimalExponent = 4932;
constexpr std::int64_t scaleLimit = 5120;

struct Grammar {
    std::int32_t position = 0;  // 0: valid; as parseDecimal reports otherwise
    bool negative = false;
    std::int32_t digits = 0;         // mantissa digits, before and after the full stop
    std::int32_t significant = 0;    // mantissa digits from the first non-zero one on
    std::int64_t totalExponent = 0;  // exponent value minus fraction digits
};

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Leading spaces, an optional sign, then a non-empty body: digits, an
// optional full stop with digits (either run may be empty), an optional E or
// e with an optional sign and at least one digit.
Grammar recognise(const std::string& s) {
    const auto n = static_cast<std::int32_t>(s.size());
    const auto at = [&](std::int32_t i) { return static_cast<unsigned char>(s[i]); };
    Grammar g;
    std::int32_t i = 0;
    while (i < n && at(i) == ' ') {
        ++i;
    }
    if (i < n && (at(i) == '+' || at(i) == '-')) {
        g.negative = at(i) == '-';
        ++i;
    }
    if (i == n) {
        g.position = n + 1;
        return g;
    }
    std::int64_t fractionDigits = 0;
    const auto mantissaDigit = [&](unsigned char c) {
        ++g.digits;
        if (c != '0' || g.significant > 0) {
            ++g.significant;
        }
    };
    while (i < n && isDigit(at(i))) {
        mantissaDigit(at(i++));
    }
    if (i < n && at(i) == '.') {
        ++i;
        while (i < n && isDigit(at(i))) {
            mantissaDigit(at(i++));
            ++fractionDigits;
        }
    }
    std::int64_t exponent = 0;
    if (i < n && (at(i) == 'E' || at(i) == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (at(i) == '+' || at(i) == '-')) {
            negativeExponent = at(i) == '-';
            ++i;
        }
        if (i == n) {
            g.position = n + 1;
            return g;
        }
        if (!isDigit(at(i))) {
            g.position = i + 1;
            return g;
        }
        while (i < n && isDigit(at(i))) {
            // Far past any limit that matters; only keeps the sum bounded.
            exponent = std::min<std::int64_t>(exponent * 10 + (at(i) - '0'), 1000000000);
            ++i;
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    if (i < n) {
        g.position = i + 1;
        return g;
    }
    g.totalExponent = exponent - fractionDigits;
    return g;
}

struct Outcome {
    soucet::DecimalResult result{};
    bool overflow = false;
};

template <typename Parse>
Outcome parse(Parse run) {
    Outcome outcome;
    try {
        outcome.result = run();
    } catch (const soucet::EOverflow&) {
        outcome.overflow = true;
    }
    return outcome;
}

// The input as the reader's buffer: the token from its first byte to the
// first blank, read in place, against the step-by-step reading of the token.
void checkToken(const std::uint8_t* data, std::size_t size, bool limitEndsToken) {
    if (size == 0 || data[0] <= ' ') {
        return;  // the reader starts a token only at a non-blank
    }
    const auto limit = static_cast<std::uint32_t>(size);
    std::uint32_t length = 0;
    while (length < limit && data[length] > ' ') {
        ++length;
    }
    soucet::DecimalToken read{};
    const Outcome quick = parse([&] {
        read = soucet::readDecimalTokenQuickly(data, limit, limitEndsToken);
        if (!read.complete || read.reading.position != 0) {
            return soucet::DecimalResult{read.reading.mantissa, read.reading.position};
        }
        return soucet::DecimalResult{soucet::finishDecimal(read.reading), 0};
    });
    const bool complete = length < limit || limitEndsToken;
    FUZZ_CHECK(read.complete == complete && (!complete || read.length == length),
               "token of %u bytes (limit %u, ends it %d): complete %d, length %u", length, limit,
               limitEndsToken, read.complete, read.length);
    if (!complete) {
        return;
    }
    const std::u16string token(data, data + length);
    const Outcome stepwise = parse([&] { return soucet::parseDecimalStepwise(token); });
    FUZZ_CHECK(quick.overflow == stepwise.overflow &&
                   (quick.overflow || (quick.result.position == stepwise.result.position &&
                                       sameBits(quick.result.value, stepwise.result.value))),
               "token of %u bytes: %La at %d (overflow %d), step by step %La at %d (overflow %d)",
               length, soucet::ld(quick.result.value), quick.result.position, quick.overflow,
               soucet::ld(stepwise.result.value), stepwise.result.position, stepwise.overflow);
}

// The three-way short reading of the same buffer and limit: `plain` where
// the two-way one takes the token, a hand-over exactly where the text after
// the sign is 1 to 7 characters of digits with at most one full stop ended
// by an E or e before the limit, and from there the token readPlainToken
// gives (`plainTaken`, `plain`), taken or not.
void checkHandOver(const std::uint8_t* buffer, std::uint32_t limit, bool wordTaken, bool plainTaken,
                   const soucet::PlainToken& plain) {
    const std::uint32_t signLength = buffer[0] == '-' || buffer[0] == '+' ? 1 : 0;
    bool expected = false;
    std::uint32_t points = 0;
    for (std::uint32_t i = signLength; i < signLength + 8; ++i) {
        if (buffer[i] == 'e' || buffer[i] == 'E') {
            expected = i > signLength && i < limit;
            break;
        }
        if (buffer[i] == '.' ? ++points > 1 : !isDigit(buffer[i])) {
            break;
        }
    }
    soucet::PlainToken handed{};
    const soucet::ShortReading reading = soucet::readShortPlainReading(buffer, limit, handed);
    const bool handedOver = reading == soucet::ShortReading::beforeExponent;
    FUZZ_CHECK((reading == soucet::ShortReading::plain) == wordTaken && handedOver == expected,
               "short reading, limit %u: %d, taken %d, hand-over expected %d", limit,
               static_cast<int>(reading), wordTaken, expected);
    if (!handedOver) {
        return;
    }
    const bool continued = soucet::readExponentAfterMantissa(buffer, limit, handed);
    FUZZ_CHECK(continued == plainTaken && (!continued || handed == plain),
               "exponent read on, limit %u: %d (%llu, %d, %d, %d, %u), plain %d (%llu, %d, %d, "
               "%d, %u)",
               limit, continued, static_cast<unsigned long long>(handed.digits),
               handed.fractionDigits, handed.exponent, handed.negative, handed.length, plainTaken,
               static_cast<unsigned long long>(plain.digits), plain.fractionDigits, plain.exponent,
               plain.negative, plain.length);
}

// The word-at-a-time reading of short plain tokens against readPlainToken:
// the input is the buffer, with the limit at every place and the bytes after
// the limit left as the input has them (then zeros): the same token whenever
// it takes one, and it takes every plain token without an exponent of at
// most 7 characters after the sign, and (with more than 9 bytes before the
// limit) every one of at most 15 with its full stop among the first 8.
void checkShortToken(const std::uint8_t* data, std::size_t size) {
    std::uint8_t buffer[maxTextLength + 9] = {};
    std::copy_n(data, size, buffer);
    for (std::uint32_t limit = 1; limit <= size; ++limit) {
        soucet::PlainToken word{};
        soucet::PlainToken plain{};
        const bool wordTaken = soucet::readShortPlainToken(buffer, limit, word);
        const bool plainTaken = soucet::readPlainToken(buffer, limit, plain);
        // Its mantissa read a word at a time and its short exponent in
        // place, against the byte loops.
        soucet::PlainToken byBytes{};
        const bool byBytesTaken = soucet::readPlainTokenByBytes(buffer, limit, byBytes);
        FUZZ_CHECK(byBytesTaken == plainTaken && (!plainTaken || byBytes == plain),
                   "plain token in %zu bytes, limit %u: taken %d (%llu, %d, %d, %u), by bytes "
                   "%d (%llu, %d, %d, %u)",
                   size, limit, plainTaken, static_cast<unsigned long long>(plain.digits),
                   plain.fractionDigits, plain.exponent, plain.length, byBytesTaken,
                   static_cast<unsigned long long>(byBytes.digits), byBytes.fractionDigits,
                   byBytes.exponent, byBytes.length);
        const std::uint32_t signLength = buffer[0] == '-' || buffer[0] == '+' ? 1 : 0;
        const bool withExponent =
            plainTaken && std::any_of(buffer, buffer + plain.length,
                                      [](std::uint8_t b) { return b == 'e' || b == 'E'; });
        // Taken for certain: at most 7 characters after the sign, or (with
        // more than 9 bytes before the limit) at most 15 with the full stop
        // among the first 8.
        std::uint32_t point = 0;
        const std::uint32_t textLength = plain.length - signLength;
        while (plainTaken && point < textLength && buffer[signLength + point] != '.') {
            ++point;
        }
        const bool mustTake = plainTaken && !withExponent &&
                              (textLength <= 7 || (limit > 9 && point < 8 && textLength <= 15));
        checkHandOver(buffer, limit, wordTaken, plainTaken, plain);
        FUZZ_CHECK(wordTaken ? plainTaken && word == plain && plain.exponent == 0 && !withExponent
                             : !mustTake,
                   "short token in %zu bytes, limit %u: taken %d (%llu, %d, %d, %u), plain %d "
                   "(%llu, %d, %d, %u)",
                   size, limit, wordTaken, static_cast<unsigned long long>(word.digits),
                   word.fractionDigits, word.negative, word.length, plainTaken,
                   static_cast<unsigned long long>(plain.digits), plain.fractionDigits,
                   plain.negative, plain.length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The program's own FPU set-up: 64-bit significand, round to nearest.
    soucet::platform::hostPlatform().setFloatingPointMode();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > maxTextLength) {
        return -1;
    }
    const std::string narrow(reinterpret_cast<const char*>(data), size);
    std::u16string text;
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(static_cast<char16_t>(data[i]));
    }
    const auto length = static_cast<std::int32_t>(size);

    soucet::DecimalResult result{};
    bool overflow = false;
    try {
        result = soucet::parseDecimal(text);
    } catch (const soucet::Exception& failure) {
        FUZZ_CHECK(failure.className() == u"EOverflow", "\"%s\": an unexpected failure class",
                   narrow.c_str());
        overflow = true;
    }

    // The fast reading against the step-by-step one, for both text types.
    const auto stepwise = parse([&] { return soucet::parseDecimalStepwise(text); });
    const auto fromBytes = parse([&] { return soucet::parseDecimal(data, size); });
    FUZZ_CHECK(overflow == stepwise.overflow &&
                   (overflow || (result.position == stepwise.result.position &&
                                 sameBits(result.value, stepwise.result.value))),
               "\"%s\": %La at %d (overflow %d), step by step %La at %d (overflow %d)",
               narrow.c_str(), soucet::ld(result.value), result.position, overflow,
               soucet::ld(stepwise.result.value), stepwise.result.position, stepwise.overflow);
    FUZZ_CHECK(fromBytes.overflow == stepwise.overflow &&
                   (overflow || (fromBytes.result.position == stepwise.result.position &&
                                 sameBits(fromBytes.result.value, stepwise.result.value))),
               "\"%s\" as bytes: %La at %d (overflow %d), step by step %La at %d (overflow %d)",
               narrow.c_str(), soucet::ld(fromBytes.result.value), fromBytes.result.position,
               fromBytes.overflow, soucet::ld(stepwise.result.value), stepwise.result.position,
               stepwise.overflow);

    checkToken(data, size, false);
    checkToken(data, size, true);
    checkShortToken(data, size);

    const Grammar g = recognise(narrow);
    const bool valid = g.position == 0;
    if (!overflow) {
        FUZZ_CHECK(result.position == 0 || (result.position >= 1 && result.position <= length + 1),
                   "\"%s\": position %d", narrow.c_str(), result.position);
        FUZZ_CHECK(result.position == g.position, "\"%s\": position %d, the grammar says %d",
                   narrow.c_str(), result.position, g.position);
    }
    if (!valid) {
        return 0;
    }

    const std::int64_t e = g.totalExponent;
    const std::int64_t s = g.significant;
    // The value lies in [10^(s-1+e), 10^(s+e)).
    const bool mustOverflow = s > 0 && e < scaleLimit && s - 1 + e > largestDecimalExponent;
    const bool mayOverflow = s > 0 && e < scaleLimit && s + e > largestDecimalExponent;
    FUZZ_CHECK(!overflow || mayOverflow, "\"%s\": overflow for a value inside the range",
               narrow.c_str());
    FUZZ_CHECK(overflow || !mustOverflow, "\"%s\": no overflow for a value past the range: %La",
               narrow.c_str(), soucet::ld(result.value));

    long double reference = 0.0L;
    if (g.digits > 0) {
        char* end = nullptr;
        reference = std::strtold(narrow.c_str(), &end);
        FUZZ_CHECK(end == narrow.c_str() + narrow.size(), "\"%s\": strtold stops at offset %td",
                   narrow.c_str(), end - narrow.c_str());
    }
    if (overflow) {
        return 0;
    }

    const long double v = soucet::ld(result.value);
    if (s == 0) {
        FUZZ_CHECK(v == 0.0L, "\"%s\": no non-zero digit, yet %La", narrow.c_str(), v);
        return 0;
    }
    if (e >= scaleLimit) {
        FUZZ_CHECK(std::isinf(v) && std::signbit(v) == g.negative, "\"%s\": %La, not infinity",
                   narrow.c_str(), v);
        return 0;
    }
    if (e <= -scaleLimit) {
        FUZZ_CHECK(v == 0.0L, "\"%s\": %La, not zero", narrow.c_str(), v);
        return 0;
    }
    if (s <= 19 && e >= -27 && e <= 27) {
        FUZZ_CHECK(sameBits(v, reference), "\"%s\": %La, correctly rounded %La", narrow.c_str(), v,
                   reference);
    }
    if (std::isfinite(reference) && std::fabs(reference) >= LDBL_MIN * 0x1p64L) {
        FUZZ_CHECK(std::fabs(v - reference) <= 2e-17L * std::fabs(reference),
                   "\"%s\": %La, correctly rounded %La", narrow.c_str(), v, reference);
    }
    return 0;
}
