#include "output/fixed_field.h"

#include "output/format_real.h"
#include "output/short_fixed.h"
#include "output/text_output.h"

namespace soucet {

void writeFixed(TextFile& file, Extended value, std::int32_t width, std::int32_t decimals) {
    // The first word set, so that a text of fewer than 8 characters may be
    // put as one word.
    char text[maxRealTextLength];
    std::size_t length = format_detail::formatShortFixed(value, decimals, text);
    const bool shortText = length != 0;  // then its first 8 bytes are written
    if (!shortText) {
        length = formatRealReference(value, width, decimals, text);
    }
    appendRightAligned(file, width, text, length, shortText);
}

}  // namespace soucet
