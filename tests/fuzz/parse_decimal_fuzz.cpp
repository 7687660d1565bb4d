// Fuzz target: parseDecimal on any text of up to 64 bytes, each byte widened
// to one UTF-16 code unit.
//
// Checked on every input:
// - parseDecimal on the 16-bit text gives bit for bit the value, the
//   position and the overflow failure of parseDecimalReference, the reading
//   one 80-bit step at a time;
// - so does the program's reader on the input's first token (to the first
//   blank) as the first value of a measurement file in memory (readValue:
//   the value, code 106 for no number, the overflow failure, and the value
//   the run stores), with the token at the start of the file, carried over
//   the end of the first block, and in reads of one byte; every valid plain
//   token is handed to the writer, and the short ones (at most 7 characters
//   after the sign, or 9 bytes or more and at most 15 after the sign with
//   the full stop among the first 8) with their characters, as the entry
//   loop's word-at-a-time reading takes them;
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
#include "support/program_reading.h"
#include "platform/platform.h"
#include "run/failures.h"

#include <algorithm>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The input's first token (from its first byte to the first blank) as the
// program reads it: the first value of a measurement file in memory, read by
// readValue, the token placed at the start, just before the end of the
// first block (so that it is carried over into the next) and in reads of
// one byte; against the step-by-step reading of the token.  A plain token
// without an exponent of at most 7 characters after the sign, or of 9 bytes
// or more and at most 15 characters after the sign with its full stop among
// the first 8, is taken with its characters (the word-at-a-time reading's).
void checkReadValue(const std::uint8_t* data, std::size_t size) {
    std::size_t length = 0;
    while (length < size && data[length] > ' ') {
        ++length;
    }
    if (length == 0) {
        return;  // the reader starts a token only at a non-blank
    }
    const std::string token(data, data + length);
    const std::string rest(data + length, data + size);
    const std::u16string wide(data, data + length);
    const Outcome stepwise = parse([&] { return soucet::parseDecimalReference(wide); });
    const bool valid = !stepwise.overflow && stepwise.result.position == 0;
    const std::size_t signLength = token[0] == '-' || token[0] == '+' ? 1 : 0;
    const std::size_t point = token.find('.');
    const bool plainForm =
        valid && token.find_first_of("eE") == std::string::npos && length - signLength <= 19;
    const bool mustTake = plainForm && (length - signLength <= 7 ||
                                        (length >= 9 && point != std::string::npos &&
                                         point - signLength < 8 && length - signLength <= 15));
    struct Placement {
        std::size_t blanksBefore;
        std::uint32_t deliverAtMost;
    };
    for (const Placement at : {Placement{0, 0}, Placement{125, 0}, Placement{3, 1}}) {
        const std::string content = std::string(at.blanksBefore, ' ') + token + rest;
        const soucet::test::ProgramReading read =
            soucet::test::readFirstValue(content, at.deliverAtMost);
        const std::int32_t expectedCode =
            stepwise.overflow || valid ? 0 : soucet::io::invalidNumber;
        FUZZ_CHECK(read.overflow == stepwise.overflow &&
                       (read.overflow ||
                        (read.code == expectedCode && sameBits(read.value, stepwise.result.value))),
                   "token of %zu bytes after %zu blanks: %La code %d (overflow %d), step by "
                   "step %La at %d (overflow %d)",
                   length, at.blanksBefore, soucet::ld(read.value), read.code, read.overflow,
                   soucet::ld(stepwise.result.value), stepwise.result.position, stepwise.overflow);
        if (valid) {
            double stored = 0.0;
            bool storeOverflow = false;
            try {
                stored = soucet::storeAsDouble(stepwise.result.value);
            } catch (const soucet::EOverflow&) {
                storeOverflow = true;
            }
            FUZZ_CHECK(
                read.storeOverflow == storeOverflow &&
                    (storeOverflow || std::memcmp(&stored, &read.stored, sizeof stored) == 0),
                "token of %zu bytes: stored %a (overflow %d), the reference's %a (%d)", length,
                read.stored, read.storeOverflow, stored, storeOverflow);
        }
        FUZZ_CHECK(read.written.fractionDigits >= 0 || !plainForm,
                   "the plain token of %zu bytes is not handed to the writer", length);
        FUZZ_CHECK(!mustTake || read.written.length == length,
                   "the short token of %zu bytes was read without its characters (%u)", length,
                   read.written.length);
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

    // The reading against the step-by-step one.
    const auto stepwise = parse([&] { return soucet::parseDecimalReference(text); });
    FUZZ_CHECK(overflow == stepwise.overflow &&
                   (overflow || (result.position == stepwise.result.position &&
                                 sameBits(result.value, stepwise.result.value))),
               "\"%s\": %La at %d (overflow %d), step by step %La at %d (overflow %d)",
               narrow.c_str(), soucet::ld(result.value), result.position, overflow,
               soucet::ld(stepwise.result.value), stepwise.result.position, stepwise.overflow);
    checkReadValue(data, size);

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
