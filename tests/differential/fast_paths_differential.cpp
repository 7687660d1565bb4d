// Random differential run: the fast parser and formatter against their
// step-by-step references, bit for bit and byte for byte.
//
//   soucet_differential [COUNT [SEED]]
//
// COUNT values go through each function (default 100000000), drawn from
// generators that favour the hard cases: mantissas around 2^64 (where the
// 64-bit gathering hands over to 80-bit steps), exponents at the table
// boundaries and the range limits, broken tokens, decimal halves just above
// and below the rounding point, magnitudes where the short fixed form ends
// (17 and 18 digits), and any 80-bit value, width and decimal count.
//
// The parser is compared on value bits, position and overflow failure, and
// the reader (readValue on a measurement file in memory) on the value bits,
// code, overflow failure and stored value of its first token; the formatter
// on the whole text.  The first
// difference stops the run with the case; the exit status is then 1.
#include "input/decimal.h"
#include "output/format_real.h"
#include "support/random.h"
#include "output/entry_field.h"
#include "platform/platform.h"
#include "run/failures.h"
#include "run/totaling_run.h"
#include "support/extended_values.h"
#include "support/program_reading.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

using soucet::test::Random;

// --- parser -----------------------------------------------------------------

void appendDigits(std::string& s, Random& r, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        s += static_cast<char>('0' + r.below(10));
    }
}

// Mantissa digit runs around the 64-bit hand-over: 19 digits are gathered in
// an integer, and 2^64 - 1 is 18446744073709551615.
const char* const edgeMantissas[] = {
    "18446744073709551615", "18446744073709551616",    "1844674407370955161",
    "1844674407370955160",  "1844674407370955162",     "9999999999999999999",
    "99999999999999999999", "10000000000000000000",    "9223372036854775807",
    "9223372036854775808",  "12345678901234567890123", "00000000000000000000000001",
};

std::string exponentText(Random& r) {
    std::string s(1, r.chance(50) ? 'e' : 'E');
    if (r.chance(60)) {
        s += r.chance(50) ? '-' : '+';
    }
    std::int64_t value = 0;
    switch (r.below(6)) {
    case 0: value = r.below(40); break;         // the P table
    case 1: value = 4900 + r.below(60); break;  // the top of the range
    case 2: value = 5100 + r.below(40); break;  // the scaling limit
    case 3: value = r.below(6000); break;
    case 4: value = 480 + r.below(70); break;  // Q and R boundaries
    default: value = static_cast<std::int64_t>(r.next() % 100000000000ULL); break;
    }
    std::string digits = std::to_string(value);
    if (r.chance(10)) {
        digits.insert(0, r.below(4), '0');
    }
    return s + digits;
}

std::string validToken(Random& r) {
    std::string s(r.chance(10) ? r.below(3) : 0, ' ');
    if (r.chance(40)) {
        s += r.chance(50) ? '-' : '+';
    }
    if (r.chance(15)) {
        std::string edge = edgeMantissas[r.below(sizeof edgeMantissas / sizeof *edgeMantissas)];
        if (r.chance(50)) {
            edge.insert(r.below(static_cast<std::uint32_t>(edge.size()) + 1), 1, '.');
        }
        s += edge;
    } else {
        if (r.chance(10)) {
            s.append(r.below(5), '0');
        }
        appendDigits(s, r, r.chance(70) ? r.below(8) : r.below(30));
        if (r.chance(70)) {
            s += '.';
            appendDigits(s, r, r.chance(70) ? r.below(4) : r.below(30));
        }
    }
    if (r.chance(25)) {
        s += exponentText(r);
    }
    return s.size() > 64 ? s.substr(0, 64) : s;
}

const char alphabet[] = "0123456789.eE+- x,\x1a\x80\xe9";

// The exponent forms whose mantissa the word-at-a-time reading may read up
// to the E: an optional sign, 1 to 9 characters of digits with perhaps a
// full stop among them, E or e, perhaps a sign, 0 to 5 digits, and now and
// then a stray character after them.
std::string shortExponentToken(Random& r) {
    std::string s;
    if (r.chance(40)) {
        s += r.chance(50) ? '-' : '+';
    }
    const std::uint32_t length = 1 + r.below(9);
    const std::uint32_t point = r.chance(75) ? r.below(length) : length;
    for (std::uint32_t i = 0; i < length; ++i) {
        s += i == point ? '.' : static_cast<char>('0' + r.below(10));
    }
    s += r.chance(50) ? 'e' : 'E';
    if (r.chance(70)) {
        s += r.chance(50) ? '-' : '+';
    }
    appendDigits(s, r, r.chance(80) ? 1 + r.below(2) : r.below(6));
    if (r.chance(10)) {
        s += alphabet[r.below(sizeof alphabet - 1)];
    }
    return s;
}

std::string token(Random& r) {
    std::string s;
    switch (r.below(11)) {
    case 10:  // an exponent form with a short mantissa
        return shortExponentToken(r);
    case 0:  // any text over the characters that matter
        for (std::uint32_t n = r.below(20); n > 0; --n) {
            s += alphabet[r.below(sizeof alphabet - 1)];
        }
        return s;
    case 1:
    case 2: {  // a valid token with one character changed, inserted or cut
        s = validToken(r);
        const std::uint32_t at = r.below(static_cast<std::uint32_t>(s.size()) + 1);
        const char c = alphabet[r.below(sizeof alphabet - 1)];
        switch (r.below(3)) {
        case 0: s.insert(at, 1, c); break;
        case 1:
            if (at < s.size()) {
                s[at] = c;
            }
            break;
        default: s.resize(at); break;
        }
        return s.size() > 64 ? s.substr(0, 64) : s;
    }
    default: return validToken(r);
    }
}

