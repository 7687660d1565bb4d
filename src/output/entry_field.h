// The value line's field of an entry: the one place where the run's call
// becomes a choice among the ways of making it.
//
// writeEntryField tries the ways below in this order and takes the first
// that makes the field; each gives the bytes writeFixed with width 8 and 2
// decimals gives for the stored value, and each either appends the whole
// field or nothing.  Why each gives those bytes is argued where the table
// says (`make differential`, the fuzz targets and the tests hold each to it).
//
// | way (what it reads)           | the entries it takes                  | its argument stands at   |
// | ----------------------------- | ------------------------------------- | ------------------------ |
// | 1. writtenTextField, through  | plain tokens of at most 16 characters | writtenTextField,        |
// |    writeWrittenField (the     | written as the field writes numbers,  | written_field.h          |
// |    token's characters)        | at most 6 digits before the full      |                          |
// |                               | stop, not a written half cent:        |                          |
// |                               | "12.50", "-7.5", "3.14159"            |                          |
// | 2. writtenCents, then         | the other plain numbers below 10^6    | writtenCents,            |
// |    writeCents (the digits,    | whose digits decide the cents, not a  | written_field.h          |
// |    decimals and exponent)     | written half cent: "0.996",           |                          |
// |                               | "-3.66e+05", "7.214e-23"              |                          |
// | 3. writeWrittenHalfCentField  | written half cents ("2.675",          | writtenHalfCentCents,    |
// |    (the digits and the stored | "12345.675") stored from 1 to 2^20,   | written_field.h          |
// |    double's bits)             | clearly above or below the half cent  |                          |
// | 4. writeCentsField (the       | every other value below 2^20 whose    | formattedCents and       |
// |    stored value in 80 bits)   | text has at most 9 digits: the        | twoDecimalCentsFromBits, |
// |                               | formatting's steps up to the cents,   | format_real.h            |
// |                               | with the software format the cents    |                          |
// |                               | from the bits first                   |                          |
// | 5. writeWrittenWideField (the | from 2^20: whole numbers of 5 digits  | writtenWideField,        |
// |    digits and exponent)       | and more stored exactly (N * 10^s,    | written_field.cpp        |
// |                               | N * 5^s below 2^53): "1048576",       |                          |
// |                               | "3.66e+06"                            |                          |
// | 6. writeWideField (the stored | every other value from 2^20 whose     | writeWideField,          |
// |    value in 80 bits)          | text is the fixed form (below 2^120)  | stored_field.cpp         |
// | 7. writeFixed (the stored     | every other value: infinities, NaN,   | formatReal itself,       |
// |    value in 80 bits)          | 2^120 and more (the scientific form), | format_real.h            |
// |                               | below 2^20 from 10^6 on               |                          |
//
// The ways stand below this file and call further down only: the cents
// field (cents_field.h), the formatter (format_real.h), the digit words
// (digit_words.h) and the output side of TextFile (text_output.h).
#pragma once

#include "base/text_file_fields.h"
#include "input/written_number.h"
#include "output/cents_field.h"
#include "output/fixed_field.h"
#include "output/stored_field.h"
#include "output/written_field.h"

#include <cmath>

namespace soucet {

// The value line's field of an entry whose value was read from the number
// `written` and stored as the double `stored`: the ways of the table above,
// tried in its order; the same bytes as writeFixed of `stored` with width 8
// and 2 decimals.
//
// Static: each file that calls it has a copy of its own, which the compiler
// inlines into its one call there as it did when the choice was the run's
// own function.  Shared by every file (inline), it is not inlined; forced
// in (always_inline), it is inlined before the entry loop is laid out, at
// 3 instructions more per entry.
static inline void writeEntryField(TextFile& file, double stored, const WrittenNumber& written) {
    if (writeWrittenField(file, written)) [[likely]] {
        return;
    }
    if (writeWrittenHalfCentField(file, written, stored)) {
        return;
    }
    const Extended value(stored);
    if (std::fabs(stored) < 0x1p20) {
        if (writeCentsField(file, value)) {
            return;
        }
    } else if (writeWrittenWideField(file, written) || writeWideField(file, value)) {
        return;
    }
    writeFixed(file, value, static_cast<std::int32_t>(centsFieldWidth), 2);
}

}  // namespace soucet
