// Fuzz target: the program's arithmetic on a measurement file's tokens in
// the x87 build and in the software build of the core library, side by side
// in one process (the software copy has its namespace renamed).
//
// Input: any bytes, cut into tokens at blanks (bytes 0 to 32) as the reader
// cuts them, each at most 64 bytes, at most 256 tokens.  For each token, as
// the run takes it: the parse (value bits, fault position, overflow
// failure), the 80-bit value formatted (the report's field, the scientific
// form, a long fixed form), then for a valid number the store to double
// (bits, overflow failure), its field (formatted, and as the run
// writes it), and the new total (bits, overflow or
// invalid-operation failure).  The first failure ends the file, as it ends
// the run; the totals' fields close it.
//
// Checked: every one of those is the same in both builds, so that the same
// report lines come out and the same failure comes after them.
#include "fuzz_check.h"
#include "pipeline_types.h"

#define SOUCET_BRIDGE x87_bridge
#include "pipeline_bridge.h"
#undef SOUCET_BRIDGE
#define SOUCET_BRIDGE soft_bridge
#include "pipeline_bridge.h"
#undef SOUCET_BRIDGE

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t maxTokenLength = 64;
constexpr int maxTokens = 256;
constexpr std::size_t roomForText = 255 + 8;

std::string shown(const std::uint8_t* bytes, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, bytes[i] >= 33 && bytes[i] < 127 ? "%c" : "\\x%02x",
                      bytes[i]);
        out += hex;
    }
    return out;
}

const char* faultName(fuzz_pipeline::Fault f) {
    return f == fuzz_pipeline::Fault::none       ? "none"
           : f == fuzz_pipeline::Fault::overflow ? "overflow"
                                                 : "invalid operation";
}

// The same text from both builds' formatting.
void compareTexts(const fuzz_pipeline::Value& value, std::int32_t width, std::int32_t decimals,
                  const std::string& token) {
    char hard[roomForText];
    char soft[roomForText];
    const std::size_t a = x87_bridge::format(value, width, decimals, hard);
    const std::size_t b = soft_bridge::format(value, width, decimals, soft);
    FUZZ_CHECK(a == b && std::memcmp(hard, soft, a) == 0,
               "token \"%s\", width %d, decimals %d: x87 \"%.*s\", software \"%.*s\"",
               token.c_str(), width, decimals, static_cast<int>(a), hard, static_cast<int>(b),
               soft);
}

void compareDoubleTexts(std::uint64_t bits, std::int32_t width, std::int32_t decimals,
                        const std::string& what) {
    char hard[roomForText];
    char soft[roomForText];
    const std::size_t a = x87_bridge::formatDouble(bits, width, decimals, hard);
    const std::size_t b = soft_bridge::formatDouble(bits, width, decimals, soft);
    FUZZ_CHECK(a == b && std::memcmp(hard, soft, a) == 0,
               "%s %016" PRIx64 ": x87 \"%.*s\", software \"%.*s\"", what.c_str(), bits,
               static_cast<int>(a), hard, static_cast<int>(b), soft);
}