struct Parsed {
    soucet::Extended value{0.0};
    std::int32_t position = 0;
    bool overflow = false;
};

template <typename Parse>
Parsed parseWith(Parse parse) {
    Parsed p;
    try {
        soucet::DecimalResult result = parse();
        p.value = result.value;
        p.position = result.position;
    } catch (const soucet::EOverflow&) {
        p.overflow = true;
    }
    return p;
}

bool same(const Parsed& a, const Parsed& b) {
    return a.overflow == b.overflow &&
           (a.overflow || (a.position == b.position && soucet::sameExtendedBits(a.value, b.value)));
}

std::string shown(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

void report(const char* what, const std::string& text, const Parsed& fast,
            const Parsed& reference) {
    std::fprintf(
        stderr,
        "parser differs (%s) on \"%s\": %La pos %d overflow %d; stepwise %La pos %d overflow %d\n",
        what, shown(text).c_str(), soucet::ld(fast.value), fast.position, fast.overflow,
        soucet::ld(reference.value), reference.position, reference.overflow);
}

// Tokens of each kind the reader met, as their texts tell: plain tokens the
// entry loop's word-at-a-time reading must take (then readValue hands their
// characters to the writer), longer plain ones, exponent forms whose
// mantissa that reading hands over at the E, tokens carried over the end of
// a block, and reads of at most a few bytes.
std::uint64_t shortTokens = 0;
std::uint64_t longShortTokens = 0;  // of them, those of 8 to 15 characters after the sign
std::uint64_t otherPlainTokens = 0;
std::uint64_t handOverTokens = 0;
std::uint64_t carriedTokens = 0;
std::uint64_t shortReads = 0;

// Whether `token` is a plain token without an exponent that the
// word-at-a-time reading must take: after the sign at most 7 characters, or
// at most 15 with the full stop among the first 8 when the reading has the
// 10 bytes it then asks for (the token has 9 bytes or more, and the reader
// takes it once its blank, or the end of the data, lies in the buffer).
bool wordMustTake(const std::string& token, bool plainWithoutExponent) {
    const std::uint32_t signLength = token[0] == '-' || token[0] == '+' ? 1 : 0;
    const auto textLength = static_cast<std::uint32_t>(token.size()) - signLength;
    const std::size_t point = token.find('.');
    return plainWithoutExponent &&
           (textLength <= 7 || (token.size() >= 9 && point != std::string::npos &&
                                point - signLength < 8 && textLength <= 15));
}

// Whether the word-at-a-time reading hands the mantissa over at an E: after
// the sign 1 to 7 characters of digits with at most one full stop, then E or
// e.
bool handOverExpected(const std::string& token) {
    const std::size_t signLength = token[0] == '-' || token[0] == '+' ? 1 : 0;
    std::uint32_t points = 0;
    for (std::size_t i = signLength; i < token.size() && i < signLength + 8; ++i) {
        const char b = token[i];
        if (b == 'e' || b == 'E') {
            return i > signLength;
        }
        if (b == '.' ? ++points > 1 : b < '0' || b > '9') {
            return false;
        }
    }
    return false;
}

// The reader's way: the first token of a measurement file read by readValue
// on the in-memory platform, after blanks that put it anywhere in the
// buffer's blocks (across a block's end too), in reads of all or of a few
// bytes, against the step-by-step reading of the token's bytes alone; and
// the stored value, as the run stores it, against the reference's stored.
bool compareToken(const std::string& text, Random& r) {
    static const char blanks[] = {' ', '\r', '\n', '\t', '\0', ' ', ' '};
    std::uint32_t length = 0;
    while (length < text.size() && static_cast<unsigned char>(text[length]) > ' ') {
        ++length;
    }
    if (length == 0) {
        return true;  // no token: the reader passes blanks to the next one
    }
    const std::string token = text.substr(0, length);
    const std::uint32_t before = r.chance(50) ? r.below(8) : r.below(200);
    std::string content(before, ' ');
    for (std::uint32_t k = 0; k < before; k += 1 + r.below(40)) {
        content[k] = blanks[r.below(sizeof blanks)];
    }
    content += token;
    const bool more = r.chance(80);
    if (more) {
        content += blanks[r.below(sizeof blanks)];
        content += r.chance(50) ? "\r\n" : text.substr(length);
    }
    const std::uint32_t deliverAtMost = r.chance(90) ? 0 : 1 + r.below(130);
    const soucet::test::ProgramReading read = soucet::test::readFirstValue(content, deliverAtMost);

    std::u16string widened;
    for (unsigned char c : token) {
        widened += static_cast<char16_t>(c);
    }
    const Parsed reference = parseWith([&] { return soucet::parseDecimalReference(widened); });
    const Parsed fromReader{read.value, read.code == 0 ? 0 : reference.position, read.overflow};
    const bool codeRight =
        read.overflow || read.code == (reference.position != 0 ? soucet::io::invalidNumber : 0);
    if (!codeRight || !same(fromReader, reference)) {
        std::fprintf(stderr, "readValue on \"%s\" (%u blanks before, reads of %u): code %d\n",
                     shown(content).c_str(), before, deliverAtMost, read.code);
        report("token read by readValue", token, fromReader, reference);
        return false;
    }
    const bool valid = reference.position == 0 && !reference.overflow;
    if (valid) {
        double stored = 0.0;
        bool storeOverflow = false;
        try {
            stored = soucet::storeAsDouble(reference.value);
        } catch (const soucet::EOverflow&) {
            storeOverflow = true;
        }
        if (storeOverflow != read.storeOverflow ||
            (!storeOverflow && std::memcmp(&stored, &read.stored, sizeof stored) != 0)) {
            std::fprintf(stderr,
                         "the run's store of \"%s\": %a (overflow %d), the reference's %a (%d)\n",
                         token.c_str(), read.stored, read.storeOverflow, stored, storeOverflow);
            return false;
        }
    }
    // The reader hands the writer a plain token's characters exactly when
    // its word-at-a-time reading took the token, which it must for the
    // short ones.
    const bool plainWithoutExponent =
        valid && read.written.fractionDigits >= 0 && token.find_first_of("eE") == std::string::npos;
    if (wordMustTake(token, plainWithoutExponent) && read.written.length != length) {
        std::fprintf(stderr, "the short token \"%s\" was read without its characters (%u)\n",
                     token.c_str(), read.written.length);
        return false;
    }
    if (read.written.length != 0) {
        ++shortTokens;
        longShortTokens += length - (token[0] == '-' || token[0] == '+' ? 1 : 0) > 7 ? 1 : 0;
    } else if (read.written.fractionDigits >= 0) {
        ++otherPlainTokens;
    }
    handOverTokens += valid && handOverExpected(token) ? 1 : 0;
    carriedTokens += before / 128 != (before + length) / 128 ? 1 : 0;
    shortReads += deliverAtMost != 0 ? 1 : 0;
    return true;
}

bool compareParser(std::uint64_t count, Random& r) {
    std::uint64_t valid = 0;
    std::uint64_t overflows = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string text = token(r);
        if (!compareToken(text, r)) {
            return false;
        }
        // Bytes of 128 and more widen to the code units of the same value:
        // neither fits the syntax, so the result is the same either way.
        std::u16string widened;
        for (unsigned char c : text) {
            widened += static_cast<char16_t>(c);
        }
        const Parsed reference = parseWith([&] { return soucet::parseDecimalReference(widened); });
        const Parsed fromWide = parseWith([&] { return soucet::parseDecimal(widened); });
        if (!same(fromWide, reference)) {
            report("16-bit text", text, fromWide, reference);
            return false;
        }
        valid += reference.position == 0 && !reference.overflow ? 1 : 0;
        overflows += reference.overflow ? 1 : 0;
    }
    std::printf("parseDecimal: %" PRIu64
                " texts, the same bits and positions as the step-by-step reading (%" PRIu64
                " valid, %" PRIu64
                " overflow failures); readValue on their first tokens in a file, the same"
                " bits, codes and stored values (%" PRIu64 " taken with their characters, %" PRIu64
                " of them of 8 to 15 after the sign; %" PRIu64 " other plain tokens; %" PRIu64
                " exponent forms handed over at the E; %" PRIu64 " across a block's end; %" PRIu64
                " in reads of a few bytes)\n",
                count, valid, overflows, shortTokens, longShortTokens, otherPlainTokens,
                handOverTokens, carriedTokens, shortReads);
    return true;
}

