// The report's fields of real values over an in-memory platform: every way
// the value line's field is made, and the entry point that chooses among
// them, against the step-by-step formatting of the stored value.
#include "output/entry_field.h"

#include "input/decimal.h"
#include "input/text_file.h"
#include "output/format_real.h"
#include "run/totaling_run.h"
#include "support/extended_values.h"
#include "support/output_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>

namespace soucet {
namespace {

using test::formattedField;
using ValueFieldTest = test::OutputTest;

// The token of a written number as written: the digits with the full stop
// placed, the sign and the exponent.
std::string writtenToken(const WrittenNumber& written) {
    std::string text = std::to_string(written.digits);
    const auto places = static_cast<std::size_t>(written.fractionDigits);
    if (places > 0) {
        if (text.size() <= places) {
            text = std::string(places + 1 - text.size(), '0') + text;
        }
        text = text.substr(0, text.size() - places) + "." + text.substr(text.size() - places);
    }
    // Appended piece by piece: GCC 12 warns falsely about a text put in
    // front of a string.
    std::string token = written.negative ? "-" : "";
    token += text;
    if (written.exponent != 0) {
        token += "e";
        token += std::to_string(written.exponent);
    }
    return token;
}

// The double the step-by-step reading stores for a valid token.
double storedValue(const std::string& text) {
    const DecimalResult parsed = parseDecimalReference(std::u16string(text.begin(), text.end()));
    EXPECT_EQ(parsed.position, 0) << text;
    return storeAsDouble(parsed.value);
}

// The field of a written number from its digits, against the field of its
// stored value as the step-by-step formatting gives it: for the short
// numbers of every sign and decimal count (each from 0 to 29,999, then a
// stride through the rest), with exponents, near and on half cents, and at
// the limits.
TEST_F(ValueFieldTest, CentsFromWrittenDigitsAreTheFieldOfTheStoredValue) {
    std::string expected;
    std::size_t fields = 0;
    auto check = [&](std::uint64_t digits, std::int32_t decimals, bool negative,
                     std::int32_t exponent) {
        const WrittenNumber written{digits, decimals, negative, exponent};
        std::uint32_t cents = 0;
        if (!centsFromWrittenDigits(written, cents)) {
            return;
        }
        const std::string text = writtenToken(written);
        const std::string formatted = formattedField(Extended(storedValue(text)));
        expected += formatted + formatted;
        appendCentsField(standardOutput, cents, negative);
        EXPECT_TRUE(appendWrittenDigitsField(standardOutput, written));  // as the run writes it
        ++fields;
    };
    for (bool negative : {false, true}) {
        for (std::int32_t decimals = 0; decimals <= 4; ++decimals) {
            for (std::uint64_t digits = 0; digits < 30000; ++digits) {
                check(digits, decimals, negative, 0);
            }
            for (std::uint64_t digits = 30000; digits < 100000000; digits += 9973) {
                check(digits, decimals, negative, 0);
            }
            for (std::uint64_t digits : {9999ULL, 99999ULL, 999999ULL, 9999999ULL, 99999999ULL}) {
                check(digits, decimals, negative, 0);
            }
        }
        // Exponent forms, and numbers a few units from a half cent.
        for (std::int32_t exponent = -45; exponent <= 10; ++exponent) {
            for (std::uint64_t digits :
                 {0ULL, 1ULL, 366ULL, 7214ULL, 123456ULL, 99999999ULL, 9999999999999999999ULL}) {
                check(digits, 3, negative, exponent);
            }
        }
        for (std::int32_t decimals = 3; decimals <= 18; ++decimals) {
            std::uint64_t unit = 1;
            for (std::int32_t k = 2; k < decimals; ++k) {
                unit *= 10;
            }
            for (std::uint64_t cents : {0ULL, 14ULL, 267ULL, 100ULL, 99999ULL}) {
                for (std::int64_t step = -2; step <= 2; ++step) {
                    const std::uint64_t digits =
                        cents * unit + unit / 2 + static_cast<std::uint64_t>(step);
                    if (digits < 10000000000000000000ULL) {
                        check(digits, decimals, negative, 0);
                    }
                }
            }
        }
    }
    flushOutput(standardOutput);
    EXPECT_EQ(takeIoError(), 0);
    ASSERT_EQ(out().output.size(), expected.size());
    EXPECT_GT(fields, 300000U);
    for (std::size_t i = 0; i < expected.size(); i += 64) {
        ASSERT_EQ(out().output.substr(i, 64), expected.substr(i, 64)) << "at byte " << i;
    }
}

// A written half cent, from its stored double's bits: its field against the
// field of the stored value, for every half cent with 3 decimals up to
// 30,000 and a stride through the rest, with more decimals and in exponent
// form.  Most are decided so; those stored exactly on the half cent (2.125)
// and those below 1 are left to the formatting.
TEST_F(ValueFieldTest, WrittenHalfCentsFromTheStoredBits) {
    std::string expected;
    std::size_t halves = 0;
    std::size_t taken = 0;
    auto check = [&](const WrittenNumber& written) {
        const double stored = storedValue(writtenToken(written));
        ++halves;
        if (appendStoredCentsField(standardOutput, stored)) {
            expected += formattedField(Extended(stored));
            ++taken;
        }
    };
    for (bool negative : {false, true}) {
        for (std::uint64_t half = 5; half < 100000000; half += half < 300000 ? 10 : 9970) {
            check({half, 3, negative, 0});
            check({half * 1000, 6, negative, 0});
            check({half, 1, negative, -2});
        }
    }
    flushOutput(standardOutput);
    EXPECT_EQ(takeIoError(), 0);
    EXPECT_EQ(out().output, expected);
    EXPECT_GT(taken, halves * 3 / 4) << halves;
    std::uint32_t cents = 0;
    bool negative = false;
    const std::pair<const char*, bool> decided[] = {
        {"2.125", false}, {"-0.375", false},  // stored exactly on the half cent
        {"0.145", false}, {"-0.995", false},  // below 1: the formatting's 10^-15 is too much
        {"1.005", true},  {"12345.675", true}};
    for (const auto& [text, taken] : decided) {
        EXPECT_EQ(centsFromStoredBits(storedValue(text), cents, negative), taken) << text;
    }
}

// The field of a stored value from its bits where they decide it, else
// writeFixed's, as the entry loop makes it, against the reference's field:
// the same bytes, on and near half cents, past 2^20 and at 10^6, zeros,
// infinities and NaN, at every place in the buffer.
TEST_F(ValueFieldTest, StoredCentsFieldsAreTheFormattedField) {
    const long double values[] = {0.145L,       2.675L,      1.005L,
                                  -0.125L,      0.005L,      -0.005L,
                                  0.0L,         -0.0L,       1234.565L,
                                  -89824.905L,  9.995L,      99.995L,
                                  999999.99L,   999999.995L, -999999.995L,
                                  1048575.995L, 1048576.0L,  12345678.9L,
                                  1e-300L,      1e300L,      4.9406564584124654e-324L,
                                  HUGE_VALL,    -HUGE_VALL,  NAN};
    std::string expected;
    for (int repeat = 0; repeat < 20; ++repeat) {
        for (const long double value : values) {
            const double stored = static_cast<double>(value);
            expected += formattedField(Extended(stored));
            // The way takes every finite value below 2^20 whose text has at
            // most 8 digits (fewer than 10^8 cents); the others are
            // writeFixed's, as in the entry loop.
            const std::string text = formattedField(Extended(stored));
            const auto digits = std::count_if(text.begin(), text.end(),
                                              [](char c) { return c >= '0' && c <= '9'; });
            const bool taken = appendStoredCentsField(standardOutput, stored);
            if (taken) {
                EXPECT_TRUE(std::fabs(stored) < 0x1p20 && digits <= 8) << value;
            }
            if (!taken) {
                writeFixed(standardOutput, Extended(stored), 8, 2);
            }
        }
        movePlaces(expected, repeat);
    }
    expectReport(expected);
}

// writeFixed's field of a value of 2^20 and more against the reference's: every
// case of e (6 to 14, where the digits are rounded; 15 and 16; 17 to 35,
// where zeros follow D's digits), a carry into a new digit, D at 10^18, the
// fixed form's end at 10^36, 80-bit values the scaling takes in more than
// one step, infinities, NaN and small values, at every place in the buffer.
TEST_F(ValueFieldTest, WideValuesGetTheReferenceFieldFromWriteFixed) {
    struct Case {
        long double value;
        const char* text;  // the field, or nullptr: compared with the formatting only
    };
    const Case cases[] = {
        {1048576.0L, "1048576.00"},
        {-123456789.125L, "-123456789.13"},  // 5 in the third decimal: rounded up
        {99999999999999.995L, nullptr},      // e = 13: a carry to 10^14
        {999999999999999.9L, nullptr},       // e = 14, 15 at the rounding
        {1234567890123456.7L, nullptr},      // e = 15
        {-12345678901234567.0L, nullptr},    // e = 16
        {1e17L, "100000000000000000.00"},
        {1e22L, "10000000000000000000000.00"},
        {0x1p64L, "18446744073709551600.00"},
        {1.6190e21L, nullptr},
        {-5.93907e27L, nullptr},
        {9.999999999999999999e30L, nullptr},
        {1.5999999999999999999e33L, nullptr},
        {9.99e35L, nullptr},  // e = 35: the last fixed text
        {1e36L, nullptr},     // the scientific form
        {0x1p120L, nullptr},
        {-1.7976931348623157e308L, nullptr},
        {0x1.fffffffffffffffep+99L, nullptr},  // 80 bits: scaled in two steps
        {HUGE_VALL, "    +Inf"},
        {-HUGE_VALL, "    -Inf"},
        {NAN, "     Nan"},
        {1048575.995L, nullptr},  // below 2^20: writeFixed's
        {-0.004L, "   -0.00"},
    };
    std::string expected;
    for (int repeat = 0; repeat < 20; ++repeat) {
        for (const Case& c : cases) {
            for (const bool stored : {true, false}) {
                const Extended value =
                    stored ? Extended(static_cast<double>(c.value)) : ext(c.value);
                const std::string formatted = formattedField(value);
                if (c.text != nullptr && stored && repeat == 0) {
                    EXPECT_EQ(formatted, c.text);
                }
                expected += formatted;
                writeFixed(standardOutput, value, 8, 2);
            }
        }
        movePlaces(expected, repeat);
    }
    expectReport(expected);
}

// Whole numbers N * 10^s of 5 digits and more stored exactly (N * 5^s below
// 2^53, s from 0 to 22) have their field from their digits: the field of
// the stored value.  Any other number is left alone.
TEST_F(ValueFieldTest, ExactWholeNumbersHaveTheirFieldFromTheirDigits) {
    struct Case {
        WrittenNumber written;
        const char* field;  // nullptr: not taken
    };
    const Case cases[] = {
        {{366, 2, false, 6}, "3660000.00"},        // 3.66e+06
        {{1500, 3, true, 10}, "-15000000000.00"},  // -1.500e10
        {{12345, 0, false, 0}, "12345.00"},
        {{1234, 0, false, 0}, nullptr},                     // "1234.00": spaces
        {{12, 1, true, 4}, "-12000.00"},                    // -1.2e4: 5 digits
        {{2, 0, false, 22}, "20000000000000000000000.00"},  // 2 * 5^22 < 2^53
        {{4, 0, false, 22}, nullptr},                       // 4 * 5^22 > 2^53
        {{1, 0, false, 23}, nullptr},
        {{9007199254740991ULL, 0, false, 0}, "9007199254740991.00"},  // 2^53 - 1
        {{9007199254740992ULL, 0, false, 0}, nullptr},
        {{16190, 4, false, 21}, nullptr},  // 1.6190E+21: not exact
        {{7214, 3, false, -23}, nullptr},
        {{125, 3, false, 0}, nullptr},  // 0.125
        {{0, 0, false, 10}, nullptr},
        {{99999999, 0, true, 0}, "-99999999.00"},
        {{100000000, 8, false, 14}, "100000000000000.00"},  // 1.00000000e14
        {{1, -1, false, 10}, nullptr},                      // no plain token
    };
    for (const Case& c : cases) {
        resetStandardStream(standardOutput);
        out().output.clear();
        const bool taken = appendWrittenWholeField(standardOutput, c.written);
        flushOutput(standardOutput);
        const std::string what = std::to_string(c.written.digits) + "e" +
                                 std::to_string(c.written.exponent - c.written.fractionDigits);
        if (c.field == nullptr) {
            EXPECT_FALSE(taken) << what;
            EXPECT_EQ(out().output, "") << what;
            continue;
        }
        ASSERT_TRUE(taken) << what;
        EXPECT_EQ(out().output, c.field) << what;
        // The field of the stored value, as the formatting writes it.
        char formatted[maxRealTextLength];
        std::string token = c.written.negative ? "-" : "";
        token += std::to_string(c.written.digits);
        token += "e";
        token += std::to_string(c.written.exponent - c.written.fractionDigits);
        const DecimalResult parsed =
            parseDecimalReference(std::u16string(token.begin(), token.end()));
        const std::size_t length =
            formatRealReference(Extended(storeAsDouble(parsed.value)), 8, 2, formatted);
        EXPECT_EQ(std::string(formatted, length), c.field) << what;
    }
}

// The entry point, as the run calls it: tokens read from a file, each of
// the kind one way of the table in entry_field.h takes, and their field
// against the step-by-step formatting of the stored value; and each way
// alone, which appends that field or nothing.
TEST_F(ValueFieldTest, EntryFieldsAreTheFormattedFieldOfTheStoredValue) {
    const char* const tokens[] = {
        "12.50",      "-7.5",
        "3.14159",    "123456.78",
        "-0",  // the token's characters
        "0.996",      "-3.66e+05",
        "7.214e-23",  "+1.5",
        "007",        "1,5",  // its digits
        "2.675",      "12345.675",
        "-1.005",     "2.125",  // written half cents
        "0.145",      "1.00500000000000000001",
        "999999.995", "1048575.995",
        "1e-400",     "1048576",
        "3.66e+06",   "-1.500e10",
        "2e22",  // exact whole numbers
        "1.6190E+21", "12345678.9",
        "-1e35",      "0x10",  // wide values
        "1e36",       "1e300",
        "1e5120",     "-1e5120",  // scientific, infinities
    };
    std::string data;
    for (int repeat = 0; repeat < 5; ++repeat) {
        for (const char* token : tokens) {
            data += std::string(token) + (repeat % 2 == 0 ? "\r\n" : "  x\n");
        }
    }
    installed.fake.files[u"m"] = data;
    TextFile file;
    openForReading(file, u"m");
    ASSERT_EQ(takeIoError(), 0);
    std::string expected;
    std::size_t entries = 0;
    std::map<std::string, std::size_t> takenBy;
    WrittenNumber written;
    while (!atEndOfFile(file)) {
        const double stored = storeAsDouble(readValue(file, written));
        skipLine(file);
        if (takeIoError() != 0) {
            continue;  // not a number: no value line
        }
        const std::string formatted = formattedField(Extended(stored));
        expected += formatted;
        appendEntryField(standardOutput, stored, written);
        ++entries;
        // Each way on its own: the whole field, or nothing at all.
        bool halfCent = false;
        const std::pair<const char*, std::function<bool(TextFile&)>> ways[] = {
            {"text", [&](TextFile& f) { return appendWrittenTextField(f, written, halfCent); }},
            {"digits", [&](TextFile& f) { return appendWrittenDigitsField(f, written); }},
            {"stored bits", [&](TextFile& f) { return appendStoredCentsField(f, stored); }},
        };
        for (const auto& [name, way] : ways) {
            TextFile field;
            field.mode = FileMode::output;
            field.transfer = [](TextFile&) { return std::int32_t{0}; };
            const bool taken = way(field);
            const std::string made(reinterpret_cast<const char*>(field.buffer), field.position);
            EXPECT_EQ(made, taken ? formatted : "") << name << " on " << formatted;
            takenBy[name] += taken ? 1 : 0;
        }
    }
    EXPECT_EQ(entries, 5 * (std::size(tokens) - 2));
    expectReport(expected);
    for (const char* name : {"text", "digits", "stored bits"}) {
        EXPECT_GT(takenBy[name], 0) << name;
    }
}

TEST(CentsFromWrittenDigits, OnlyNumbersWhoseDigitsDecideTheField) {
    struct Case {
        WrittenNumber written;
        bool taken;
        std::uint32_t cents;
    };
    const Case cases[] = {
        {{1250, 2, false}, true, 1250},
        {{125, 1, true}, true, 1250},
        {{0, 0, true}, true, 0},             // -0: "   -0.00"
        {{99999, 0, false}, true, 9999900},  // "99999.00"
        {{9999999, 2, false}, true, 9999999},
        {{10000000, 2, false}, true, 10000000},  // "100000.00": nine characters
        {{99999999, 2, true}, true, 99999999},   // "-999999.99"
        {{100000000, 2, false}, false, 0},       // 10^6: left to the formatting
        {{1000000, 0, false}, false, 0},
        {{10000, 0, true}, true, 1000000},  // "-10000.00"
        {{1234, 3, false}, true, 123},      // 1.234
        {{1236, 3, false}, true, 124},
        {{145, 3, false}, false, 0},       // 0.145: a half cent written
        {{2675, 3, false}, false, 0},      // 2.675
        {{1005000, 6, false}, false, 0},   // 1.005000
        {{1005001, 6, false}, true, 101},  // 1.005001
        {{1004999, 6, false}, true, 100},
        {{366, 2, true, 5}, true, 36600000},                  // -3.66e+05
        {{366, 2, false, 6}, false, 0},                       // 3.66e+06
        {{7214, 3, false, -23}, true, 0},                     // 7.214e-23
        {{9999, 3, false, -17}, true, 0},                     // 9.999e-17
        {{9999999999999999999ULL, 0, false, -19}, false, 0},  // 99.99...: rounded, not 0
        {{12345678901234567ULL, 16, false}, false, 0},        // digits of 2^49 and more
        {{562949953421311ULL, 14, false}, true, 563},         // 2^49 - 1 digits
        {{125, -1, false}, false, 0},                         // no plain token
        {{1ULL << 40, 0, false}, false, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t cents = 0;
        EXPECT_EQ(centsFromWrittenDigits(c.written, cents), c.taken)
            << c.written.digits << " with " << c.written.fractionDigits << " decimals, exponent "
            << c.written.exponent;
        if (c.taken) {
            EXPECT_EQ(cents, c.cents) << c.written.digits;
        }
    }
}

// The field from a token's own characters: taken only for tokens written as
// the field writes numbers, with at most 6 digits before the full stop, and
// not on a half cent; the text right-aligned in 8 characters or (9 or 10 of
// them) filling the field, truncated or raised by a cent in its last digit,
// or with zeros added to fewer than 2 decimals.
TEST(FieldFromWrittenText, TokensWrittenAsTheFieldWritesThem) {
    struct Case {
        std::string token;
        const char* field;  // nullptr: not taken
        bool halfCent = false;
    };
    const Case cases[] = {
        {"12.50", "   12.50"},
        {"-9824.98", "-9824.98"},
        {"0", "    0.00"},
        {"-0", "   -0.00"},
        {"12345", "12345.00"},
        {"-1234", "-1234.00"},
        {"7.5", "    7.50"},
        {"0.146", "    0.15"},
        {"0.994", "    0.99"},
        {"-0.001", "   -0.00"},
        {"1.986", "    1.99"},
        {"3.14159", "    3.14"},
        {"2.6751", "    2.68"},
        {"2.6749", "    2.67"},
        {"-12345", "-12345.00"},
        {"123456", "123456.00"},
        {"-123456", "-123456.00"},
        {"123456.7", "123456.70"},
        {"-123456.7", "-123456.70"},
        {"-99999.9", "-99999.90"},
        {"1234567", nullptr},
        {"-1234567", nullptr},  // 7 digits
        {"123456.", nullptr},
        {"-12345.", nullptr},  // a full stop without decimals
        {"+1.5", nullptr},
        {"007", nullptr},
        {"00.5", nullptr},
        {".5", nullptr},
        {"5.", nullptr},
        {"0.145", nullptr, true},
        {"2.675", nullptr, true},
        {"1.005000", nullptr, true},
        {"0.996", nullptr},
        {"1.996", nullptr},  // a carry
        // 9 to 16 characters: the text in two words.
        {"123456.78", "123456.78"},
        {"-989824.90", "-989824.90"},
        {"-123456.789", "-123456.79"},
        {"999999.994", "999999.99"},
        {"12345.678", "12345.68"},
        {"-89824.909", "-89824.91"},
        {"-1234.567", "-1234.57"},
        {"123456.7851", "123456.79"},
        {"-12345.6749999", "-12345.67"},
        {"12345.6750001", "12345.68"},
        {"1.2345678", "    1.23"},
        {"1.23567890", "    1.24"},
        {"0.1234567890", "    0.12"},
        {"-0.0049999999", "   -0.00"},
        {"1234567.8", nullptr},
        {"-1234567.12", nullptr},  // 7 digits before it
        {"-1234567.", nullptr},
        {"+12345.678", nullptr},
        {"00000.123", nullptr},
        {"54999.098", nullptr},
        {"-99999.996", nullptr},  // a carry
        {"12345.675", nullptr, true},
        {"-12345.6750000", nullptr, true},
        {"999999.995", nullptr, true},
        {"1.0050000000", nullptr, true},
        {"-0.0050000000", nullptr, true},
    };
    for (const auto& c : cases) {
        std::string buffer = c.token + "\r\n                ";
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
        PlainToken plain{};
        if (readShortTokenFast(bytes, static_cast<std::uint32_t>(buffer.size()), plain) !=
            ShortReading::plain) {
            // Longer: its text does not go with the number.
            EXPECT_EQ(c.field, nullptr) << c.token;
            continue;
        }
        WrittenNumber written;
        setWrittenBy(written, plain);
        written.length = plain.length;
        written.text = loadLittleEndian64(bytes);
        written.textHigh = loadLittleEndian64(bytes + 8);
        std::uint64_t field = 0;
        std::uint64_t fieldHigh = 0;
        const std::uint32_t shown = fieldFromWrittenText(written, field, fieldHigh);
        EXPECT_EQ(shown == writtenHalfCent, c.halfCent) << c.token;
        if (c.field == nullptr) {
            EXPECT_TRUE(shown == 0 || shown == writtenHalfCent) << c.token;
            continue;
        }
        ASSERT_TRUE(shown >= 8 && shown <= 10) << c.token;
        char text[16];
        storeLittleEndian64(text, field);
        storeLittleEndian64(text + 8, fieldHigh);
        EXPECT_EQ(std::string(text, shown), c.field) << c.token;
    }
}

}  // namespace
}  // namespace soucet
