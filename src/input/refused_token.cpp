#include "input/refused_token.h"

#include "input/decimal.h"

#include <algorithm>
#include <cmath>

namespace soucet {

namespace {

bool isSign(std::uint8_t c) { return c == '+' || c == '-'; }
bool isExponentLetter(std::uint8_t c) { return c == 'E' || c == 'e'; }
bool isLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Whether a digit comes before index `end`.
bool digitBefore(const std::uint8_t* bytes, std::uint32_t end) {
    return std::any_of(bytes, bytes + end, isDigit);
}

// The double the run would store for a valid reading, without the faults
// of the run's own store: false when the value is beyond the double range
// (the run would fail there with an overflow).  Below the scaling's own
// limit a value of 2^1025 or more can only come from a mantissa whose
// binary exponent plus the scale's (scale * log2 10, at least the
// rounded-down product) reaches 1025; any other value stays below 2^1027,
// far inside the 80-bit range, where the scaling cannot fault.
bool storedValue(const DecimalReading& reading, double& stored) {
    const bool zero = reading.mantissa == Extended(0.0);
    if (!zero && reading.scale > 0 && reading.scale < 5120) {
        const std::int32_t binaryExponent =
            static_cast<std::int32_t>(reading.mantissa.exponentField()) - extendedExponentBias;
        const std::int64_t scaleBits = std::int64_t{reading.scale} * 3321928 / 1000000;
        if (binaryExponent + scaleBits >= 1025) {
            return false;
        }
    }
    const Extended value = finishDecimal(reading);
    stored = value.toDouble();
    return !(std::isinf(stored) && !value.isInfinite());
}

}  // namespace

TokenExplanation explainToken(const std::uint8_t* bytes, std::uint32_t length, bool mayGoOn) {
    TokenExplanation x;
    length = std::min(length, maxTokenBytes);
    const DecimalToken token = readDecimalToken(bytes, length, true);
    if (token.reading.position == 0 || length == 0) {
        return x;
    }
    const auto position = static_cast<std::uint32_t>(token.reading.position);
    x.position = static_cast<std::uint8_t>(position);
    const bool ended = position > length;
    const std::uint8_t c = ended ? 0 : bytes[position - 1];
    x.character = c;
    const std::uint8_t before = position >= 2 ? bytes[position - 2] : 0;
    // Right after the exponent letter, or after its sign: where the
    // exponent's digits must begin.
    const bool atExponentDigits =
        isExponentLetter(before) ||
        (isSign(before) && position >= 3 && isExponentLetter(bytes[position - 3]));

    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        x.refusal = TokenRefusal::byteOrderMark;
    } else if (c >= 0x80) {
        x.refusal = TokenRefusal::byteAbove127;
    } else if (ended) {
        // The text ends after a sign or an exponent letter (and its sign):
        // nothing else leaves more to be required.
        const std::uint8_t last = bytes[length - 1];
        const bool inExponent = isExponentLetter(last) || (isSign(last) && length >= 2 &&
                                                           isExponentLetter(bytes[length - 2]));
        if (length == maxTokenBytes && mayGoOn) {
            x.refusal = TokenRefusal::tooLong;
        } else if (!inExponent) {
            x.refusal = TokenRefusal::signWithoutDigits;
        } else {
            x.refusal = digitBefore(bytes, length) ? TokenRefusal::exponentWithoutDigits
                                                   : TokenRefusal::letters;
        }
    } else if (isSign(c)) {
        x.refusal = isSign(before) ? TokenRefusal::twoSigns : TokenRefusal::misplacedSign;
    } else if (c == ',') {
        x.refusal = TokenRefusal::decimalComma;
        std::uint8_t withPoint[maxTokenBytes];
        std::copy_n(bytes, length, withPoint);
        withPoint[position - 1] = '.';
        const DecimalToken fixed = readDecimalToken(withPoint, length, true);
        if (fixed.reading.position == 0) {
            x.hasValue = true;
            x.valueOverflows = !storedValue(fixed.reading, x.value);
        }
    } else if (c == '.') {
        x.refusal = TokenRefusal::misplacedPoint;
    } else if (atExponentDigits && digitBefore(bytes, position - 1)) {
        x.refusal = TokenRefusal::exponentWithoutDigits;
    } else if ((c == 'x' || c == 'X') && before == '0' &&
               (position == 2 || (position == 3 && isSign(bytes[0])))) {
        x.refusal = TokenRefusal::hexadecimal;
    } else if (isLetter(c)) {
        x.refusal = TokenRefusal::letters;
    } else {
        x.refusal = TokenRefusal::otherCharacter;
    }
    return x;
}

#if SOUCET_HOST_OBSERVES

namespace {
RefusedToken refusedToken;
}  // namespace

void noteRefusedToken(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t available,
                      bool readFailed) {
    length = std::min(length, maxTokenBytes);
    std::copy_n(bytes, length, refusedToken.bytes);
    refusedToken.length = length;
    refusedToken.pending = true;
    refusedToken.readFailed = readFailed;
    refusedToken.mayGoOn = length == maxTokenBytes && (available <= length || bytes[length] > ' ');
}

const RefusedToken* takeRefusedToken() {
    if (!refusedToken.pending) {
        return nullptr;
    }
    refusedToken.pending = false;
    return &refusedToken;
}

#endif

}  // namespace soucet