// --- formatter --------------------------------------------------------------

long double from80(std::uint64_t significand, std::uint16_t signAndExponent) {
    // Canonical: the integer bit set exactly when the exponent is not 0.
    if ((signAndExponent & 0x7FFF) != 0) {
        significand |= std::uint64_t{1} << 63;
    } else {
        significand &= ~(std::uint64_t{1} << 63);
    }
    return soucet::ld(soucet::Extended::fromFields((signAndExponent & 0x8000) != 0,
                                                   signAndExponent & 0x7FFFU, significand));
}

// A value near a decimal rounding point: k / 10^d plus or minus a few units
// in the last place, as a double (the report's values) or in 80 bits.
long double nearDecimal(Random& r) {
    // A half at the digit after the last one printed.
    std::string digits = std::to_string(r.next() % 100000000ULL) + '5';
    const std::size_t decimals = 1 + r.below(18);
    if (digits.size() <= decimals) {
        digits = std::string(decimals + 1 - digits.size(), '0') + digits;
    }
    const std::size_t point = digits.size() - decimals;
    std::string text = digits.substr(0, point) + '.' + digits.substr(point);
    if (r.chance(20)) {
        text += 'e';
        text += std::to_string(static_cast<int>(r.below(40)) - 10);
    }
    long double v =
        soucet::ld(soucet::parseDecimalReference(std::u16string(text.begin(), text.end())).value);
    const int steps = static_cast<int>(r.below(7)) - 3;
    if (r.chance(60)) {
        double d = static_cast<double>(v);
        for (int s = 0; s < std::abs(steps); ++s) {
            d = std::nextafter(d, steps < 0 ? 0.0 : HUGE_VAL);
        }
        v = d;
    } else {
        for (int s = 0; s < std::abs(steps); ++s) {
            v = std::nextafter(v, steps < 0 ? 0.0L : HUGE_VALL);
        }
    }
    return r.chance(30) ? -v : v;
}

