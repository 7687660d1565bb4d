#include "output/fixed_field.h"

#include "output/format_real.h"
#include "output/text_output.h"

namespace soucet {

void writeFixed(TextFile& file, Extended value, std::int32_t width, std::int32_t decimals) {
    // formatReal, with its short fixed form done here in place.
    char text[maxRealTextLength];
    std::size_t length = format_detail::formatShortFixedField(value, decimals, text);
    const bool shortText = length != 0;  // then its first 8 bytes are written
    if (!shortText) {
        length = formatRealStepwise(value, width, decimals, text);
    }
    appendRightAligned(file, width, text, length, shortText);
}

}  // namespace soucet
