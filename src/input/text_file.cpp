#include "input/text_file.h"

#include "input/decimal.h"

#include <algorithm>

namespace soucet {

thread_local std::int32_t pendingIoError = 0;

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
int readByte(TextFile& file) {
    if (file.mode != FileMode::input) [[unlikely]] {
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

// Makes the byte that readByte has just handed out the next one again.
void stepBack(TextFile& file) { --file.position; }

// Returns true at the end of the data, false before a non-blank.
bool skipBlanks(TextFile& file) {
    for (;;) {
        int byte = readByte(file);
        if (byte == endOfData) {
            return true;
        }
        if (!isBlank(byte)) {
            stepBack(file);
            return false;
        }
    }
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

bool atEndOfFile(TextFile& file) {
    if (file.mode == FileMode::input && file.position < file.end) {
        return file.buffer[file.position] == endOfDataByte;
    }
    if (readByte(file) == endOfData) {
        return true;
    }
    stepBack(file);
    return false;
}

long double readValue(TextFile& file) {
    if (skipBlanks(file)) {
        return 0.0L;
    }
    std::uint8_t token[maxTokenLength];
    std::size_t length = 0;
    bool ascii = true;
    while (length < maxTokenLength) {
        int byte = readByte(file);
        if (byte == endOfData) {
            break;
        }
        if (isBlank(byte)) {
            stepBack(file);
            break;
        }
        token[length++] = static_cast<std::uint8_t>(byte);
        ascii = ascii && byte < 0x80;
    }
    char16_t text[maxTokenLength];
    std::size_t textLength = length;
    if (ascii) {
        std::copy_n(token, length, text);
    } else {
        textLength = platform::platform().widen(platform::CodePage::ansi, token, length, text);
    }
    DecimalResult result = parseDecimal(std::u16string_view(text, textLength));
    if (result.position != 0) {
        storeIoError(io::invalidNumber);
    }
    return result.value;
}

void skipLine(TextFile& file) {
    for (;;) {
        int byte = readByte(file);
        if (byte == endOfData || byte == '\n') {
            return;
        }
        if (byte == '\r') {
            byte = readByte(file);
            if (byte == endOfData || byte == '\n') {
                return;
            }
            stepBack(file);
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