// Values near a half cent below 2^16, and half of them up to 1.1 * 10^6
// (about 2^20), where the text of two decimals is decided from the value's
// bits only outside a margin: the 80-bit value of a number with a 5 in the
// third decimal, moved by 0 to 2^50 units of its last place either way.
long double nearHalfCent(Random& r) {
    const std::string text =
        std::to_string(r.next() % (r.chance(50) ? 6600000ULL : 110000000ULL)) + "5";
    const std::string decimal =
        text.size() <= 3 ? "0." + std::string(3 - text.size(), '0') + text
                         : text.substr(0, text.size() - 3) + "." + text.substr(text.size() - 3);
    const soucet::Extended half =
        soucet::parseDecimalReference(std::u16string(decimal.begin(), decimal.end())).value;
    std::uint64_t significand = half.significand();
    const auto signAndExponent = static_cast<std::uint16_t>(half.exponentField());
    const std::uint64_t offset = r.chance(20) ? 0 : r.next() >> (14 + r.below(50));
    significand = r.chance(50) ? significand + offset : significand - offset;
    significand |= std::uint64_t{1} << 63;  // stays a normal value
    return from80(significand,
                  static_cast<std::uint16_t>(signAndExponent | (r.chance(30) ? 0x8000 : 0)));
}

long double value(Random& r) {
    switch (r.below(9)) {
    case 8: {  // 80-bit values from 2^49 to 2^124: fixed texts of 16 to 37 digits
        const auto exponent = static_cast<std::uint16_t>(16383 + 49 + r.below(76));
        return from80(r.next(), static_cast<std::uint16_t>(exponent | (r.chance(30) ? 0x8000 : 0)));
    }
    case 0: {  // any double
        std::uint64_t bits = r.next();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    case 1:  // any 80-bit value
        return from80(r.next(), static_cast<std::uint16_t>(r.next()));
    case 2: {  // 80-bit values from 10^-25 to 10^25, where short texts end
        const auto exponent = static_cast<std::uint16_t>(16383 - 84 + r.below(168));
        return from80(r.next(), static_cast<std::uint16_t>(exponent | (r.chance(30) ? 0x8000 : 0)));
    }
    case 3: {  // report-like doubles: up to 6 digits and 2 decimals
        const auto cents = static_cast<std::int64_t>(r.next() % 200000000ULL) - 100000000;
        return static_cast<double>(cents) / 100.0;
    }
    case 4: return nearHalfCent(r);
    default: return nearDecimal(r);
    }
}

bool compareFormatter(std::uint64_t count, Random& r) {
    std::uint64_t shortForm = 0;
    std::uint64_t longerForm = 0;  // from 10^6: putLongerFixed's texts and longer
    char fast[soucet::maxRealTextLength];
    char reference[soucet::maxRealTextLength];
    for (std::uint64_t i = 0; i < count; ++i) {
        const long double v = value(r);
        std::int32_t width = 8;
        std::int32_t decimals = 2;
        if (r.chance(50)) {
            switch (r.below(4)) {
            case 0:
                width = static_cast<std::int32_t>(r.next());
                decimals = static_cast<std::int32_t>(r.next());
                break;
            case 1:
                width = static_cast<std::int32_t>(r.below(40)) - 5;
                decimals = static_cast<std::int32_t>(r.below(24)) - 3;
                break;
            default:
                width = static_cast<std::int32_t>(r.below(30));
                decimals = static_cast<std::int32_t>(r.below(18));
                break;
            }
        }
        const std::size_t a = soucet::formatReal(soucet::ext(v), width, decimals, fast);
        const std::size_t b =
            soucet::formatRealReference(soucet::ext(v), width, decimals, reference);
        if (a != b || std::memcmp(fast, reference, a) != 0) {
            std::fprintf(stderr,
                         "formatter differs on %La, width %d, decimals %d: \"%.*s\", "
                         "reference \"%.*s\"\n",
                         v, width, decimals, static_cast<int>(a), fast, static_cast<int>(b),
                         reference);
            return false;
        }
        shortForm +=
            decimals >= 0 && decimals <= 16 && std::isfinite(v) && std::fabs(v) < 1e16L ? 1 : 0;
        longerForm += decimals >= 0 && decimals <= 16 && std::isfinite(v) && std::fabs(v) >= 1e6L &&
                              std::fabs(v) < 1e16L
                          ? 1
                          : 0;
    }
    std::printf("formatReal: %" PRIu64 " values, the same texts (%" PRIu64
                " with 0 to 16 decimals and a magnitude below 10^16, %" PRIu64
                " of them from 10^6)\n",
                count, shortForm, longerForm);
    return true;
}

// --- written numbers ----------------------------------------------------------

// A report field in a file of its own whose buffer is only looked at.
std::int32_t dropBlock(soucet::TextFile& file) {
    file.position = 0;
    return 0;
}

// An output file of its own for report fields, whose blocks go to `transfer`.
soucet::TextFile fieldFile(soucet::TransferOperation transfer) {
    soucet::TextFile file;
    file.mode = soucet::FileMode::output;
    file.transfer = transfer;
    return file;
}

// The value line's field of a value as the step-by-step formatting makes
// it: the text right-aligned in 8 characters.
std::string formattedField(soucet::Extended value) {
    char text[soucet::maxRealTextLength];
    const std::size_t length = soucet::formatRealReference(value, 8, 2, text);
    return std::string(length < 8 ? 8 - length : 0, ' ') + std::string(text, length);
}

// The value line's field of a value that no written number decides, as the
// run makes it (appendEntryField with nothing written: the stored bits, else
// writeFixed), against the step-by-step formatting right-aligned in 8
// characters: values of every kind the formatter is compared on (near half
// cents among them), stored as doubles as entries are; and writeFixed of
// the value in 80 bits.
bool compareStoredFields(std::uint64_t count, Random& r) {
    soucet::TextFile field = fieldFile(dropBlock);
    std::uint64_t short8 = 0;
    std::uint64_t fromBits = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        long double v = value(r);
        const bool stored = r.chance(50);
        if (stored) {
            v = static_cast<double>(v);
        }
        const std::string expected = formattedField(soucet::ext(v));
        field.position = 0;
        if (stored) {
            soucet::appendEntryField(field, static_cast<double>(v), soucet::WrittenNumber{});
        } else {
            soucet::writeFixed(field, soucet::ext(v), 8, 2);
        }
        const std::string echoed(reinterpret_cast<const char*>(field.buffer), field.position);
        if (echoed != expected) {
            std::fprintf(stderr, "stored field differs on %La: \"%s\", formatted \"%s\"\n", v,
                         echoed.c_str(), expected.c_str());
            return false;
        }
        short8 += std::fabs(v) < 0x1p20L ? 1 : 0;
        std::uint32_t cents = 0;
        bool negative = false;
        fromBits += stored && soucet::centsFromStoredBits(static_cast<double>(v), cents, negative);
    }
    std::printf("stored fields: %" PRIu64 " values (%" PRIu64 " below 2^20, %" PRIu64
                " stored doubles whose bits decide the cents), the fields of the formatting\n",
                count, short8, fromBits);
    return true;
}

