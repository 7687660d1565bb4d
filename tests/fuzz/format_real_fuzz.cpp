// Fuzz target: formatReal on any canonical 80-bit value, width and decimal
// count.
//
// Input: 10 bytes of the value (little-endian significand, then sign and
// exponent), 4 bytes of width, 4 bytes of decimals; missing bytes are zero.
// The first 8 bytes also make a double for the program's own field (width 8,
// 2 decimals).
//
// Checked:
// - the text is byte for byte the one of formatRealReference, the formatting
//   of the whole 19-digit string digit by digit, for any value, width and
//   decimal count;
// - the length is 1 to 255, whatever the arguments;
// - infinities and NaN read back as what they are;
// - decimals >= 0 and a finite magnitude below 2^120 give the fixed form:
//   an optional minus, the integer digits without leading zeros, and exactly
//   min(decimals, 216) decimals; read back with strtold it lies within half a
//   unit of the last decimal of the exact value, plus 10^-17 * max(|v|, 1)
//   for the 18-digit string it is rounded from;
// - otherwise the scientific form: sign or space, one non-zero digit (unless
//   the value is zero), a full stop, the digit count the width gives (2 to 18)
//   in all, E, the exponent's sign and four digits; read back it lies within
//   half a unit of its last digit, relative, plus the same 10^-17;
// - the program's field: a finite double below 2^120 in magnitude, with 2
//   decimals, reads back within 0.005 plus 10^-17 * max(|x|, 1); any double
//   gets the bytes of the formatting as the run makes the field of a value
//   that no written number decides (appendEntryField), and the double and
//   the 80-bit value from writeFixed too, at any place in the buffer.
#include "fuzz_check.h"
#include "output/format_real.h"
#include "output/entry_field.h"
#include "platform/platform.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using soucet::fuzz::canonical80;

constexpr long double fixedLimit = 0x1p120L;
constexpr std::int32_t maxDecimals = 216;
constexpr long double stringSlack = 1e-17L;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text read back; fails the run unless strtold takes all of it.
long double readBack(const std::string& text) {
    char* end = nullptr;
    long double r = std::strtold(text.c_str(), &end);
    FUZZ_CHECK(end == text.c_str() + text.size(), "\"%s\" is not read whole", text.c_str());
    return r;
}

void checkFixed(const std::string& text, long double v, std::int32_t decimals) {
    const std::int32_t shown = std::min(decimals, maxDecimals);
    std::size_t i = text[0] == '-' ? 1 : 0;
    const std::size_t integerStart = i;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
    }
    const std::size_t integerDigits = i - integerStart;
    FUZZ_CHECK(integerDigits >= 1, "%La: \"%s\" has no integer digit", v, text.c_str());
    FUZZ_CHECK(integerDigits == 1 || text[integerStart] != '0', "%La: \"%s\" has a leading zero", v,
               text.c_str());
    if (shown > 0) {
        FUZZ_CHECK(i < text.size() && text[i] == '.', "%La: \"%s\" has no full stop", v,
                   text.c_str());
        ++i;
        const std::size_t fractionStart = i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
        }
        FUZZ_CHECK(i - fractionStart == static_cast<std::size_t>(shown),
                   "%La: \"%s\" does not have %d decimals", v, text.c_str(), shown);
    }
    FUZZ_CHECK(i == text.size(), "%La: \"%s\" is not in the fixed form", v, text.c_str());

    const long double r = readBack(text);
    const long double allowed =
        0.5L * std::pow(10.0L, -shown) + stringSlack * std::max(std::fabs(v), 1.0L);
    FUZZ_CHECK(std::fabs(r - v) <= allowed, "%La with %d decimals: \"%s\" is %Lg away", v, shown,
               text.c_str(), std::fabs(r - v));
}

void checkScientific(const std::string& text, long double v, std::int32_t width) {
    const auto digits =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{width} - 8, 2, 18));
    const std::size_t length = static_cast<std::size_t>(digits) + 8;
    FUZZ_CHECK(text.size() == length, "%La, width %d: \"%s\" is not %zu long", v, width,
               text.c_str(), length);
    bool form = (text[0] == ' ' || text[0] == '-') && isDigit(text[1]) && text[2] == '.';
    for (std::int32_t k = 0; k < digits - 1; ++k) {
        form = form && isDigit(text[3 + static_cast<std::size_t>(k)]);
    }
    const std::size_t e = 2 + static_cast<std::size_t>(digits);
    form = form && text[e] == 'E' && (text[e + 1] == '+' || text[e + 1] == '-');
    for (std::size_t k = e + 2; k < length; ++k) {
        form = form && isDigit(text[k]);
    }
    FUZZ_CHECK(form, "%La, width %d: \"%s\" is not in the scientific form", v, width, text.c_str());
    FUZZ_CHECK(v == 0.0L || text[1] != '0', "%La: \"%s\" starts with a zero digit", v,
               text.c_str());

    const long double r = readBack(text);
    // Subnormals read back with their own coarse spacing, and the largest
    // values may round up past the range: for those only the form is checked.
    if (std::fabs(v) >= LDBL_MIN * 0x1p64L && std::isfinite(r)) {
        const long double allowed =
            (0.5L * std::pow(10.0L, 1 - digits) + stringSlack) * std::fabs(v);
        FUZZ_CHECK(std::fabs(r - v) <= allowed, "%La, %d digits: \"%s\" is %Lg away", v, digits,
                   text.c_str(), std::fabs(r - v));
    }
}

