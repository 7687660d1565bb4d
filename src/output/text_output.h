// The output side of TextFile: appending bytes to the 128-byte buffer, the
// blocks that go to the operating system, line ends and writing out; texts
// and integers.
//
// The buffer goes to the operating system whenever it becomes full (always
// as a whole block of 128 bytes), at every line end on a console, and when
// the file is flushed or closed.  Like the reader, the writer never stops
// the run: failures are codes in `pendingIoError`.  The one exception is
// running out of memory in `writeText`.
//
// Everything that appends comes down to appendBytes.  The words and short
// texts below (appendWord, appendWordPair, appendShortText,
// appendRightAligned) are appendBytes for the fields, done in place: they
// put their bytes at the position, also past the end of the block into the
// room after it, and write out the block when it is full
// (writeOutFilledBlock).
#pragma once

#include "base/io_error.h"
#include "base/text_file_fields.h"
#include "platform/byte_order.h"

#include <algorithm>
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

// Writes out whatever the buffer holds; returns the code stored, 0 for none.
std::int32_t flushOutput(TextFile& file);

// Appends `count` bytes: opens standard output on first use (105 stored
// when the file cannot take output, and nothing appended), and writes out
// the buffer the moment it becomes full; a failed write stores its code and
// drops the bytes not yet copied.
void appendBytesThroughBuffer(TextFile& file, const char* bytes, std::size_t count);

// appendBytesThroughBuffer with its everyday case in place: a file open for
// output with room for the bytes and one more, so that the buffer does not
// become full.  appendBytesThroughBuffer then only copies them, as here.
[[gnu::always_inline]] inline void appendBytes(TextFile& file, const char* bytes,
                                               std::size_t count) {
    if (file.mode == FileMode::output && count < textBufferSize - file.position) [[likely]] {
        std::memcpy(file.buffer + file.position, bytes, count);
        file.position += static_cast<std::uint32_t>(count);
        return;
    }
    appendBytesThroughBuffer(file, bytes, count);
}

// The spaces that right-align a text of `length` characters in `width`, 64
// at a time; a run of more than 64 stops early when a code is pending.
void appendSpaces(TextFile& file, std::int32_t width, std::size_t length);

// For a file open for output whose bytes have been put past the end of the
// block, into the room after it (`position` at textBufferSize or beyond, by
// at most 64): what appending them would have done.  The block goes out the
// moment it is full, as a whole; then the bytes after it move to the start.
// A failed write stores its code and loses those bytes too, the buffer left
// empty.  So the writing of a field may put its words at the position in
// any case, and call this when they reach the block's end.
void writeOutFilledBlock(TextFile& file);

// appendBytes of the 8 characters held in a word, the first in the lowest
// byte; and of the first `length` (up to 16) of two words.  For a file that
// is not open for output.
void appendWordThroughBuffer(TextFile& file, std::uint64_t word);
void appendWordPairThroughBuffer(TextFile& file, std::uint64_t low, std::uint64_t high,
                                 std::uint32_t length);

namespace output_detail {

inline constexpr std::int32_t spaceBlockLength = 64;
inline constexpr char spaceBlock[spaceBlockLength + 1] =
    "                                                                ";

// Copies 0 to 16 bytes with fixed-size moves: two that overlap for 8 to 16
// bytes, two for 4 to 7, bytes one by one below that.
[[gnu::always_inline]] inline void copySmall(std::uint8_t* to, const char* from,
                                             std::size_t count) {
    if (count >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            to[i] = static_cast<std::uint8_t>(from[i]);
        }
    }
}

// Copies 0 to 64 bytes: copySmall's moves up to 16, then two moves of 16 or
// of 32 bytes that overlap as needed.
[[gnu::always_inline]] inline void copyText(std::uint8_t* to, const char* from, std::size_t count) {
    if (count <= 16) {
        copySmall(to, from, count);
    } else if (count <= 32) {
        std::memcpy(to, from, 16);
        std::memcpy(to + count - 16, from + count - 16, 16);
    } else {
        std::memcpy(to, from, 32);
        std::memcpy(to + count - 32, from + count - 32, 32);
    }
}

}  // namespace output_detail

// Appends the 8 characters held in a word, the first in the lowest byte: put
// at the position, and the block written out if they fill it.
[[gnu::always_inline]] inline void appendWord(TextFile& file, std::uint64_t word) {
    const std::uint32_t position = file.position;
    if (file.mode == FileMode::output) [[likely]] {
        storeLittleEndian64(file.buffer + position, word);
        file.position = position + 8;
        if (position + 8 >= textBufferSize) [[unlikely]] {
            writeOutFilledBlock(file);
        }
        return;
    }
    appendWordThroughBuffer(file, word);
}

