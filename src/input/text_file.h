// TextFile and the reading operations: the measurement file reader.
//
// A TextFile is a named file or one of the process's standard streams, read
// or written through a 128-byte buffer.  Reading hands out bytes up to the end
// of the data, which is the end of the file or a Ctrl-Z byte, whichever comes
// first.  No operation here stops the run or prints anything: a failure is a
// code in `pendingIoError`.
#pragma once

#include "base/io_error.h"
#include "base/text_file_fields.h"
#include "input/decimal.h"
#include "input/plain_token_fast.h"
#include "input/short_token_fast.h"
#include "input/written_number.h"
#include "platform/byte_order.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace soucet {

// The run's standard input: opened for reading by the first read made on it.
extern TextFile standardInput;

// Binds the file to the name and opens it for reading.  The empty name opens
// standard input.  A failure leaves the file closed and its code pending.
void openForReading(TextFile& file, std::u16string_view name);

// True at the end of the data: the end of the file, a Ctrl-Z byte, a read
// failure (its code pending) or a file not open for input (104 pending).
bool atEndOfFileByRead(TextFile& file);
inline bool atEndOfFile(TextFile& file) {
    // A byte waiting in the buffer answers without a read.
    if (file.mode == FileMode::input && file.position < file.end) [[likely]] {
        return file.buffer[file.position] == endOfDataByte;
    }
    return atEndOfFileByRead(file);
}

// What a plain token wrote (its characters not known).
inline void setWrittenBy(WrittenNumber& written, const PlainToken& token) {
    written.digits = token.digits;
    written.fractionDigits = token.fractionDigits;
    written.negative = token.negative;
    written.exponent = token.exponent;
    written.length = 0;
}

// What a token readShortTokenFast takes wrote, with its characters: those
// of its at most 16 bytes from `bytes`, which hold them and 8 bytes more.
[[gnu::always_inline]] inline void setWrittenWithText(WrittenNumber& written,
                                                      const PlainToken& token,
                                                      const std::uint8_t* bytes) {
    setWrittenBy(written, token);
    written.length = token.length;
    written.text = loadLittleEndian64(bytes);
    if (token.length > 8) [[unlikely]] {
        written.textHigh = loadLittleEndian64(bytes + 8);
    }
}

// readValue the long way: blanks through readByte, which refills the
// buffer and opens standard input, and any token.
Extended readValueThroughBuffer(TextFile& file, WrittenNumber& written);

// A token is what up to 64 readByte calls collect from its first byte on: a
// blank ends it (and stays), the end of the data ends it (a Ctrl-Z stays
// where it is; 26 counts among the blanks, so the token stops at it either
// way), a failed read ends it, and the 64th byte ends it.  When the token at
// the position of an input file runs to the end of the buffer with fewer
// than 64 bytes, carryTokenOver moves those bytes to just before the block
// that the next read fills, and reads it: the token goes on there in one
// piece, as readByte would hand out its bytes (at the end of the file the
// Ctrl-Z mark that readByte leaves after an empty read follows them).  A
// failed read ends the token with the bytes it has, the code pending;
// nothing is marked, so the next read asks the system again.
enum class TokenCarry : std::uint8_t {
    none,        // the token is whole in the buffer: nothing done
    carried,     // the token's start moved, the next block read after it
    readFailed,  // moved, and the read failed: the token is the bytes left
};
TokenCarry carryTokenOver(TextFile& file);

// carryTokenOver for a token known to run to the end of the buffer with
// fewer than 64 bytes: it is carried over at once.
TokenCarry carryRunningToken(TextFile& file);

// The token at the position of an input file, known to be no plain token
// (see readPlainTokenFast) when `carry` is none: the token whole in the buffer;
// readFailed: the bytes left after carryTokenOver's failed read.
Extended readOtherToken(TextFile& file, WrittenNumber& written, TokenCarry carry);

// At the end of the buffer of an input file, after blanks: the next block,
// as readByte reads it.  False at the end of the data (a failed read's code
// pending), and then the reading of a value gives +0.
bool refillAfterBlanks(TextFile& file);

// Passes over the blanks already in the buffer of an input file, as
// readByte after readByte would, in one loop.  It stops where readByte would:
// before a Ctrl-Z (the end of the data: the result is true), before a
// non-blank, or at the end of the buffer, where the next readByte refills it.
[[gnu::always_inline]] inline bool passBufferedBlanks(TextFile& file) {
    std::uint32_t position = file.position;
    const std::uint32_t end = file.end;
    for (; position < end && file.buffer[position] <= ' '; ++position) {
        if (file.buffer[position] == endOfDataByte) {
            file.position = position;
            return true;
        }
    }
    file.position = position;
    return false;
}