// --- wide fields ---------------------------------------------------------------

// What a field's file has written out, block after block.
std::string wideSink;

std::int32_t collectBlock(soucet::TextFile& file) {
    wideSink.append(reinterpret_cast<const char*>(file.buffer), file.position);
    file.position = 0;
    return 0;
}

// A value nudged by up to `steps` units in the last place either way, as a
// double or in 80 bits.
long double nudged(long double v, Random& r, int steps) {
    const int by = static_cast<int>(r.below(static_cast<std::uint32_t>(2 * steps + 1))) - steps;
    if (r.chance(60)) {
        double d = static_cast<double>(v);
        for (int s = 0; s < std::abs(by); ++s) {
            d = std::nextafter(d, by < 0 ? 0.0 : HUGE_VAL);
        }
        return d;
    }
    for (int s = 0; s < std::abs(by); ++s) {
        v = std::nextafter(v, by < 0 ? 0.0L : HUGE_VALL);
    }
    return v;
}

long double parsedText(const std::string& text) {
    return soucet::ld(
        soucet::parseDecimalReference(std::u16string(text.begin(), text.end())).value);
}

// Values of 2^20 and more in magnitude, as the run meets them: the
// exponent forms of a measurement file (1 to 18 decimals, exponents 0 to
// 45), stored or not; integers of 20 to 64 bits; any 80-bit value and any
// double from 2^20 to 2^130 (past the fixed form's end); whole parts of 7
// to 17 digits with decimals a few units from a half cent (where the
// fields of e <= 14 round); scaled values where D meets 10^18 or the
// scaling's boundaries 1, 10 and 16; and now and then any value at all
// (infinities, NaNs, small ones: those go to writeFixed).
long double wideValue(Random& r) {
    const bool negative = r.chance(30);
    long double v = 0.0L;
    switch (r.below(8)) {
    case 0: {
        std::string text(1, static_cast<char>('1' + r.below(9)));
        text += '.';
        appendDigits(text, r, 1 + r.below(r.chance(50) ? 6 : 18));
        text += r.chance(50) ? "e+" : "E";
        text += std::to_string(r.below(46));
        v = parsedText(text);
        if (r.chance(60)) {
            v = static_cast<double>(v);
        }
        break;
    }
    case 1: {
        const std::uint64_t n = (r.next() >> r.below(45)) | (std::uint64_t{1} << 20);
        v = r.chance(50) ? static_cast<long double>(static_cast<double>(n))
                         : static_cast<long double>(n);
        break;
    }
    case 2: v = from80(r.next(), static_cast<std::uint16_t>(16383 + 20 + r.below(111))); break;
    case 3: {
        std::uint64_t bits = (r.next() & ((std::uint64_t{1} << 52) - 1)) |
                             (std::uint64_t{1023 + 20 + r.below(111)} << 52);
        double d;
        std::memcpy(&d, &bits, 8);
        v = d;
        break;
    }
    case 4: {
        std::string text(1, static_cast<char>('1' + r.below(9)));
        appendDigits(text, r, 6 + r.below(11));
        text += '.';
        appendDigits(text, r, 2);
        text += r.chance(80) ? "5" : "4999";
        v = nudged(parsedText(text), r, 3);
        break;
    }
    case 5: {
        static const char* const mantissas[] = {"9.999999999999999999",
                                                "9.9999999999999999949",
                                                "9.99999999999999999951",
                                                "1",
                                                "1.000000000000000000049",
                                                "1.5999999999999999999",
                                                "1.6",
                                                "1.0000000005",
                                                "9.9999995",
                                                "9.99999995",
                                                "9.999999999999995",
                                                "9.9999999999999995"};
        std::string text = mantissas[r.below(sizeof mantissas / sizeof *mantissas)];
        text += 'e';
        text += std::to_string(6 + r.below(32));
        v = nudged(parsedText(text), r, 4);
        break;
    }
    case 6: v = from80(r.next(), static_cast<std::uint16_t>(r.next())); break;
    default: {
        // Integer doubles of 2^53 and more: D from a scaling past 10^16.
        const std::uint64_t n = r.next() | (std::uint64_t{1} << 63);
        v = std::ldexp(static_cast<long double>(static_cast<double>(n)),
                       static_cast<int>(r.below(60)) - 10);
        break;
    }
    }
    return negative ? -v : v;
}