// Appends the first `length` (9 to 16) characters held in two words, the
// first in the lowest byte of `low`, the same way.  The two words reach at
// most 16 bytes past the position, into the buffer or the room after the
// block, and the bytes after the characters are written over later.
[[gnu::always_inline]] inline void appendWordPair(TextFile& file, std::uint64_t low,
                                                  std::uint64_t high, std::uint32_t length) {
    const std::uint32_t position = file.position;
    if (file.mode == FileMode::output) [[likely]] {
        storeLittleEndian64(file.buffer + position, low);
        storeLittleEndian64(file.buffer + position + 8, high);
        file.position = position + length;
        if (position + length >= textBufferSize) [[unlikely]] {
            writeOutFilledBlock(file);
        }
        return;
    }
    appendWordPairThroughBuffer(file, low, high, length);
}

// Appends a text of 8 to 64 characters as appendBytes does: with room for it
// and one byte more, only copied (copyText).
[[gnu::always_inline]] inline void appendShortText(TextFile& file, const char* text,
                                                   std::uint32_t length) {
    const std::uint32_t position = file.position;
    if (file.mode == FileMode::output && length < textBufferSize - position) [[likely]] {
        output_detail::copyText(file.buffer + position, text, length);
        file.position = position + length;
        return;
    }
    appendBytesThroughBuffer(file, text, length);
}

// appendSpaces and appendBytes of a text right-aligned in `width`
// characters.  When the file is open for output and the field leaves room
// in the buffer (so that it does not become full), they would only copy the
// spaces and the text: that is done here at once.  (More than 64 spaces take
// the long way, which looks at the pending code between blocks.)  With
// `textInWord`, `text` may be read as a whole word, 8 bytes, whatever its
// length: a field of at most 8 characters is then put as one word.
[[gnu::always_inline]] inline void appendRightAligned(TextFile& file, std::int32_t width,
                                                      const char* text, std::size_t length,
                                                      bool textInWord) {
    using namespace output_detail;
    const std::int64_t spaces =
        std::max<std::int64_t>(std::int64_t{width} - static_cast<std::int64_t>(length), 0);
    const std::uint64_t fieldLength = static_cast<std::uint64_t>(spaces) + length;
    const std::uint32_t position = file.position;
    if (file.mode == FileMode::output && fieldLength < textBufferSize - position) [[likely]] {
        std::uint8_t* field = file.buffer + position;
        if (textInWord && fieldLength <= 8 && position <= textBufferSize - 8) {
            // The whole field as one word: the text moved up by the spaces,
            // the spaces below it.  The word may reach past the field,
            // inside the buffer, where the next bytes will be put.
            std::uint64_t word = loadLittleEndian64(text);
            const auto shift = static_cast<unsigned>(8 * spaces);  // below 64: the text has a byte
            word = (word << shift) | (0x2020202020202020ULL & ((std::uint64_t{1} << shift) - 1));
            storeLittleEndian64(field, word);
            file.position = position + static_cast<std::uint32_t>(fieldLength);
            return;
        }
        if (spaces <= 16 && length <= 16) {
            // Each part as two pieces of a fixed size that overlap as needed,
            // exactly its own bytes.
            copySmall(field, spaceBlock, static_cast<std::size_t>(spaces));
            copySmall(field + spaces, text, length);
            file.position = position + static_cast<std::uint32_t>(fieldLength);
            return;
        }
        if (spaces == 0 && length <= 48) {
            // A long text filling the field.
            copyText(field, text, length);
            file.position = position + static_cast<std::uint32_t>(fieldLength);
            return;
        }
    }
    appendSpaces(file, width, length);
    appendBytes(file, text, length);
}

// Ends the line (CR LF for standard output); on a console the line is
// written out at once.
void endLineThroughBuffer(TextFile& file);
inline void endLine(TextFile& file) {
    // The everyday line end: CR LF fits the buffer without filling it, and
    // the file writes out only when full.  Appending CR LF then only copies
    // it, and nothing follows.
    const std::uint32_t position = file.position;
    if (file.mode == FileMode::output && file.crlfLineEnds && !file.lineEndWriteOut) [[likely]] {
        file.buffer[position] = '\r';
        file.buffer[position + 1] = '\n';
        file.position = position + 2;
        if (position + 2 >= textBufferSize) [[unlikely]] {
            writeOutFilledBlock(file);
        }
        return;
    }
    endLineThroughBuffer(file);
}

}  // namespace soucet