// Passes over blanks (bytes 0 to 32), then reads one number token of at most
// 64 bytes.  A token that is no number leaves 106 pending.  At the end of the
// data the result is +0 with no code.
//
// `written` receives the number a plain token wrote; for any other token,
// and at the end of the data, `written.fractionDigits` is -1.  It
// sets `fractionDigits` and `length` every time, and the other members
// whenever these tell that they count (a `fractionDigits` of 0 or more: the
// number's; a `length` of 1 or more: the characters), so that one
// WrittenNumber serves entry after entry.
//
// The value of a plain token is `tokenValue(token)`, by default its
// Extended, plainTokenValue; any other value is its Extended converted to
// the type tokenValue gives: for a caller that wants a plain token's value
// in another form.
struct PlainTokenValue {
    [[gnu::always_inline]] Extended operator()(const PlainToken& token) const {
        return plainTokenValue(token);
    }
};

template <typename TokenValue = PlainTokenValue>
[[gnu::always_inline]] inline auto readValue(TextFile& file, WrittenNumber& written,
                                             TokenValue tokenValue = {}) {
    using Result = decltype(tokenValue(PlainToken{}));
    // The everyday case, in registers: blanks and a plain token (see
    // readShortTokenFast, at most 16 bytes, and readPlainTokenFast, at most
    // 26, both well within the 64 of a token) that ends inside the buffer of an
    // input file.  The blanks are passed over as skipBlanks does (a Ctrl-Z
    // is the end of the data: +0 and no code); the token, consumed, then
    // gives the value as readValueThroughBuffer would: it reads the same
    // token with the limit of the buffer's end or of 64 bytes, which makes
    // no difference to a token that ends with a blank within 27 bytes.
    // Anything else starts over the long way from the same place, nothing
    // having been changed but blanks passed.
    while (file.mode == FileMode::input) {
        if (passBufferedBlanks(file)) {
            written.fractionDigits = -1;
            written.length = 0;
            return Result(Extended(0.0));
        }
        const std::uint32_t position = file.position;
        const std::uint32_t end = file.end;
        PlainToken token;
        if (position < end) [[likely]] {
            const ShortReading reading =
                readShortTokenFast(file.buffer + position, end - position, token);
            if (reading == ShortReading::plain) [[likely]] {
                // At most 16 bytes, which go with the number as its text:
                // the buffer holds them (the token ends before its end; the
                // second word of one of more than 8, starting before the
                // buffer's end less 9, ends within its word of room after
                // it).
                file.position = position + token.length;
                setWrittenWithText(written, token, file.buffer + position);
                return tokenValue(token);
            }
            // A token whose mantissa the short reading has read up to an
            // E is read on from there (readPlainTokenFastAtExponent, the
            // same token readPlainTokenFast gives, true or false), apart
            // from the everyday branch above, whose exponent stays the
            // constant 0.  Neither taking the token, or the short reading
            // meeting the buffer's end, it is carried over the end of the
            // buffer or read in full below.
            if (reading == ShortReading::atLimit) {
                // At most 16 characters before the buffer's end, no blank
                // among them.
                if (carryRunningToken(file) == TokenCarry::carried) {
                    continue;
                }
                return Result(readOtherToken(file, written, TokenCarry::readFailed));
            }
            if (reading == ShortReading::beforeExponent
                    ? readPlainTokenFastAtExponent(file.buffer + position, end - position, token)
                    : readPlainTokenFast(file.buffer + position, end - position, token)) {
                file.position = position + token.length;
                setWrittenBy(written, token);
                return tokenValue(token);
            }
            // A token running to the end of the buffer is read again here
            // once it lies whole in the buffer.
            const TokenCarry carry = carryTokenOver(file);
            if (carry == TokenCarry::carried) {
                continue;
            }
            return Result(readOtherToken(file, written, carry));
        }
        // Blanks up to the end of the buffer.
        if (!refillAfterBlanks(file)) {
            written.fractionDigits = -1;
            written.length = 0;
            return Result(Extended(0.0));
        }
    }
    return Result(readValueThroughBuffer(file, written));
}

// Consumes the rest of the current line up to and including its LF, or up to
// the end of the data.
void skipLineByBytes(TextFile& file);
inline void skipLine(TextFile& file) {
    // The everyday rest of a line, CR LF waiting in the buffer: consumed up
    // to and including its LF, as the byte-by-byte skip would.
    const std::uint32_t position = file.position;
    if (file.mode == FileMode::input && position + 2 <= file.end && file.buffer[position] == '\r' &&
        file.buffer[position + 1] == '\n') [[likely]] {
        file.position = position + 2;
        return;
    }
    skipLineByBytes(file);
}

// Closes the file.  Standard streams keep their handles; an output file has
// its buffer written out first.
void closeFile(TextFile& file);

// Puts a standard stream back into its state at process start: closed.
void resetStandardStream(TextFile& file);

}  // namespace soucet
