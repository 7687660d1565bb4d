/*
 * Converts text between UTF-16 and UTF-8 in one pass, a whole code point at a time, keeping no
 * state between calls. Malformed input is replaced and the conversion goes on, so neither
 * direction reports a failure. Neither adds a terminating zero or checks the room in the output:
 * the caller sizes the buffer beforehand.
 */
#include "platform/utf8.h"

namespace soucet::platform {

namespace {

bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Expects a code point up to 0x10FFFF with surrogates already replaced; a null out still yields
// the length.
std::size_t encode(char32_t c, char* out) {
    std::size_t n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (out != nullptr) {
        switch (n) {
        case 1: out[0] = static_cast<char>(c); break;
        case 2:
            out[0] = static_cast<char>(0xC0 | (c >> 6));
            out[1] = static_cast<char>(0x80 | (c & 0x3F));
            break;
        case 3:
            out[0] = static_cast<char>(0xE0 | (c >> 12));
            out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (c & 0x3F));
            break;
        default:
            out[0] = static_cast<char>(0xF0 | (c >> 18));
            out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[3] = static_cast<char>(0x80 | (c & 0x3F));
            break;
        }
    }
    return n;
}

}  // namespace

std::size_t utf16ToUtf8(std::u16string_view text, char* out) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            c = U'?';
        }
        length += encode(c, out != nullptr ? out + length : nullptr);
    }
    return length;
}

std::size_t utf8ToUtf16(const std::uint8_t* bytes, std::size_t size, char16_t* out) {
    std::size_t written = 0;
    std::size_t i = 0;
    while (i < size) {
        std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            out[written++] = lead;
            ++i;
            continue;
        }
        // A stray continuation byte, or a lead of 0xF8 and above, gets 0 and so counts as
        // malformed.
        std::size_t extra = (lead & 0xE0) == 0xC0   ? 1
                            : (lead & 0xF0) == 0xE0 ? 2
                            : (lead & 0xF8) == 0xF0 ? 3
                                                    : 0;
        char32_t c = extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        bool wellFormed = extra != 0;
        for (std::size_t k = 1; wellFormed && k <= extra; ++k) {
            // The bound is tested first, so a sequence cut off at the end is never read past.
            if (i + k >= size || (bytes[i + k] & 0xC0) != 0x80) {
                wellFormed = false;
            } else {
                c = (c << 6) | (bytes[i + k] & 0x3F);
            }
        }
        // Indexed by extra, this rejects overlong forms: C0 AF decodes to 0x2F, below 0x80.
        static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (wellFormed && (c < smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) {
            wellFormed = false;
        }
        if (!wellFormed) {
            out[written++] = u'\uFFFD';
            // Only one byte is skipped, so the next is tried as a lead: E2 82 41 gives two U+FFFD,
            // then 'A'.
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            // A pair needs two code units, but the sequence took four bytes.
            c -= 0x10000;
            out[written++] = static_cast<char16_t>(0xD800 + (c >> 10));
            out[written++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out[written++] = static_cast<char16_t>(c);
        }
        i += extra + 1;
    }
    return written;
}

}  // namespace soucet::platform
