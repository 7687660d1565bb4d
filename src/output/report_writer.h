// The report writer: the output side of TextFile.
//
// Texts, integers and reals are appended to a 128-byte buffer that goes to
// the operating system whenever it becomes full, at every line end on a
// console, and when the file is flushed or closed.  Like the reader, the
// writer never stops the run: failures are codes in `pendingIoError`.  The
// one exception is running out of memory in `writeText`.
#pragma once

#include "input/text_file.h"
#include "output/format_real_short.h"
#include "platform/byte_order.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace soucet {

// The run's standard output: opened for writing by its first appending
// operation, on the process's standard output handle.
extern TextFile standardOutput;

// Appends the text converted to the ANSI code page.
void writeText(TextFile& file, std::u16string_view text);

// The decimal text of a value: a minus sign when it is negative, then the
// digits of its magnitude, without leading zeros.  It is placed at the end
// of `room`.
inline constexpr std::size_t maxIntegerTextLength = 11;  // -2147483648
std::string_view integerText(std::int32_t value, char (&room)[maxIntegerTextLength]);

// Appends the value in decimal (integerText), right-aligned in `width`
// characters.
void writeInteger(TextFile& file, std::int32_t value, std::int32_t width);

// Appends the value as `formatReal` renders it, right-aligned in `width`
// characters and never cut.
void writeFixed(TextFile& file, Extended value, std::int32_t width, std::int32_t decimals);

// Appends the 8 characters of a field held in a word, the first in the
// lowest byte: writeCents' way through the buffer.
void appendField(TextFile& file, std::uint64_t field);

// The fixed text of the number cents / 100 with 2 decimals, a minus sign
// before it when `negative`, right-aligned in 8 characters ("   12.50",
// "-9999.99", "   -0.00").  Cents must be below 10^7, and below 10^6 with
// the sign: the text then fills at most the 8 characters.
inline constexpr std::uint32_t centsFieldWidth = 8;
[[gnu::always_inline]] inline void writeCents(TextFile& file, std::uint32_t cents, bool negative) {
    const std::uint64_t field = format_detail::centsField(cents, negative);
    // Then appended; with room in the buffer for the field and one byte
    // more (so that it does not become full), appending only copies it.
    const std::uint32_t position = file.position;
    if (file.mode == FileMode::output && position + centsFieldWidth < textBufferSize) [[likely]] {
        storeLittleEndian64(file.buffer + position, field);
        file.position = position + centsFieldWidth;
        return;
    }
    appendField(file, field);
}

// Ends the line (CR LF for standard output); on a console the line is
// written out at once.
void endLineThroughBuffer(TextFile& file);
inline void endLine(TextFile& file) {
    // The everyday line end: CR LF fits the buffer without filling it, and
    // the file writes out only when full.  Appending CR LF then only copies
    // it, and nothing follows.
    const std::uint32_t position = file.position;
    if (file.mode == FileMode::output && file.crlfLineEnds && !file.lineEndWriteOut &&
        position + 2 < textBufferSize) [[likely]] {
        file.buffer[position] = '\r';
        file.buffer[position + 1] = '\n';
        file.position = position + 2;
        return;
    }
    endLineThroughBuffer(file);
}

// Writes out whatever the buffer holds; returns the code stored, 0 for none.
std::int32_t flushOutput(TextFile& file);

}  // namespace soucet
