// TextFile's fields: a named file or one of the process's standard streams,
// read or written through a 128-byte buffer.  The reader (input/text_file.h)
// and the writer (output/text_output.h) each hold the operations of their
// direction; both meet here.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>

namespace soucet {

inline constexpr std::uint32_t textBufferSize = 128;
// Where an input file's blocks are read into its buffer: the room before
// holds the start of a token that ran to the end of the last block (fewer
// than 64 bytes, see readValueThroughBuffer), so that the whole token lies
// in one piece and is read where it stands.
inline constexpr std::uint32_t inputBlockStart = 64;
inline constexpr std::size_t maxFileNameLength = 259;
// Ctrl-Z: the end of the data, also written as the end-of-data mark.
inline constexpr std::uint8_t endOfDataByte = 26;

enum class FileMode : std::uint8_t { closed, input, output };

struct TextFile;
// Moves bytes between the buffer and the operating system; returns 0 or the
// failure's code.
using TransferOperation = std::int32_t (*)(TextFile&);
// Ends the file's hold on its handle; returns 0 or the failure's code.
using CloseOperation = std::int32_t (*)(TextFile&);

struct TextFile {
    char16_t name[maxFileNameLength + 1] = {};
    std::uint16_t nameLength = 0;  // 0: the standard stream of the direction opened
    FileMode mode = FileMode::closed;
    platform::Handle handle = platform::invalidHandle;
    // Output: the bytes waiting to be written, from the buffer's start.
    // Input: the next unread byte and the end of the valid bytes, the block
    // read last lying from inputBlockStart on.
    std::uint32_t position = 0;
    std::uint32_t end = 0;
    TransferOperation transfer = nullptr;
    CloseOperation closeOperation = nullptr;
    bool crlfLineEnds = true;      // output: CR LF, or LF alone
    bool lineEndWriteOut = false;  // output: every line end writes the buffer out
    // The room for a token's start before an input block, a block, and a
    // word's room more, never filled or written out: a word read from the
    // last byte of a block on stays inside the object.  Output fills the
    // buffer from its start, a block at a time.
    std::uint8_t buffer[inputBlockStart + textBufferSize + 8] = {};
};

// The close operation of a standard stream: the process's handle stays open.
inline std::int32_t keepStandardHandle(TextFile&) { return 0; }

}  // namespace soucet
