#include "input/text_file.h"

#include "input/decimal.h"
#include "input/refused_token.h"

#include <algorithm>

namespace soucet {

TextFile standardInput;

namespace {

constexpr int endOfData = -1;
constexpr std::size_t maxTokenLength = 64;

bool isBlank(int byte) { return byte <= ' '; }

std::int32_t refillBuffer(TextFile& file) {
    file.position = inputBlockStart;
    file.end = inputBlockStart;
    std::uint32_t delivered = 0;
    auto& host = platform::platform();
    if (!host.read(file.handle, file.buffer + inputBlockStart, textBufferSize, delivered)) {
        std::int32_t code = host.lastError();
        // The writing end of a pipe has closed: that is the end of the data.
        return code == platform::error::brokenPipe ? 0 : code;
    }
    file.end = inputBlockStart + delivered;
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
        if (file.end == file.position) {
            file.buffer[file.end++] = endOfDataByte;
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

TokenCarry carryTokenOver(TextFile& file) {
    const std::uint8_t* const start = file.buffer + file.position;
    const std::uint32_t available = file.end - file.position;
    if (available >= maxTokenLength ||
        std::any_of(start, start + available, [](std::uint8_t b) { return isBlank(b); })) {
        return TokenCarry::none;
    }
    return carryRunningToken(file);
}

TokenCarry carryRunningToken(TextFile& file) {
    const std::uint32_t available = file.end - file.position;
    // The last 64 bytes before the end (the buffer's end lies at
    // inputBlockStart or beyond after any read) move to just before the
    // block: the token's bytes with them.
    static_assert(inputBlockStart == maxTokenLength);
    std::memmove(file.buffer, file.buffer + file.end - inputBlockStart, inputBlockStart);
    const std::int32_t code = file.transfer(file);
    file.position = inputBlockStart - available;
    if (code != 0) [[unlikely]] {
        storeIoError(code);
        return TokenCarry::readFailed;
    }
    if (file.end == inputBlockStart) {
        file.buffer[file.end++] = endOfDataByte;
    }
    return TokenCarry::carried;
}

Extended readOtherToken(TextFile& file, WrittenNumber& written, TokenCarry carry) {
    written.fractionDigits = -1;
    written.length = 0;
    const std::uint8_t* const start = file.buffer + file.position;
    const std::uint32_t available = file.end - file.position;
    const bool limitEndsToken = carry == TokenCarry::readFailed || available >= maxTokenLength;
    const DecimalToken token =
        readDecimalToken(start, std::min<std::uint32_t>(available, maxTokenLength), limitEndsToken);
    if constexpr (keepsRefusedTokens) {
        // For the host that listens: the token of an entry that will be bad.
        if (token.reading.position != 0 || carry == TokenCarry::readFailed) {
            noteRefusedToken(start, token.length, available, carry == TokenCarry::readFailed);
        }
    }
    // Consumed, and only then scaled, so that an overflow leaves the file
    // as the byte-by-byte collection would.
    file.position += token.length;
    if (token.reading.position != 0) [[unlikely]] {
        return invalidToken(start, token.length, token.reading);
    }
    return finishDecimal(token.reading);
}

bool refillAfterBlanks(TextFile& file) {
    if (readByteSlow(file) == endOfData) {
        return false;
    }
    stepBack(file);
    return true;
}

Extended readValueThroughBuffer(TextFile& file, WrittenNumber& written) {
    written.fractionDigits = -1;
    written.length = 0;
    if (skipBlanks(file)) {
        return Extended(0.0);
    }
    // skipBlanks has left a non-blank at the position of an input file.
    for (;;) {
        switch (carryTokenOver(file)) {
        case TokenCarry::none: {
            // Whole in the buffer, up to its first blank or its 64th byte:
            // a plain token is read as the entry loop reads it, any other
            // by readOtherToken.
            const std::uint8_t* const start = file.buffer + file.position;
            const std::uint32_t limit =
                std::min<std::uint32_t>(file.end - file.position, maxTokenLength);
            PlainToken plain;
            if (readShortTokenFast(start, limit, plain) == ShortReading::plain) {
                // At most 16 bytes, before the buffer's end; the word of
                // room after it holds the rest of the two words of text.
                file.position += plain.length;
                setWrittenWithText(written, plain, start);
                return plainTokenValue(plain);
            }
            if (readPlainTokenFast(start, limit, plain)) {
                file.position += plain.length;
                setWrittenBy(written, plain);
                return plainTokenValue(plain);
            }
            return readOtherToken(file, written, TokenCarry::none);
        }
        case TokenCarry::readFailed: return readOtherToken(file, written, TokenCarry::readFailed);
        case TokenCarry::carried: break;
        }
    }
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
