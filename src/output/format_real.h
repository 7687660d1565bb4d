// formatReal: the text of a real value, in fixed or scientific notation.
//
// Two forms that give the same text: formatRealReference does it literally,
// the whole 19-digit string rounded digit by digit, and takes every case;
// formatReal takes the short fixed form (short_fixed.h, the same arithmetic
// with only the shown digits made) where it applies and the reference
// elsewhere.
#pragma once

#include "extended/extended.h"
#include "output/short_fixed.h"

#include <cstddef>
#include <cstdint>

namespace soucet {

inline constexpr std::size_t maxRealTextLength = 255;

// Writes the text of `value` into `out` (room for maxRealTextLength
// characters) and returns its length, 1 to 255.  With decimals >= 0 the fixed
// form (decimals above 216 count as 216), switching to the scientific form
// for magnitudes of 2^120 and more; with decimals < 0 the scientific form,
// whose digit count follows from the width.  Printed digits are rounded half
// away from zero on an 18-digit decimal string computed in 80-bit arithmetic.
// `value` must be a canonical 80-bit value (as every arithmetic result is).
// May write past the text, within the room.
inline std::size_t formatReal(Extended value, std::int32_t width, std::int32_t decimals, char* out);

// formatReal done literally: the whole 19-digit string, rounded digit by
// digit.  formatReal must give exactly its text in every case; the tests and
// fuzz targets hold it to that.
std::size_t formatRealReference(Extended value, std::int32_t width, std::int32_t decimals,
                                char* out);

inline std::size_t formatReal(Extended value, std::int32_t width, std::int32_t decimals,
                              char* out) {
    const std::size_t length = format_detail::formatShortFixed(value, decimals, out);
    if (length != 0) {
        return length;
    }
    return formatRealReference(value, width, decimals, out);
}

}  // namespace soucet
