// Decimal text to the 80-bit extended format: the reading's interface.
// parseDecimal reads a text and readDecimalToken the reader's token, by the
// number grammar; the entry loop reads plain tokens first by its fast
// readings (input/short_token_fast.h, input/plain_token_fast.h), which give
// the same tokens; parseDecimalReference is the reading one 80-bit step at a
// time that all of them are held to.
//
// Every step is one 80-bit operation rounded to nearest, ties to even, in the
// order given here; the results are reproduced bit for bit only that way, not
// by a conversion that rounds correctly in one step.
#pragma once

#include "base/powers_of_ten.h"
#include "extended/extended.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace soucet {

struct DecimalResult {
    Extended value;
    // 0 for a valid number; otherwise the 1-based index of the first
    // character that does not fit, or the length plus one when the text ends
    // where more is required.
    std::int32_t position;
};

// Reads a number: leading spaces, an optional sign, digits with an optional
// full stop (either run of digits may be empty), an optional exponent of E
// or e, an optional sign and at least one digit, and nothing after it.
DecimalResult parseDecimal(std::u16string_view text);

// A number read but not yet scaled; finishDecimal gives the value of a valid
// one, the value parseDecimal gives for the same text.
struct DecimalReading {
    Extended mantissa;   // the mantissa digits' value, without sign or scaling
    std::int32_t scale;  // the exponent minus the number of fraction digits
    bool negative;
    std::int32_t position;  // as in DecimalResult; when not 0, scale is 0
};

// The reader's token, read where it stands in the buffer: the bytes from
// `bytes` up to the first blank (byte 0 to 32) or up to `limit` bytes.
// `complete` is false when the bytes reach the limit and the limit does not
// end the token (the buffer ends there and the token may go on after a
// refill): nothing is known then.  Otherwise `length` is the token's length
// and `reading` is parseDecimal's reading of those bytes, to be finished by
// finishDecimal once the token is consumed.
struct DecimalToken {
    DecimalReading reading;
    std::uint32_t length;
    bool complete;
};
DecimalToken readDecimalToken(const std::uint8_t* bytes, std::uint32_t limit, bool limitEndsToken);

// parseDecimal done literally, one 80-bit multiplication and one addition
// per digit.  parseDecimal must give exactly its bits and positions; the
// tests and fuzz targets hold it to that.
DecimalResult parseDecimalReference(std::u16string_view text);

// The tokens of everyday files: an optional sign, then up to 19 characters
// of digits with at most one full stop among them (a mantissa), optionally
// followed by an exponent of E or e, an optional sign and 1 to 4 digits,
// ended by a blank before `limit` (the mantissa ended by the 20th character
// at the latest).  For these the reading is known without the general
// grammar: the mantissa is not empty and fits the mantissa syntax, the
// exponent (if any) fits the exponent syntax, nothing follows, so the number
// is valid; with at most 19 digits the step-by-step value is exactly the
// digits' integer (see the note on gathering digits in decimal.cpp), the
// scale is the exponent (below the saturation of exponent digits: no more
// than 4 of them) minus the number of digits after the full stop, and the
// sign is the one read.  Such a token is at most 1 + 19 + 6 = 26 bytes long,
// within the 64 of any token.
struct PlainToken {
    std::uint64_t digits = 0;
    std::int32_t fractionDigits = 0;
    std::int32_t exponent = 0;  // 0 also when there is no exponent part
    bool negative = false;
    std::uint32_t length = 0;

    friend bool operator==(const PlainToken&, const PlainToken&) = default;
};

// The value of a plain token: finishDecimal of its reading.  Without an
// exponent its scaling by 10^-fractionDigits (0 to 18 digits) is a single
// division by P[k], or nothing for no fraction
// digits; exactPowerOfTen(k) is that P entry's value in the form the
// arithmetic takes cheapest.  With an exponent it is scaleByPowerOfTen's,
// which may fail with an overflow: the caller consumes the token first.
[[gnu::always_inline]] inline Extended plainTokenValue(const PlainToken& token) {
    Extended v = Extended::fromInteger(token.digits);
    if (token.exponent != 0) {
        v = scaleByPowerOfTen(v, token.exponent - token.fractionDigits);
    } else if (token.fractionDigits != 0) {
        v = v / exactPowerOfTen(token.fractionDigits);
    }
    return token.negative ? -v : v;
}

// The value of a valid reading: the mantissa scaled, then signed.
inline Extended finishDecimal(const DecimalReading& r) {
    const Extended v = scaleByPowerOfTen(r.mantissa, r.scale);
    return r.negative ? -v : v;
}

}  // namespace soucet
