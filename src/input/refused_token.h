// Why a token is no number, as the reader's own reading of it tells; and,
// where a host listens to the run (platform/host_observations.h), the
// reader's note of the last token it refused, so that a bad entry can be
// shown with its text and its reason.
//
// The reading is the one that refused the token: parseDecimal's reading of
// the token's bytes (each byte standing for the character of its code; a
// byte of 128 or more fits no number), which stops at the first byte that
// does not fit the number syntax, or finds that the text ends where more is
// required.  What stands there, and what comes before it, gives the reason.
#pragma once

#include "platform/host_observations.h"

#include <cstdint>

namespace soucet {

// The most a token holds: the reader collects at most 64 bytes.
inline constexpr std::uint32_t maxTokenBytes = 64;

// Why a token is no number.  The values are what a host is told.
enum class TokenRefusal : std::uint8_t {
    // The token is a number (or there was none): the entry's code says why
    // it is bad.
    none = 0,
    // A comma where the syntax has no place for one ("1,5").
    decimalComma = 1,
    // A letter ("abc", "12kg", "INF", "1e5x").
    letters = 2,
    // "0x" or "0X" after an optional sign ("0x1F").
    hexadecimal = 3,
    // A sign and nothing after it ("-").
    signWithoutDigits = 4,
    // A sign right after a sign ("--5", "+-5", "1e+-5").
    twoSigns = 5,
    // Digits, then E or e (and a sign) without digits ("1e", "1e+", "2Ex").
    exponentWithoutDigits = 6,
    // The UTF-8 byte-order mark, bytes 239 187 191, at its start.
    byteOrderMark = 7,
    // A byte of 128 or more ("12€").
    byteAbove127 = 8,
    // A second full stop, or one in the exponent ("1.2.3", "1e5.5").
    misplacedPoint = 9,
    // A sign after digits, not as an exponent's ("5-", "1-2").
    misplacedSign = 10,
    // Any other character ("$10", "10%", "12:30", "1/2").
    otherCharacter = 11,
    // 64 bytes ending where more is required, and more of it may follow:
    // the reader takes at most 64 bytes of a value.
    tooLong = 12,
};

struct TokenExplanation {
    TokenRefusal refusal = TokenRefusal::none;
    // The 1-based index of the byte that does not fit; the length plus one
    // when the token ends where more is required; 0 for a number.
    std::uint8_t position = 0;
    // The byte at `position`; 0 when the token ends there.
    std::uint8_t character = 0;
    // For a decimal comma: whether the token with a full stop in the
    // comma's place is a number; `value` is then the double the program
    // would store for it, unless storing it would fail with an overflow
    // (`valueOverflows`): a value of 2^1024 - 2^970 or more.
    bool hasValue = false;
    bool valueOverflows = false;
    double value = 0.0;
};

// Explains the token of `length` bytes (1 to 64) that the reader refused.
// `mayGoOn`: the token is 64 bytes long and the byte after them is a
// non-blank, or has not been read yet.  A token that is a number after all
// gives `none`.  Never fails: a value with a full stop that would overflow
// is only marked so.
TokenExplanation explainToken(const std::uint8_t* bytes, std::uint32_t length, bool mayGoOn);

// The reader keeps a note of a refused token only where a host listens;
// elsewhere the note and its operations do not exist (they are declared,
// for the reader's code that keeps the note only where it does).
inline constexpr bool keepsRefusedTokens = SOUCET_HOST_OBSERVES != 0;

// The last token the reader refused, or inside which a read failed: noted
// by the reader, taken by whoever reports the entry.  Every such token
// makes its entry a bad one (106, or the read failure's code, is pending),
// so the note taken at a bad entry is that entry's, when it is pending.
struct RefusedToken {
    std::uint8_t bytes[maxTokenBytes];
    std::uint32_t length = 0;
    bool pending = false;
    bool readFailed = false;  // a read failed inside the token: these are the bytes before
    bool mayGoOn = false;     // as for explainToken
};

// Notes the token of `length` bytes from `bytes`, of which `available`
// bytes (the token's and what follows it) are in the buffer.
void noteRefusedToken(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t available,
                      bool readFailed);

// The note, marked taken; null when none is pending.
const RefusedToken* takeRefusedToken();

}  // namespace soucet