std::string format(long double value, std::int32_t width, std::int32_t decimals) {
    // Exactly the room the caller promises: AddressSanitizer stops any write
    // past it.
    char out[soucet::maxRealTextLength];
    const std::size_t length = soucet::formatReal(soucet::ext(value), width, decimals, out);
    FUZZ_CHECK(length >= 1 && length <= soucet::maxRealTextLength,
               "%La, width %d, decimals %d: length %zu", value, width, decimals, length);
    char reference[soucet::maxRealTextLength];
    const std::size_t referenceLength =
        soucet::formatRealReference(soucet::ext(value), width, decimals, reference);
    FUZZ_CHECK(length == referenceLength && std::memcmp(out, reference, length) == 0,
               "%La, width %d, decimals %d: \"%.*s\", step by step \"%.*s\"", value, width,
               decimals, static_cast<int>(length), out, static_cast<int>(referenceLength),
               reference);
    return std::string(out, length);
}

// A field in a file of its own whose buffer is only looked at.
std::int32_t dropBlock(soucet::TextFile& file) {
    file.position = 0;
    return 0;
}

// What such a file has written out, block after block.
std::string sink;

std::int32_t collectBlock(soucet::TextFile& file) {
    sink.append(reinterpret_cast<const char*>(file.buffer), file.position);
    file.position = 0;
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    soucet::platform::hostPlatform().setFloatingPointMode();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bytes[18] = {};
    std::memcpy(bytes, data, std::min(size, sizeof bytes));
    const long double v = canonical80(bytes);
    std::int32_t width = 0;
    std::int32_t decimals = 0;
    std::memcpy(&width, bytes + 10, 4);
    std::memcpy(&decimals, bytes + 14, 4);

    const std::string text = format(v, width, decimals);
    if (std::isnan(v)) {
        FUZZ_CHECK(std::isnan(readBack(text)), "NaN: \"%s\"", text.c_str());
    } else if (std::isinf(v)) {
        FUZZ_CHECK(readBack(text) == v, "%La: \"%s\"", v, text.c_str());
    } else if (decimals >= 0 && std::fabs(v) < fixedLimit) {
        checkFixed(text, v, decimals);
    } else {
        checkScientific(text, v, width);
    }

    double x = 0.0;
    std::memcpy(&x, bytes, sizeof x);
    if (std::isfinite(x) && std::fabs(x) < 0x1p120) {
        const long double widened = x;
        const std::string field = format(widened, 8, 2);
        // Within 0.005 plus the slack, as any fixed form with 2 decimals.
        checkFixed(field, widened, 2);
    }
    {
        // The entry's field written from the stored double: the same bytes
        // as the formatting, right-aligned in 8 characters.
        soucet::TextFile file;
        file.mode = soucet::FileMode::output;
        file.transfer = dropBlock;
        soucet::appendEntryField(file, x, soucet::WrittenNumber{});
        const std::string field = format(x, 8, 2);
        const std::string expected =
            std::string(field.size() < 8 ? 8 - field.size() : 0, ' ') + field;
        const std::string written(reinterpret_cast<const char*>(file.buffer), file.position);
        FUZZ_CHECK(written == expected, "%a: entry field \"%s\", formatted \"%s\"", x,
                   written.c_str(), expected.c_str());
    }
    // writeFixed's field of the 80-bit value and of the double, at a place in
    // the buffer from the last byte: the bytes of the formatting.
    for (const long double value : {v, static_cast<long double>(x)}) {
        soucet::TextFile file;
        file.mode = soucet::FileMode::output;
        file.transfer = collectBlock;
        sink.clear();
        const std::uint32_t place = bytes[17] % soucet::textBufferSize;
        std::memset(file.buffer, '#', place);
        file.position = place;
        soucet::writeFixed(file, soucet::ext(value), 8, 2);
        const std::string field = format(value, 8, 2);
        const std::string expected = std::string(place, '#') +
                                     std::string(field.size() < 8 ? 8 - field.size() : 0, ' ') +
                                     field;
        const std::string written =
            sink + std::string(reinterpret_cast<const char*>(file.buffer), file.position);
        FUZZ_CHECK(written == expected, "%La: writeFixed \"%s\", formatted \"%s\"", value,
                   written.c_str() + place, expected.c_str() + place);
    }
    return 0;
}
