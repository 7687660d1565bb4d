#include "output/fixed_field.h"

#include "output/format_real.h"
#include "output/text_output.h"
#include "platform/byte_order.h"

namespace soucet {

void writeFixed(TextFile& file, Extended value, std::int32_t width, std::int32_t decimals) {
    // The first word set, so that a text of fewer than 8 characters can be
    // put as one word (formatReal may write past its text, not before).
    char text[maxRealTextLength];
    storeLittleEndian64(text, 0);
    const std::size_t length = formatReal(value, width, decimals, text);
    appendRightAligned(file, width, text, length, true);
}

}  // namespace soucet