// writeFixed's field of a value of 2^20 and more (as the run writes any
// such value that no written number decides), against the step-by-step formatting right-aligned in 8 characters, put at
// any place of the buffer (so that some go out across its end).
bool compareWideFixed(std::uint64_t count, Random& r) {
    soucet::TextFile field = fieldFile(collectBlock);
    std::uint64_t wide = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const long double v = wideValue(r);
        const std::uint32_t place = r.below(soucet::textBufferSize);
        std::memset(field.buffer, '#', place);
        field.position = place;
        wideSink.clear();
        const std::string expected = std::string(place, '#') + formattedField(soucet::ext(v));
        soucet::writeFixed(field, soucet::ext(v), 8, 2);
        const std::string echoed =
            wideSink + std::string(reinterpret_cast<const char*>(field.buffer), field.position);
        if (echoed != expected) {
            std::fprintf(stderr, "writeFixed differs on %La: \"%s\", formatted \"%s\"\n", v,
                         echoed.c_str() + place, expected.c_str() + place);
            return false;
        }
        wide += std::isfinite(v) && std::fabs(v) >= 0x1p20L && std::fabs(v) < 1e36L ? 1 : 0;
    }
    std::printf("writeFixed from 2^20: %" PRIu64 " values (%" PRIu64
                " finite from 2^20 to 10^36), the fields of the formatting\n",
                count, wide);
    return true;
}

// The token that writes the number: the digits with the full stop placed,
// then the exponent when it is not 0.
std::string tokenOf(const soucet::WrittenNumber& written) {
    // Built from the end: the digits with enough leading zeros, one by one.
    char text[64];
    char* p = text + sizeof text;
    if (written.exponent != 0) {
        const std::string exponent = std::to_string(written.exponent);
        p -= exponent.size();
        std::memcpy(p, exponent.data(), exponent.size());
        *--p = (written.exponent & 1) != 0 ? 'e' : 'E';
    }
    std::uint64_t digits = written.digits;
    for (std::int32_t place = 0; place == 0 || digits != 0 || place <= written.fractionDigits;
         ++place) {
        if (place == written.fractionDigits && place > 0) {
            *--p = '.';
        }
        *--p = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    if (written.negative) {
        *--p = '-';
    }
    return std::string(p, text + sizeof text);
}

// The value line's field of a written number as the run makes it
// (appendEntryField), against the step-by-step formatting of the value the
// step-by-step reading stores.  False on a difference; `taken` counts the
// numbers whose digits decide the cents (centsFromWrittenDigits), `formatted`
// the others, `halfCents` the written half cents among them.
bool compareWritten(const soucet::WrittenNumber& written, soucet::TextFile& field,
                    std::uint64_t& taken, std::uint64_t& formatted, std::uint64_t& halfCents) {
    std::uint32_t cents = 0;
    const bool fromDigits = soucet::centsFromWrittenDigits(written, cents);
    const std::string token = tokenOf(written);
    const std::u16string wide(token.begin(), token.end());
    const soucet::DecimalResult parsed = soucet::parseDecimalReference(wide);
    const double stored = soucet::storeAsDouble(parsed.value);
    const std::string expected = formattedField(soucet::Extended(stored));
    field.position = 0;
    soucet::appendEntryField(field, stored, written);
    if (!fromDigits && written.fractionDigits >= 0) {
        const std::int32_t power = written.exponent - written.fractionDigits + 2;
        std::uint64_t unit = 1;
        for (std::int32_t k = power; k < 0 && k > -19; ++k) {
            unit *= 10;
        }
        halfCents += power < 0 && power > -19 && written.digits % unit == unit / 2 ? 1 : 0;
    }
    const std::string echoed(reinterpret_cast<const char*>(field.buffer), field.position);
    if (parsed.position != 0 || echoed != expected) {
        std::fprintf(stderr, "written \"%s\": %s \"%s\", formatted \"%s\"\n", token.c_str(),
                     fromDigits ? "digits" : "stored", echoed.c_str(), expected.c_str());
        return false;
    }
    ++(fromDigits ? taken : formatted);
    return true;
}

// Every number with at most two decimals and fewer than 10^8 cents (every
// sign, decimal count and digits, or one in `stride` of them): all of them
// are taken.
bool compareWrittenCents(std::uint64_t stride) {
    soucet::TextFile field = fieldFile(dropBlock);
    std::uint64_t compared = 0;
    for (const bool negative : {false, true}) {
        for (std::int32_t decimals = 0; decimals <= 2; ++decimals) {
            const std::uint64_t below = decimals == 2   ? 100000000
                                        : decimals == 1 ? 10000000
                                                        : 1000000;
            for (std::uint64_t digits = 0; digits < below; digits += stride) {
                const std::uint64_t before = compared;
                std::uint64_t formatted = 0;
                std::uint64_t halfCents = 0;
                if (!compareWritten({digits, decimals, negative, 0}, field, compared, formatted,
                                    halfCents)) {
                    return false;
                }
                if (compared == before) {
                    std::fprintf(stderr, "written %" PRIu64 " with %d decimals: not taken\n",
                                 digits, decimals);
                    return false;
                }
            }
        }
    }
    std::printf("appendCentsField: %" PRIu64
                " written numbers with at most 2 decimals (one in %" PRIu64
                "), the fields of their stored values\n",
                compared, stride);
    return true;
}

// Random written numbers of every shape centsFromWrittenDigits meets: 0 to 18
// decimals, exponents from -40 to 40 or none, digits of any length, and
// digits a few units from a half cent and on it.
bool compareWrittenNumbers(std::uint64_t count, Random& r) {
    soucet::TextFile field = fieldFile(dropBlock);
    std::uint64_t taken = 0;
    std::uint64_t formatted = 0;
    std::uint64_t nearHalf = 0;
    std::uint64_t halfCents = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        soucet::WrittenNumber w;
        w.negative = r.chance(30);
        w.fractionDigits = static_cast<std::int32_t>(r.chance(60) ? r.below(6) : r.below(19));
        w.exponent = r.chance(60) ? 0 : static_cast<std::int32_t>(r.below(81)) - 40;
        const std::int32_t power = w.exponent - w.fractionDigits + 2;
        const std::uint32_t length = 1 + r.below(19);  // digits: 10^19 < 2^64
        std::uint64_t limit = 1;
        for (std::uint32_t k = 0; k < length; ++k) {
            limit *= 10;
        }
        w.digits = r.next() % limit;
        if (power < 0 && power >= -18 && r.chance(50)) {
            // Near or on a half cent: q cents and a half, moved by -3 to 3.
            std::uint64_t unit = 1;
            for (std::int32_t k = 0; k < -power; ++k) {
                unit *= 10;
            }
            const std::uint64_t quotient = r.next() % (r.chance(50) ? 1000 : 100000000);
            if (quotient < (10000000000000000000ULL - unit) / unit) {
                w.digits = quotient * unit + unit / 2 + r.below(7) - 3;
                nearHalf += 1;
            }
        }
        if (w.digits >= 10000000000000000000ULL) {
            w.digits = 0;  // underflowed below a zero quotient
        }
        if (!compareWritten(w, field, taken, formatted, halfCents)) {
            return false;
        }
    }
    std::printf("centsFromWrittenDigits: %" PRIu64 " random written numbers (%" PRIu64
                " near a half cent), %" PRIu64 " taken, %" PRIu64 " others (%" PRIu64
                " written half cents), the fields of their stored values\n",
                count, nearHalf, taken, formatted, halfCents);
    return true;
}

