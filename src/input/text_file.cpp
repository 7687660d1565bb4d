#include "input/text_file.h"

#include "input/decimal.h"

#include <algorithm>

namespace soucet {

constinit thread_local std::int32_t pendingIoError = 0;

TextFile standardInput;

namespace {

constexpr int endOfData = -1;
constexpr std::size_t maxTokenLength = 64;

bool isBlank(int byte) { return byte <= ' '; }

std::int32_t refillBuffer(TextFile& file) {
    file.position = 0;
    file.end = 0;
    std::uint32_t delivered = 0;
    auto& host = platform::platform();
    if (!host.read(file.handle, file.buffer, textBufferSize, delivered)) {
        std::int32_t code = host.lastError();
        // The writing end of a pipe has closed: that is the end of the data.
        return code == platform::error::brokenPipe ? 0 : code;
    }
    file.end = delivered;
    return 0;
}

std::int32_t closeNamedHandle(TextFile& file) {
    file.mode = FileMode::closed;
    auto& host = platform::platform();
    return host.close(file.handle) ? 0 : host.lastError();
}

void openInput(TextFile& file) {
    file.mode = FileMode::input;
    file.position = 0;
    file.end = 0;
    file.transfer = refillBuffer;
    auto& host = platform::platform();
    if (file.nameLength != 0) {
        file.handle = host.openForRead(std::u16string_view(file.name, file.nameLength));
        file.closeOperation = closeNamedHandle;
    } else {
        file.handle = host.standardHandle(platform::StandardStream::input);
        file.closeOperation = keepStandardHandle;
    }
    if (file.handle == platform::invalidHandle) {
        file.mode = FileMode::closed;
        storeIoError(host.lastError());
    }
}

// One byte, or endOfData.  The end of the data is sticky: an empty refill
// leaves a Ctrl-Z mark in the buffer that every later read meets again.
// This is the whole of readByte; the callers below take the bytes already
// in the buffer of an input file without it, which comes to the same.
[[gnu::noinline]] int readByteSlow(TextFile& file) {
    if (file.mode != FileMode::input) {
        if (&file == &standardInput) {
            openInput(file);
        }
        if (file.mode != FileMode::input) {
            storeIoError(io::notOpenForInput);
            return endOfData;
        }
    }
    if (file.position >= file.end) {
        std::int32_t code = file.transfer(file);
        if (code != 0) [[unlikely]] {
            // Nothing is marked, so the next read asks the system again.
            storeIoError(code);
            return endOfData;
        }
        if (file.end == 0) {
            file.buffer[0] = endOfDataByte;
            file.end = 1;
            return endOfData;
        }
    }
    std::uint8_t byte = file.buffer[file.position];
    if (byte == endOfDataByte) {
        return endOfData;
    }
    ++file.position;
    return byte;
}

// readByte with its everyday case in place: a byte of an input file's buffer.
[[gnu::always_inline]] inline int readByte(TextFile& file) {
    if (file.mode == FileMode::input && file.position < file.end) [[likely]] {
        const std::uint8_t byte = file.buffer[file.position];
        if (byte == endOfDataByte) {
            return endOfData;
        }
        ++file.position;
        return byte;
    }
    return readByteSlow(file);
}

// Makes the byte that readByte has just handed out the next one again.
void stepBack(TextFile& file) { --file.position; }

// Returns true at the end of the data, false before a non-blank.
bool skipBlanks(TextFile& file) {
    for (;;) {
        if (file.mode == FileMode::input) {
            if (passBufferedBlanks(file)) {
                return true;
            }
            if (file.position < file.end) {
                return false;  // a non-blank, still to be read
            }
        }
        int byte = readByteSlow(file);
        if (byte == endOfData) {
            return true;
        }
        if (!isBlank(byte)) {
            stepBack(file);
            return false;
        }
    }
}

// The value of a token that is no number as its bytes are: 106 pending,
// and the digits read before the fault (see parseDecimal).  A token with a
// byte of 128 or more is first decoded from the ANSI code page and read as
// that text.  Bytes below 128 stand for the characters of the same codes, so
// an ASCII token was read as it is; and since no byte of 128 or more fits
// the number syntax, such a token always fails the reading of its bytes,
// which has then done nothing but look.
[[gnu::noinline]] Extended invalidToken(const std::uint8_t* token, std::size_t length,
                                        const DecimalReading& asBytes) {
    Extended value = asBytes.mantissa;
    if (std::any_of(token, token + length, [](std::uint8_t b) { return b >= 0x80; })) {
        char16_t text[maxTokenLength];
        std::size_t textLength =
            platform::platform().widen(platform::CodePage::ansi, token, length, text);
        DecimalResult result = parseDecimal(std::u16string_view(text, textLength));
        if (result.position == 0) {
            return result.value;
        }
        value = result.value;
    }
    storeIoError(io::invalidNumber);
    return value;
}

}  // namespace

std::int32_t keepStandardHandle(TextFile&) { return 0; }

void openForReading(TextFile& file, std::u16string_view name) {
    if (name.size() > maxFileNameLength) {
        // No file name of this system is that long; refuse it as the
        // system refuses a path it cannot resolve.
        file.mode = FileMode::closed;
        file.nameLength = 0;
        storeIoError(platform::error::pathNotFound);
        return;
    }
    std::copy_n(name.data(), name.size(), file.name);
    file.nameLength = static_cast<std::uint16_t>(name.size());
    file.mode = FileMode::closed;
    file.position = 0;
    file.end = 0;
    openInput(file);
}

bool atEndOfFileByRead(TextFile& file) {
    if (readByte(file) == endOfData) {
        return true;
    }
    stepBack(file);
    return false;
}

Extended readValueThroughBuffer(TextFile& file, WrittenNumber& written) {
    written.fractionDigits = -1;
    written.length = 0;
    if (skipBlanks(file)) {
        return Extended(0.0);
    }
    // The token is collected by up to 64 readByte calls: a blank ends it (and
    // is stepped back over), the end of the data ends it (a Ctrl-Z stays
    // where it is; 26 counts among the blanks, so the token stops at it
    // either way), and the 64th byte ends it.  skipBlanks has left a
    // non-blank at the position of an input file.  When the token ends
    // inside the buffer, it is read where it stands; then it is consumed,
    // and only then scaled, so that an overflow leaves the file as the
    // byte-by-byte collection would.
    const std::uint8_t* start = file.buffer + file.position;
    const std::uint32_t available = file.end - file.position;
    const bool limitEndsToken = available >= maxTokenLength;
    // A token that runs to the end of the buffer is not complete: nothing to
    // read in place then.
    const bool complete =
        limitEndsToken || std::any_of(start, start + available, [](std::uint8_t b) { return isBlank(b); });
    PlainToken plain;
    const std::uint32_t limit = limitEndsToken ? maxTokenLength : available;
    if (complete && readShortPlainToken(start, limit, plain)) {
        // At most 16 bytes, before the buffer's end; the word of room after
        // it holds the rest of the two words of text.
        file.position += plain.length;
        setWrittenWithText(written, plain, start);
        return plainTokenValue(plain);
    }
    if (complete && readPlainToken(start, limit, plain)) {
        file.position += plain.length;
        setWrittenBy(written, plain);
        return plainTokenValue(plain);
    }
    const DecimalToken token =
        complete ? readDecimalToken(start, limit, limitEndsToken)
                 : DecimalToken{{Extended(0.0), 0, false, 0}, 0, false};
    if (token.complete) [[likely]] {
        file.position += token.length;
        if (token.reading.position != 0) [[unlikely]] {
            return invalidToken(start, token.length, token.reading);
        }
        return finishDecimal(token.reading);
    }

    // The token runs to the end of the buffer: the rest comes through
    // readByte, which refills it.  (Room for a blank after the token and for
    // the word readShortPlainToken reads.)
    std::uint8_t bytes[maxTokenLength + 1 + 8] = {};
    std::uint32_t length = available;
    std::copy_n(start, length, bytes);
    file.position = file.end;
    while (length < maxTokenLength) {
        int byte = readByte(file);
        if (byte == endOfData) {
            break;
        }
        if (isBlank(byte)) {
            stepBack(file);
            break;
        }
        bytes[length++] = static_cast<std::uint8_t>(byte);
        // The bytes now waiting in the buffer, as readByte would hand them
        // out: each non-blank is taken, and the first blank or Ctrl-Z stays.
        std::uint32_t position = file.position;
        const std::uint32_t stop =
            std::min(file.end, position + (static_cast<std::uint32_t>(maxTokenLength) - length));
        while (position < stop && !isBlank(file.buffer[position])) {
            bytes[length++] = file.buffer[position++];
        }
        file.position = position;
        if (position < file.end) {
            break;  // at a blank or a Ctrl-Z, or the token is 64 bytes long
        }
    }
    // The token's bytes with a blank after them read as the token alone.
    bytes[length] = ' ';
    if (readShortPlainToken(bytes, length + 1, plain)) {
        setWrittenWithText(written, plain, bytes);
        return plainTokenValue(plain);
    }
    if (readPlainToken(bytes, length + 1, plain)) {
        setWrittenBy(written, plain);
        return plainTokenValue(plain);
    }
    DecimalResult result = parseDecimal(bytes, length);
    if (result.position != 0) {
        DecimalReading asBytes{result.value, 0, false, result.position};
        return invalidToken(bytes, length, asBytes);
    }
    return result.value;
}

Extended readValue(TextFile& file) {
    WrittenNumber written;
    return readValue(file, written);
}

// Consumes everything up to and including the first LF, or up to the end of
// the data.  readByte by readByte, a CR is followed by one more readByte
// that steps back unless it met LF or the end; so the CR changes nothing,
// and the bytes already in the buffer are looked at in one loop.
void skipLineByBytes(TextFile& file) {
    for (;;) {
        if (file.mode == FileMode::input) {
            std::uint32_t position = file.position;
            const std::uint32_t end = file.end;
            for (; position < end; ++position) {
                const std::uint8_t byte = file.buffer[position];
                if (byte == '\n') {
                    file.position = position + 1;
                    return;
                }
                if (byte == endOfDataByte) {
                    file.position = position;
                    return;
                }
            }
            file.position = end;
        }
        int byte = readByteSlow(file);
        if (byte == endOfData || byte == '\n') {
            return;
        }
    }
}

void closeFile(TextFile& file) {
    switch (file.mode) {
    case FileMode::input:
        if (std::int32_t code = file.closeOperation(file); code != 0) {
            storeIoError(code);
        }
        break;
    case FileMode::output: {
        // What the buffer still holds goes out before the file is let go.
        std::int32_t code = file.transfer(file);
        if (code == 0) {
            code = file.closeOperation(file);
        }
        if (code != 0) {
            storeIoError(code);
        }
        break;
    }
    case FileMode::closed:
        if (&file != &standardInput) {
            storeIoError(io::fileNotOpen);
        }
        break;
    }
}

void resetStandardStream(TextFile& file) {
    file.nameLength = 0;
    file.mode = FileMode::closed;
    file.handle = platform::invalidHandle;
    file.position = 0;
    file.end = 0;
}

}  // namespace soucet
