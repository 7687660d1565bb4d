#include "output/text_output.h"

#include "fault/fault.h"

#include <cstring>

namespace soucet {

TextFile standardOutput;

namespace {

using output_detail::copyText;
using output_detail::spaceBlock;
using output_detail::spaceBlockLength;

std::int32_t writeOut(TextFile& file) {
    if (file.position == 0) {
        return 0;
    }
    auto& host = platform::platform();
    bool written = host.write(file.handle, file.buffer, file.position);
    file.position = 0;
    return written ? 0 : host.lastError();
}

void openStandardOutput(TextFile& file) {
    file.crlfLineEnds = true;
    file.mode = FileMode::output;
    file.position = 0;
    file.transfer = writeOut;
    file.lineEndWriteOut = false;
    file.closeOperation = keepStandardHandle;
    auto& host = platform::platform();
    file.handle = host.standardHandle(platform::StandardStream::output);
    if (file.handle == platform::invalidHandle) {
        file.mode = FileMode::closed;
        return;
    }
    switch (host.fileType(file.handle)) {
    case platform::FileType::unknown:
        host.close(file.handle);
        file.mode = FileMode::closed;
        break;
    case platform::FileType::character: file.lineEndWriteOut = true; break;
    default: break;
    }
}

// Opens standard output on first use; false (with 105 stored) when the file
// cannot take output.
bool readyForOutput(TextFile& file) {
    if (file.mode == FileMode::output) [[likely]] {
        return true;
    }
    if (&file == &standardOutput) {
        openStandardOutput(file);
    }
    if (file.mode != FileMode::output) {
        storeIoError(io::notOpenForOutput);
        return false;
    }
    return true;
}

// Bytes that may go past the end of a block into the buffer's room after it
// (an input file's room for a token's start lies there too).
constexpr std::size_t spillRoom = 64;
static_assert(textBufferSize + spillRoom <= sizeof TextFile::buffer);

// What a line end or a flush does after its bytes: write out when asked.
// Returns the code stored, 0 for none.
std::int32_t afterLine(TextFile& file, bool writeOutNow) {
    std::int32_t code = 0;
    switch (file.mode) {
    case FileMode::output:
        if (writeOutNow) {
            code = file.transfer(file);
        }
        break;
    case FileMode::input: break;
    case FileMode::closed:
        if (&file != &standardOutput) {
            code = io::fileNotOpen;
        }
        break;
    }
    if (code != 0) {
        storeIoError(code);
    }
    return code;
}

}  // namespace

void appendBytesThroughBuffer(TextFile& file, const char* bytes, std::size_t count) {
    if (!readyForOutput(file)) {
        return;
    }
    if (count <= spillRoom) {
        // Copied whole, past the block's end where it fills the block: then
        // the block goes out, and the bytes after it move to the start.
        // The same as the loop below, which fills the block with the first
        // bytes, writes it out and copies the rest to the start (and after
        // a failed write, which leaves the buffer empty, copies nothing).
        copyText(file.buffer + file.position, bytes, count);
        file.position += static_cast<std::uint32_t>(count);
        if (file.position >= textBufferSize) {
            writeOutFilledBlock(file);
        }
        return;
    }
    // The buffer goes out the moment it becomes full, always as a whole block.
    while (count >= textBufferSize - file.position) {
        std::size_t room = textBufferSize - file.position;
        std::memcpy(file.buffer + file.position, bytes, room);
        file.position = textBufferSize;
        if (std::int32_t code = file.transfer(file); code != 0) {
            storeIoError(code);
            return;
        }
        bytes += room;
        count -= room;
    }
    std::memcpy(file.buffer + file.position, bytes, count);
    file.position += static_cast<std::uint32_t>(count);
}

// Computed in 64 bits: a width near the bottom of the 32-bit range minus a
// length would leave it.
void appendSpaces(TextFile& file, std::int32_t width, std::size_t length) {
    std::int64_t count = std::int64_t{width} - static_cast<std::int64_t>(length);
    if (count <= 0) {
        return;
    }
    while (count > spaceBlockLength) {
        appendBytes(file, spaceBlock, spaceBlockLength);
        count -= spaceBlockLength;
        if (pendingIoError != 0) {
            return;
        }
    }
    appendBytes(file, spaceBlock, static_cast<std::size_t>(count));
}

void writeOutFilledBlock(TextFile& file) {
    const std::uint32_t filled = file.position;
    file.position = textBufferSize;
    if (std::int32_t code = file.transfer(file); code != 0) {
        storeIoError(code);
        return;
    }
    const std::uint32_t over = filled - textBufferSize;
    copyText(file.buffer, reinterpret_cast<const char*>(file.buffer + textBufferSize), over);
    file.position = over;
}

// Out of line, as every caller takes them: inlined into the field's code
// they gave the compiler a false warning about the buffer's size.
[[gnu::noinline]] void appendWordThroughBuffer(TextFile& file, std::uint64_t word) {
    char text[8];
    storeLittleEndian64(text, word);
    appendBytes(file, text, sizeof text);
}

[[gnu::noinline]] void appendWordPairThroughBuffer(TextFile& file, std::uint64_t low,
                                                   std::uint64_t high, std::uint32_t length) {
    char text[16];
    storeLittleEndian64(text, low);
    storeLittleEndian64(text + 8, high);
    appendBytes(file, text, length);
}

void writeText(TextFile& file, std::u16string_view text) {
    auto& host = platform::platform();
    std::size_t size = host.narrow(platform::CodePage::ansi, text, nullptr, 0);
    auto* bytes = static_cast<char*>(host.allocate(size));
    if (bytes == nullptr) {
        raiseOutOfMemory();
    }
    host.narrow(platform::CodePage::ansi, text, bytes, size);
    appendBytes(file, bytes, size);
    host.release(bytes);
}

std::string_view integerText(std::int32_t value, char (&room)[maxIntegerTextLength]) {
    std::size_t start = sizeof room;
    // The magnitude as an unsigned number: the smallest value has no
    // positive counterpart.
    std::uint32_t magnitude =
        value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        room[--start] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        room[--start] = '-';
    }
    return {room + start, sizeof room - start};
}

void writeInteger(TextFile& file, std::int32_t value, std::int32_t width) {
    char room[maxIntegerTextLength];
    const std::string_view text = integerText(value, room);
    appendSpaces(file, width, text.size());
    appendBytes(file, text.data(), text.size());
}

void endLineThroughBuffer(TextFile& file) {
    if (file.crlfLineEnds) {
        appendBytes(file, "\r\n", 2);
    } else {
        appendBytes(file, "\n", 1);
    }
    afterLine(file, file.lineEndWriteOut);
}

std::int32_t flushOutput(TextFile& file) { return afterLine(file, true); }

}  // namespace soucet
