// The value line's field made from the stored value itself, for the values
// whose written number does not decide it: the formatting's own steps up to
// the cents below 2^20, and its digits straight into the text from 2^20 on.
// Each way either appends the field, the same bytes as writeFixed with width
// 8 and 2 decimals, and says so, or declines and leaves the file as it was;
// entry_field.h chooses among them.  They call the formatter's fast forms
// (format_real.h), the cents field, the digit words and the output side of
// TextFile.
#pragma once

#include "extended/extended.h"
#include "base/text_file_fields.h"

namespace soucet {

// The field of a stored value below 2^20 in magnitude whose text with 2
// decimals has at most 9 digits (below 10^6, and more): writeCents of the
// cents that the formatting rounds the value to (format_detail::
// formattedCents; with the software format the cents from the value's bits
// first, which are the same wherever they decide), true.  False, with
// nothing done, for any other value.
[[nodiscard]] bool writeCentsField(TextFile& file, Extended value);

// The field of a value of 2^20 or more in magnitude whose text is the fixed
// form (below 2^120): its text made from the formatting's digits, true.
// False, with nothing done, for infinities, NaNs, smaller magnitudes and the
// magnitudes of the scientific form.
[[nodiscard]] bool writeWideField(TextFile& file, Extended value);

}  // namespace soucet
