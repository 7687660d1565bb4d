// Decimal text to the 80-bit extended format, and scaling by powers of ten.
//
// Every step is one 80-bit operation rounded to nearest, ties to even, in the
// order given here; the results are reproduced bit for bit only that way, not
// by a conversion that rounds correctly in one step.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::min_exponent == -16381,
              "soucet computes in the x87 80-bit extended format: long double must be it");

namespace soucet {

struct DecimalResult {
    long double value;
    // 0 for a valid number; otherwise the 1-based index of the first
    // character that does not fit, or the length plus one when the text ends
    // where more is required.
    std::int32_t position;
};

// Reads a number: leading spaces, an optional sign, digits with an optional
// full stop (either run of digits may be empty), an optional exponent of E
// or e, an optional sign and at least one digit, and nothing after it.
DecimalResult parseDecimal(std::u16string_view text);

// v times 10^exponent, with at most three rounded table factors (a division
// for a negative exponent).  Leaving the 80-bit range upwards is an overflow
// failure; an exponent of 5120 or more gives +infinity for a non-zero v, one
// of -5120 or less gives +0.
long double scaleByPowerOfTen(long double v, std::int32_t exponent);

}  // namespace soucet