// Written whole numbers from 2^20 on, as appendWrittenWholeField meets them:
// digits of 1 to 19 places (and near the limit where N * 5^s reaches 2^53),
// 0 to 18 decimals, exponents from 0 to 45; when taken, its field against
// the step-by-step formatting of the value the step-by-step reading stores.
bool compareWrittenWide(std::uint64_t count, Random& r) {
    soucet::TextFile field = fieldFile(dropBlock);
    std::uint64_t taken = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        soucet::WrittenNumber w;
        w.negative = r.chance(30);
        w.fractionDigits = static_cast<std::int32_t>(r.chance(70) ? r.below(7) : r.below(19));
        w.exponent = static_cast<std::int32_t>(r.below(46));
        const std::int32_t scale = w.exponent - w.fractionDigits;
        const std::uint32_t length = 1 + r.below(19);
        std::uint64_t limit = 1;
        for (std::uint32_t k = 0; k < length; ++k) {
            limit *= 10;
        }
        w.digits = r.next() % limit;
        if (scale >= 0 && scale <= 22 && r.chance(30)) {
            // On and next to the largest N with N * 5^s below 2^53.
            std::uint64_t power = 1;
            for (std::int32_t k = 0; k < scale; ++k) {
                power *= 5;
            }
            w.digits = ((std::uint64_t{1} << 53) - 1) / power + r.below(5) - 2;
        }
        field.position = 0;
        if (!soucet::appendWrittenWholeField(field, w)) {
            if (field.position != 0) {
                std::fprintf(stderr, "written \"%s\": not taken, yet written\n",
                             tokenOf(w).c_str());
                return false;
            }
            continue;
        }
        const std::string token = tokenOf(w);
        const soucet::DecimalResult parsed =
            soucet::parseDecimalReference(std::u16string(token.begin(), token.end()));
        const double stored = soucet::storeAsDouble(parsed.value);
        const std::string expected = formattedField(soucet::Extended(stored));
        const std::string echoed(reinterpret_cast<const char*>(field.buffer), field.position);
        if (parsed.position != 0 || echoed != expected) {
            std::fprintf(stderr, "written \"%s\": wide field \"%s\", formatted \"%s\"\n",
                         token.c_str(), echoed.c_str(), expected.c_str());
            return false;
        }
        ++taken;
    }
    std::printf("appendWrittenWholeField: %" PRIu64 " written numbers, %" PRIu64
                " taken, the fields of their stored values\n",
                count, taken);
    return true;
}

