#include "input/decimal.h"

namespace soucet {

namespace {

// Exponent digits beyond this change no result: any such exponent already
// lies past the scaling limit whatever the mantissa.
constexpr std::int32_t exponentSaturation = 100000;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The value of a digit character, or something above 9 for any other.
template <typename Char>
[[gnu::always_inline]] inline std::uint32_t digitValue(Char c) {
    return static_cast<std::uint32_t>(c) - static_cast<std::uint32_t>('0');
}

// The mantissa digits read so far, as the 80-bit steps v = v * 10, v = v + d
// would have them.  With at most 19 digits v and every intermediate result
// are whole numbers below 10^19 < 2^64, which the 64-bit significand holds
// exactly: each step is exact, and the value is the digits' integer.  So the
// first 19 digits (leading zeros included) are gathered in a 64-bit integer,
// converted once, exactly, when the 80-bit steps must take over for a 20th
// digit or when the value is asked for.  Either way the value is bit for bit
// the one of the step-by-step reading.
struct Mantissa {
    std::uint64_t whole = 0;
    std::int32_t room = 19;  // digits the integer can still take
    bool isWide = false;
    Extended wide{0.0};

    [[nodiscard]] Extended value() const { return isWide ? wide : Extended::fromInteger(whole); }
};

// Reads a run of digits from index i (before `limit`) into the mantissa;
// returns the index of the first character after the run.
template <typename Char>
[[gnu::always_inline]] inline std::int32_t readDigits(const Char* text, std::int32_t i,
                                                      std::int32_t limit, Mantissa& m) {
    if (!m.isWide) {
        std::uint64_t whole = m.whole;
        const std::int32_t first = i;
        const std::int32_t stop = limit - i > m.room ? i + m.room : limit;
        for (; i < stop; ++i) {
            const std::uint32_t d = digitValue(text[i]);
            if (d > 9) {
                break;
            }
            whole = whole * 10 + d;
        }
        m.whole = whole;
        m.room -= i - first;
        if (i < stop || i == limit) {
            return i;
        }
        // 19 digits: any further one is an 80-bit step of its own.
        m.wide = Extended::fromInteger(whole);
        m.isWide = true;
    }
    for (; i < limit; ++i) {
        const std::uint32_t d = digitValue(text[i]);
        if (d > 9) {
            break;
        }
        m.wide = m.wide * Extended(10.0);
        m.wide = m.wide + Extended::fromInteger(d);
    }
    return i;
}

// Where a text ends: at its length, or for a token in the reader's buffer
// also at the first blank (byte 0 to 32).  A blank is no character of the
// number syntax, so the digit runs stop at it without asking.
template <typename Char, bool blankEnds>
struct Text {
    const Char* chars;
    std::int32_t limit;

