// writeFixed: a real value's text as formatReal renders it, right-aligned in
// a field.  Every field of a real in the report can be made so: the total's
// and the bad entry's 0.00 are, and it is the value line's field when no
// quicker way of entry_field.h takes the entry.  It calls the formatter and
// the output side of TextFile.
#pragma once

#include "extended/extended.h"
#include "base/text_file_fields.h"

#include <cstdint>

namespace soucet {

// Appends the value as `formatReal` renders it, right-aligned in `width`
// characters and never cut.
void writeFixed(TextFile& file, Extended value, std::int32_t width, std::int32_t decimals);

}  // namespace soucet
