// The value line's field of an entry: the one place where the run's call
// becomes a choice among the ways of making it.
//
// appendEntryField tries the ways below in this order and takes the first
// that makes the field; each gives the bytes writeFixed with width 8 and 2
// decimals gives for the stored value, and each appends the whole field or
// nothing.  Each way's argument stands at the function named.
//
// | way (what it reads)                    | the entries it takes                        |
// | -------------------------------------- | ------------------------------------------- |
// | 1. appendWrittenTextField, from        | plain tokens of at most 16 characters       |
// |    fieldFromWrittenText (the token's   | written as the field writes numbers, at     |
// |    characters; written_field.h)        | most 6 digits before the full stop, not a   |
// |                                        | written half cent: "12.50", "-7.5", "3.14"  |
// | 2. appendWrittenDigitsField, from      | the other numbers below 10^6 whose digits   |
// |    centsFromWrittenDigits and          | decide the cents ("0.996", "-3.66e+05",     |
// |    appendWrittenWholeField (the digits | "7.214e-23"); exact whole numbers from      |
// |    and exponent; written_field.h)      | there on ("1048576", "3.66e+06")            |
// | 3. appendStoredCentsField, from        | every other value below 2^20 not too near a |
// |    centsFromStoredBits (the stored     | half cent ("2.675", long mantissas)         |
// |    double's bits; stored_field.h)      |                                             |
// | 4. writeFixed (the stored value in 80  | every other value: infinities, NaN, the     |
// |    bits; fixed_field.h, formatReal)    | scientific form, the rest from 2^20 on      |
//
// A token the text way finds to be a written half cent skips way 2, whose
// digits cannot decide it either.  The figures that keep each of the first
// three ways are in bench/README.md.
#pragma once

#include "base/text_file_fields.h"
#include "input/written_number.h"
#include "output/cents_field.h"
#include "output/fixed_field.h"
#include "output/stored_field.h"
#include "output/written_field.h"

namespace soucet {

// The value line's field of an entry whose value was read from the number
// `written` and stored as the double `stored`: the ways of the table above,
// tried in its order.  Internal to each file that includes it, so that the
// compiler inlines it into the run's entry loop after optimizing it alone
// (doc/perf-log.md: shared or forced in, 14 to 15 instructions more per entry).
static inline void appendEntryField(TextFile& file, double stored, const WrittenNumber& written) {
    bool halfCent = false;
    if (appendWrittenTextField(file, written, halfCent)) [[likely]] {
        return;
    }
    if ((!halfCent && appendWrittenDigitsField(file, written)) ||
        appendStoredCentsField(file, stored)) {
        return;
    }
    writeFixed(file, Extended(stored), static_cast<std::int32_t>(centsFieldWidth), 2);
}

}  // namespace soucet