// The value line's field of a stored value that no written number decides,
// as the run makes it, the same in both builds and the formatting's field right-aligned in 8 characters.
void compareStoredFields(std::uint64_t bits, const std::string& token) {
    char hard[roomForText];
    char soft[roomForText];
    char formatted[roomForText];
    const std::size_t a = x87_bridge::storedField(bits, hard);
    const std::size_t b = soft_bridge::storedField(bits, soft);
    const std::size_t c = x87_bridge::formatDouble(bits, 8, 2, formatted);
    const std::string expected = std::string(c < 8 ? 8 - c : 0, ' ') + std::string(formatted, c);
    FUZZ_CHECK(std::string(hard, a) == expected && std::string(soft, b) == expected,
               "token \"%s\" stored: field x87 \"%.*s\", software \"%.*s\", formatted "
               "\"%s\"",
               token.c_str(), static_cast<int>(a), hard, static_cast<int>(b), soft,
               expected.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    x87_bridge::setMode();
    soft_bridge::setMode();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t totalHard = 0;  // +0.0
    std::uint64_t totalSoft = 0;
    std::size_t at = 0;
    for (int tokens = 0; tokens < maxTokens; ++tokens) {
        while (at < size && data[at] <= ' ') {
            ++at;
        }
        if (at == size) {
            break;
        }
        const std::uint8_t* token = data + at;
        std::size_t length = 0;
        while (at < size && data[at] > ' ' && length < maxTokenLength) {
            ++at;
            ++length;
        }
        const std::string text = shown(token, length);

        const fuzz_pipeline::Parsed hard = x87_bridge::parse(token, length);
        const fuzz_pipeline::Parsed soft = soft_bridge::parse(token, length);
        FUZZ_CHECK(hard == soft,
                   "token \"%s\": x87 %c[%04" PRIx32 ":%016" PRIx64
                   "] position %d fault %s, "
                   "software %c[%04" PRIx32 ":%016" PRIx64 "] position %d fault %s",
                   text.c_str(), hard.value.negative ? '-' : '+', hard.value.exponent,
                   hard.value.significand, hard.position, faultName(hard.fault),
                   soft.value.negative ? '-' : '+', soft.value.exponent, soft.value.significand,
                   soft.position, faultName(soft.fault));
        if (hard.fault != fuzz_pipeline::Fault::none) {
            return 0;  // the run ends with this failure in both
        }
        compareTexts(hard.value, 8, 2, text);
        compareTexts(hard.value, 0, -1, text);
        compareTexts(hard.value, 0, 30, text);
        if (hard.position != 0) {
            continue;  // a bad entry: its line shows 0.00
        }

        const fuzz_pipeline::Stored storedHard = x87_bridge::store(hard.value);
        const fuzz_pipeline::Stored storedSoft = soft_bridge::store(soft.value);
        FUZZ_CHECK(storedHard == storedSoft,
                   "token \"%s\" stored: x87 %016" PRIx64 " fault %s, software %016" PRIx64
                   " fault %s",
                   text.c_str(), storedHard.bits, faultName(storedHard.fault), storedSoft.bits,
                   faultName(storedSoft.fault));
        // A plain token as the entry loop stores it (the software build's
        // quick stores), against the x87's store of its parsed value.
        bool plainHard = false;
        bool plainSoft = false;
        const fuzz_pipeline::Stored tokenHard =
            x87_bridge::storePlainToken(token, length, plainHard);
        const fuzz_pipeline::Stored tokenSoft =
            soft_bridge::storePlainToken(token, length, plainSoft);
        FUZZ_CHECK(plainHard == plainSoft, "token \"%s\": plain in one build only", text.c_str());
        if (plainHard) {
            FUZZ_CHECK(tokenHard == storedHard && tokenSoft == storedHard,
                       "plain token \"%s\" stored: x87 %016" PRIx64 ", software %016" PRIx64
                       ", the parsed value's store %016" PRIx64,
                       text.c_str(), tokenHard.bits, tokenSoft.bits, storedHard.bits);
        }
        if (storedHard.fault != fuzz_pipeline::Fault::none) {
            return 0;
        }
        compareDoubleTexts(storedHard.bits, 8, 2, "field of " + text);
        compareStoredFields(storedHard.bits, text);

        const fuzz_pipeline::Stored sumHard = x87_bridge::addToTotal(totalHard, storedHard.bits);
        const fuzz_pipeline::Stored sumSoft = soft_bridge::addToTotal(totalSoft, storedSoft.bits);
        FUZZ_CHECK(sumHard == sumSoft,
                   "total %016" PRIx64 " + \"%s\": x87 %016" PRIx64
                   " fault %s, software %016" PRIx64 " fault %s",
                   totalHard, text.c_str(), sumHard.bits, faultName(sumHard.fault), sumSoft.bits,
                   faultName(sumSoft.fault));
        if (sumHard.fault != fuzz_pipeline::Fault::none) {
            return 0;
        }
        totalHard = sumHard.bits;
        totalSoft = sumSoft.bits;
    }
    compareDoubleTexts(totalHard, 8, 2, "the total");
    return 0;
}