// Tokens as the reader meets them with their characters (at most 16, any
// sign, leading zeros, 0 to 14 decimals, tails near and on a half cent and
// carries), their field from their own characters against the step-by-step
// formatting of the value the step-by-step reading stores; a written half
// cent must be one that centsFromWrittenDigits does not take either; and
// each token's field as the run makes it (appendEntryField).
bool compareWrittenText(std::uint64_t count, Random& r) {
    static const char* const tails[] = {"5",   "50",  "500", "5000",    "49",      "51",
                                        "499", "501", "9",   "95",      "995",     "0",
                                        "00",  "4",   "6",   "5000000", "4999999", "5000001"};
    std::uint64_t taken = 0;
    std::uint64_t longTaken = 0;
    std::uint64_t paddedLong = 0;
    std::uint64_t halfCents = 0;
    soucet::TextFile entryFile = fieldFile(dropBlock);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string token;
        const std::uint32_t sign = r.below(10);
        token += sign == 0 ? "+" : sign < 4 ? "-" : "";
        if (r.chance(10)) {
            token += '0';
        }
        std::string digits;
        appendDigits(digits, r, r.chance(50) ? r.below(7) : r.below(9));
        token += digits;
        if (r.chance(80)) {
            token += '.';
            std::string decimals;
            appendDigits(decimals, r, r.below(3));
            if (r.chance(50)) {
                decimals += tails[r.below(sizeof tails / sizeof *tails)];
            }
            if (r.chance(10)) {
                decimals.clear();
                appendDigits(decimals, r, r.below(15));
            }
            token += decimals;
        }
        const std::size_t longest = r.chance(50) ? 8 : 16;
        if (token.size() > longest) {
            token.resize(longest);
        }
        // In a buffer with a blank after it and any bytes after that.
        std::string buffer = token + (r.chance(50) ? "\r\n" : " ");
        while (buffer.size() < 32) {
            buffer += static_cast<char>('0' + r.below(10));
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
        soucet::PlainToken plain{};
        if (soucet::readShortTokenFast(bytes, static_cast<std::uint32_t>(buffer.size()), plain) !=
            soucet::ShortReading::plain) {
            continue;
        }
        soucet::WrittenNumber written;
        soucet::setWrittenBy(written, plain);
        written.length = plain.length;
        written.text = soucet::loadLittleEndian64(bytes);
        written.textHigh = soucet::loadLittleEndian64(bytes + 8);
        std::uint64_t field = 0;
        std::uint64_t fieldHigh = 0;
        const std::uint32_t shown = soucet::fieldFromWrittenText(written, field, fieldHigh);
        if (shown == soucet::writtenHalfCent) {
            std::uint32_t cents = 0;
            if (soucet::centsFromWrittenDigits(written, cents)) {
                std::fprintf(stderr, "written text \"%s\": a half cent that its digits decide\n",
                             token.c_str());
                return false;
            }
            ++halfCents;
            continue;
        }
        const std::u16string wide(buffer.begin(), buffer.begin() + plain.length);
        const soucet::DecimalResult parsed = soucet::parseDecimalReference(wide);
        const double stored = soucet::storeAsDouble(parsed.value);
        const std::string expected = formattedField(soucet::Extended(stored));
        entryFile.position = 0;
        soucet::appendEntryField(entryFile, stored, written);
        if (parsed.position != 0 ||
            expected !=
                std::string(reinterpret_cast<const char*>(entryFile.buffer), entryFile.position)) {
            std::fprintf(stderr, "written text \"%s\": entry field \"%.*s\", formatted \"%s\"\n",
                         token.c_str(), static_cast<int>(entryFile.position),
                         reinterpret_cast<const char*>(entryFile.buffer), expected.c_str());
            return false;
        }
        if (shown == 0) {
            continue;
        }
        char echoed[16];
        soucet::storeLittleEndian64(echoed, field);
        soucet::storeLittleEndian64(echoed + 8, fieldHigh);
        if (parsed.position != 0 || shown > 10 || expected != std::string(echoed, shown)) {
            std::fprintf(stderr, "written text \"%s\": field \"%.*s\", formatted \"%s\"\n",
                         token.c_str(), static_cast<int>(shown), echoed, expected.c_str());
            return false;
        }
        ++taken;
        longTaken += plain.length > 8 ? 1 : 0;
        paddedLong += shown > 8 && plain.fractionDigits < 2 ? 1 : 0;
    }
    std::printf("fieldFromWrittenText: %" PRIu64 " tokens, %" PRIu64
                " fields from their characters (%" PRIu64
                " of tokens of 9 to 16 characters, %" PRIu64
                " of 9 or 10 with zeros added to 0 or 1 decimals), the fields of their stored"
                " values; %" PRIu64 " written half cents, none taken by their digits\n",
                count, taken, longTaken, paddedLong, halfCents);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000000ULL;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261215ULL;
    // The program's own floating-point settings.
    soucet::platform::hostPlatform().setFloatingPointMode();
    Random r{seed};
    std::printf("seed %" PRIu64 "\n", seed);
    std::fflush(stdout);
    using Comparison = bool (*)(std::uint64_t, Random&);
    for (const Comparison compare :
         {compareParser, compareFormatter, compareStoredFields, compareWideFixed,
          compareWrittenWide, compareWrittenNumbers, compareWrittenText}) {
        if (!compare(count, r)) {
            return 1;
        }
        std::fflush(stdout);
    }
    // About 222 million numbers in all: one in two in a full run.
    constexpr std::uint64_t allWritten = 222000000;
    const std::uint64_t stride =
        std::max<std::uint64_t>(1, allWritten / std::max<std::uint64_t>(count, 1));
    if (!compareWrittenCents(stride)) {
        return 1;
    }
    return 0;
}
