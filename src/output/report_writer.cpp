#include "output/report_writer.h"

#include "output/format_real.h"
#include "output/format_real_short.h"
#include "run/failures.h"

#include <algorithm>
#include <cstring>

namespace soucet {

TextFile standardOutput;

namespace {

constexpr std::int32_t spaceBlockLength = 64;
constexpr char spaceBlock[spaceBlockLength + 1] =
    "                                                                ";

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
    case platform::FileType::character:
        file.lineEndWriteOut = true;
        break;
    default:
        break;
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

void appendBytesThroughBuffer(TextFile& file, const char* bytes, std::size_t count) {
    if (!readyForOutput(file)) {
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

// appendBytes with its everyday case in place: a file open for output with
// room for the bytes and one more, so that the buffer does not become full.
// appendBytesThroughBuffer then only copies them, as here.
[[gnu::always_inline]] inline void appendBytes(TextFile& file, const char* bytes,
                                               std::size_t count) {
    if (file.mode == FileMode::output && count < textBufferSize - file.position) [[likely]] {
        std::memcpy(file.buffer + file.position, bytes, count);
        file.position += static_cast<std::uint32_t>(count);
        return;
    }
    appendBytesThroughBuffer(file, bytes, count);
}

// Copies 0 to 16 bytes with fixed-size moves: two that overlap for 8 to 16
// bytes, two for 4 to 7, bytes one by one below that.
[[gnu::always_inline]] inline void copySmall(std::uint8_t* to, const char* from, std::size_t count) {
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

// The spaces that right-align a text of `length` characters in `width`.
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
    case FileMode::input:
        break;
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

void writeFixed(TextFile& file, Extended value, std::int32_t width, std::int32_t decimals) {
    // formatReal, with its short fixed form done here in place.
    char text[maxRealTextLength];
    std::size_t length = format_detail::formatShortFixedField(value, decimals, text);
    const bool shortText = length != 0;  // then its first 8 bytes are written
    if (!shortText) {
        length = formatRealStepwise(value, width, decimals, text);
    }
    // Then appendSpaces and appendBytes.  When the file is open for output
    // and the field leaves room in the buffer (so that it does not become
    // full), they would only copy the spaces and the text: that is done here
    // at once.  (More than 64 spaces take the long way, which looks at the
    // pending code between blocks.)
    const std::int64_t spaces =
        std::max<std::int64_t>(std::int64_t{width} - static_cast<std::int64_t>(length), 0);
    const std::uint64_t fieldLength = static_cast<std::uint64_t>(spaces) + length;
    const std::uint32_t position = file.position;
    if (file.mode == FileMode::output && fieldLength < textBufferSize - position) [[likely]] {
        std::uint8_t* field = file.buffer + position;
        if (shortText && fieldLength <= 8 && position <= textBufferSize - 8) {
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
            // A long text filling the field: two pieces of 16 or 32 bytes
            // that overlap as needed.
            if (length <= 16) {
                copySmall(field, text, length);
            } else if (length <= 32) {
                std::memcpy(field, text, 16);
                std::memcpy(field + length - 16, text + length - 16, 16);
            } else {
                std::memcpy(field, text, 32);
                std::memcpy(field + length - 32, text + length - 32, 32);
            }
            file.position = position + static_cast<std::uint32_t>(fieldLength);
            return;
        }
    }
    appendSpaces(file, width, length);
    appendBytes(file, text, length);
}

void writeCentsField(TextFile& file, Extended value) {
    std::uint32_t cents = 0;
    bool negative = false;
#if !SOUCET_EXTENDED_IS_X87 && defined(__SIZEOF_INT128__)
    // With the software format the 80-bit steps cost more than the cents
    // from the bits (formatTwoDecimalsFromBits' cents, the same), which
    // decide all but the values near a half cent: those first.
    std::uint64_t centsFromBits = 0;
    if (format_detail::twoDecimalCentsFromBits(value, centsFromBits, negative)) {
        writeCents(file, static_cast<std::uint32_t>(centsFromBits), negative);
        return;
    }
#endif
    if (format_detail::formattedCents(value, cents, negative)) [[likely]] {
        writeCents(file, cents, negative);
        return;
    }
    writeFixed(file, value, static_cast<std::int32_t>(centsFieldWidth), 2);
}

// Out of line, as every caller takes them: inlined into writeCentsField they
// gave the compiler a false warning about the buffer's size.
[[gnu::noinline]] void appendField(TextFile& file, std::uint64_t field) {
    char text[centsFieldWidth];
    storeLittleEndian64(text, field);
    appendBytes(file, text, sizeof text);
}

[[gnu::noinline]] void appendLongField(TextFile& file, std::uint64_t low, std::uint64_t high,
                                      std::uint32_t length) {
    char text[16];
    storeLittleEndian64(text, low);
    storeLittleEndian64(text + 8, high);
    appendBytes(file, text, length);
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