    [[nodiscard]] bool atEnd(std::int32_t i) const {
        return i >= limit || (blankEnds && chars[i] <= ' ');
    }
};

// The syntax and the unscaled value, as parseDecimalReference reads them; the
// only difference is where the mantissa digits are gathered (see
// Mantissa).  `end` receives the index where the reading stopped: the end
// of the text for a valid number, else the character that does not fit.
template <typename Char, bool blankEnds>
DecimalReading readNumber(Text<Char, blankEnds> t, std::int32_t& end) {
    const Char* text = t.chars;
    std::int32_t i = 0;
    while (!t.atEnd(i) && text[i] == ' ') {
        ++i;
    }
    DecimalReading r{Extended(0.0), 0, false, 0};
    if (!t.atEnd(i) && (text[i] == '+' || text[i] == '-')) {
        r.negative = text[i] == '-';
        ++i;
    }
    Mantissa m;
    // A text that ends here (after spaces or a sign) fails at its length
    // plus one, which is i + 1; so does every failure, at the character i.
    const auto fail = [&] {
        end = i;
        r.mantissa = m.value();
        r.position = i + 1;
        return r;
    };
    if (t.atEnd(i)) {
        return fail();
    }

    i = readDigits(text, i, t.limit, m);
    std::int32_t fractionDigits = 0;
    if (!t.atEnd(i) && text[i] == '.') {
        const std::int32_t first = ++i;
        i = readDigits(text, i, t.limit, m);
        fractionDigits = i - first;
    }

    std::int32_t exponent = 0;
    if (!t.atEnd(i) && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (!t.atEnd(i) && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        if (t.atEnd(i) || digitValue(text[i]) > 9) {
            return fail();
        }
        for (; i < t.limit; ++i) {
            const std::uint32_t d = digitValue(text[i]);
            if (d > 9) {
                break;
            }
            if (exponent < exponentSaturation) {
                exponent = exponent * 10 + static_cast<std::int32_t>(d);
            }
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    if (!t.atEnd(i)) {
        return fail();
    }
    end = i;
    r.mantissa = m.value();
    r.scale = exponent - fractionDigits;
    return r;
}

template <typename Char>
DecimalResult parseText(const Char* text, std::int32_t length) {
    std::int32_t end = 0;
    const DecimalReading r = readNumber(Text<Char, false>{text, length}, end);
    if (r.position != 0) {
        return {r.mantissa, r.position};
    }
    return {finishDecimal(r), 0};
}
}  // namespace

DecimalResult parseDecimalReference(std::u16string_view text) {
    const auto length = static_cast<std::int32_t>(text.size());
    const auto atEnd = [&](std::int32_t i) { return i >= length; };
    const auto failAt = [](Extended v, std::int32_t i) { return DecimalResult{v, i + 1}; };

    std::int32_t i = 0;
    while (!atEnd(i) && text[i] == u' ') {
        ++i;
    }
    bool negative = false;
    if (!atEnd(i) && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    Extended v(0.0);
    if (atEnd(i)) {
        return failAt(v, length);
    }

    std::int32_t fractionDigits = 0;
    while (!atEnd(i) && isDigit(text[i])) {
        v = v * Extended(10.0);
        v = v + Extended::fromInteger(static_cast<std::uint32_t>(text[i] - u'0'));
        ++i;
    }
    if (!atEnd(i) && text[i] == u'.') {
        ++i;
        while (!atEnd(i) && isDigit(text[i])) {
            v = v * Extended(10.0);
            v = v + Extended::fromInteger(static_cast<std::uint32_t>(text[i] - u'0'));
            ++fractionDigits;
            ++i;
        }
    }

    std::int32_t exponent = 0;
    if (!atEnd(i) && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        bool negativeExponent = false;
        if (!atEnd(i) && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        if (atEnd(i)) {
            return failAt(v, length);
        }
        if (!isDigit(text[i])) {
            return failAt(v, i);
        }
        while (!atEnd(i) && isDigit(text[i])) {
            if (exponent < exponentSaturation) {
                exponent = exponent * 10 + (text[i] - u'0');
            }
            ++i;
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    if (!atEnd(i)) {
        return failAt(v, i);
    }

    v = scaleByPowerOfTenTables(v, exponent - fractionDigits);
    if (negative) {
        v = -v;
    }
    return {v, 0};
}

DecimalResult parseDecimal(std::u16string_view text) {
    return parseText(text.data(), static_cast<std::int32_t>(text.size()));
}

DecimalToken readDecimalToken(const std::uint8_t* bytes, std::uint32_t limit, bool limitEndsToken) {
    DecimalToken token{};
    std::int32_t end = 0;
    const auto textLimit = static_cast<std::int32_t>(limit);
    token.reading = readNumber(Text<std::uint8_t, true>{bytes, textLimit}, end);
    // A failure stops inside the token: its end is the next blank.
    while (end < textLimit && bytes[end] > ' ') {
        ++end;
    }
    token.length = static_cast<std::uint32_t>(end);
    token.complete = end < textLimit || limitEndsToken;
    return token;
}

}  // namespace soucet
