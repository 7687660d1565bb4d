// The report writer over an in-memory platform: buffering, line ends and codes.
#include "output/report_writer.h"

#include "input/decimal.h"
#include "output/format_real.h"
#include "run/totaling_run.h"
#include "run/failures.h"
#include "support/extended_values.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace soucet {
namespace {

// The value line's field of a value as the step-by-step formatting makes
// it: the text right-aligned in 8 characters.
std::string formattedField(Extended value) {
    char field[maxRealTextLength];
    const std::size_t length = formatRealStepwise(value, 8, 2, field);
    return std::string(length < 8 ? 8 - length : 0, ' ') + std::string(field, length);
}

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetStandardStream(standardOutput);
        pendingIoError = 0;
    }
    void TearDown() override { pendingIoError = 0; }

    test::FakeStream& out() { return installed.fake.standard[1]; }

    // Moves the next field's place in the buffer: `count` characters x in
    // the report and in what it must hold.
    static void movePlaces(std::string& expected, int count) {
        expected += std::string(static_cast<std::size_t>(count), 'x');
        writeText(standardOutput, std::u16string(static_cast<std::size_t>(count), u'x'));
    }

    // Writes out what the buffer holds and compares the whole report.
    void expectReport(const std::string& expected) {
        flushOutput(standardOutput);
        EXPECT_EQ(takeIoError(), 0);
        EXPECT_EQ(out().output, expected);
    }

    test::InstalledFake installed;
};

TEST_F(WriterTest, IntegersAreRightAlignedAndNeverCut) {
    writeInteger(standardOutput, 0, 0);
    writeInteger(standardOutput, INT_MIN, 0);
    writeInteger(standardOutput, 42, 5);
    writeInteger(standardOutput, -7, 1);
    EXPECT_EQ(flushOutput(standardOutput), 0);
    EXPECT_EQ(out().output, "0-2147483648   42-7");
}

TEST_F(WriterTest, NegativeWidthsAddNoSpaces) {
    writeInteger(standardOutput, -5, INT_MIN);
    writeFixed(standardOutput, Extended(1.5), INT_MIN, 1);
    writeFixed(standardOutput, Extended(1.5), -1, 1);
    flushOutput(standardOutput);
    EXPECT_EQ(out().output, "-51.51.5");
}

TEST_F(WriterTest, FieldsAndLineEnds) {
    writeFixed(standardOutput, Extended(12.5), 8, 2);
    endLine(standardOutput);
    writeFixed(standardOutput, Extended(0.0), 8, 2);
    writeText(standardOutput, u" --- Chybny udaj na radce ");
    writeInteger(standardOutput, 3, 0);
    endLine(standardOutput);
    writeFixed(standardOutput, Extended(1.0), 300, 2);  // a field wider than 255
    flushOutput(standardOutput);
    EXPECT_EQ(pendingIoError, 0);
    EXPECT_EQ(out().output, "   12.50\r\n    0.00 --- Chybny udaj na radce 3\r\n" +
                                std::string(296, ' ') + "1.00");
}

TEST_F(WriterTest, RedirectedOutputLeavesOnlyInWholeBlocksAndAtTheEnd) {
    for (int i = 0; i < 20; ++i) {
        writeFixed(standardOutput, Extended(i), 8, 2);
        endLine(standardOutput);  // 10 bytes a line
    }
    EXPECT_EQ(out().writes.size(), 1U);
    EXPECT_EQ(out().writes[0].size(), 128U);
    closeFile(standardOutput);  // as at the end of the run
    EXPECT_EQ(takeIoError(), 0);
    ASSERT_EQ(out().writes.size(), 2U);
    EXPECT_EQ(out().writes[1].size(), 72U);
    EXPECT_EQ(standardOutput.mode, FileMode::output);  // the handle stays open
    EXPECT_TRUE(installed.fake.closedHandles.empty());
}

TEST_F(WriterTest, AConsoleGetsEveryLineInOneWriteAndLongLinesInBlocks) {
    out().type = platform::FileType::character;
    writeFixed(standardOutput, Extended(7.25), 8, 2);
    endLine(standardOutput);
    EXPECT_EQ(out().writes, std::vector<std::string>{"    7.25\r\n"});

    for (int i = 0; i < 130; ++i) {
        writeText(standardOutput, u"x");
    }
    endLine(standardOutput);
    ASSERT_EQ(out().writes.size(), 3U);
    EXPECT_EQ(out().writes[1], std::string(128, 'x'));
    EXPECT_EQ(out().writes[2], "xx\r\n");
    EXPECT_EQ(flushOutput(standardOutput), 0);  // nothing left: no call
    EXPECT_EQ(out().writes.size(), 3U);
}

TEST_F(WriterTest, WithoutAUsableHandleEveryOperationLeaves105AndOpeningIsRetried) {
    installed.fake.standardAvailable[1] = false;
    writeText(standardOutput, u"");
    EXPECT_EQ(takeIoError(), io::notOpenForOutput);
    writeFixed(standardOutput, Extended(1.0), 8, 2);
    endLine(standardOutput);
    EXPECT_EQ(takeIoError(), io::notOpenForOutput);
    EXPECT_EQ(flushOutput(standardOutput), 0);  // a closed standard output: nothing

    installed.fake.standardAvailable[1] = true;
    out().type = platform::FileType::unknown;  // a handle of no known type is closed
    writeText(standardOutput, u"a");
    EXPECT_EQ(takeIoError(), io::notOpenForOutput);
    EXPECT_EQ(installed.fake.closedHandles, std::vector<platform::Handle>{1});

    out().type = platform::FileType::pipe;
    writeText(standardOutput, u"b");
    EXPECT_EQ(takeIoError(), 0);
    flushOutput(standardOutput);
    EXPECT_EQ(out().output, "b");
}

TEST_F(WriterTest, AFailedBlockIsLostAndTheNextOperationWritesNormally) {
    // The texts that fill the buffer once: 130 bytes at once, and 3 bytes
    // after 126 (the 128 bytes of the failed write and the 2 after them are
    // lost).
    const std::vector<std::u16string> fillings[] = {
        {std::u16string(130, u'a')},
        {std::u16string(126, u'a'), u"bcd"},
    };
    for (const auto& texts : fillings) {
        SetUp();
        out() = test::FakeStream{};
        out().type = platform::FileType::pipe;
        out().failWriteAt = 0;
        out().writeError = platform::error::diskFull;
        for (const auto& text : texts) {
            writeText(standardOutput, text);
        }
        EXPECT_EQ(pendingIoError, platform::error::diskFull);
        writeText(standardOutput, u"e");  // succeeds and leaves the code standing
        EXPECT_EQ(flushOutput(standardOutput), 0);
        EXPECT_EQ(takeIoError(), platform::error::diskFull);
        EXPECT_EQ(out().output, "e") << texts.size();
    }
}

TEST_F(WriterTest, AFailedWriteOutLosesTheBufferAndIsReturnedByFlush) {
    writeText(standardOutput, u"tail");
    out().failWriteAt = 0;
    out().writeError = platform::error::pipeClosing;
    EXPECT_EQ(flushOutput(standardOutput), platform::error::pipeClosing);
    EXPECT_EQ(takeIoError(), platform::error::pipeClosing);
    EXPECT_EQ(flushOutput(standardOutput), 0);  // the buffer is empty now
    EXPECT_EQ(out().writes.size(), 1U);
}

TEST_F(WriterTest, LongSpaceRunsStopEarlyOnlyWhenACodeIsPending) {
    pendingIoError = 999;
    writeFixed(standardOutput, Extended(1.0), 300, 2);
    flushOutput(standardOutput);
    EXPECT_EQ(out().output, std::string(64, ' ') + "1.00");
    EXPECT_EQ(takeIoError(), 999);
}

TEST_F(WriterTest, OtherFilesThatAreNotOpenForOutput) {
    TextFile other;
    writeText(other, u"x");
    EXPECT_EQ(takeIoError(), io::notOpenForOutput);
    endLine(other);
    EXPECT_EQ(takeIoError(), io::fileNotOpen);  // 105 from the bytes, then 103
    EXPECT_EQ(flushOutput(other), io::fileNotOpen);
    EXPECT_EQ(takeIoError(), io::fileNotOpen);
}

TEST_F(WriterTest, MemoryForATextThatCannotBeHadIsAFailure) {
    installAbortPath();
    installed.fake.failAllocations = true;
    EXPECT_THROW(writeText(standardOutput, u"----------"), EOutOfMemory);
    EXPECT_EQ(out().writes.size(), 0U);
}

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
    return (written.negative ? "-" : "") + text +
           (written.exponent != 0 ? "e" + std::to_string(written.exponent) : "");
}

// The double the step-by-step reading stores for a valid token.
double storedValue(const std::string& text) {
    const DecimalResult parsed = parseDecimalStepwise(std::u16string(text.begin(), text.end()));
    EXPECT_EQ(parsed.position, 0) << text;
    return storeAsDouble(parsed.value);
}

// The field of a written number from its digits, against the field of its
// stored value as the step-by-step formatting gives it: for the short
// numbers of every sign and decimal count (each from 0 to 29,999, then a
// stride through the rest), with exponents, near and on half cents, and at
// the limits.
TEST_F(WriterTest, WrittenCentsAreTheFieldOfTheStoredValue) {
    std::string expected;
    std::size_t fields = 0;
    auto check = [&](std::uint64_t digits, std::int32_t decimals, bool negative,
                     std::int32_t exponent) {
        const WrittenNumber written{digits, decimals, negative, exponent};
        std::uint32_t cents = 0;
        if (!writtenCents(written, cents)) {
            return;
        }
        const std::string text = writtenToken(written);
        const std::string formatted = formattedField(Extended(storedValue(text)));
        expected += formatted + formatted;
        writeCents(standardOutput, cents, negative);
        writeCents<true>(standardOutput, cents, negative);  // as writeWrittenField writes them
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
            for (std::uint64_t digits : {0ULL, 1ULL, 366ULL, 7214ULL, 123456ULL, 99999999ULL,
                                         9999999999999999999ULL}) {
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
                    const std::uint64_t digits = cents * unit + unit / 2 + static_cast<std::uint64_t>(step);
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

// The field of a stored value that the written digits do not decide (a
// written half cent, a long token), against writeFixed's field: the same
// bytes, on and near half cents, past 2^20 and at 10^6, zeros, infinities
// and NaN, at every place in the buffer.
// A written half cent whose stored value lies clearly above or below it: its
// cents against the field of the stored value, for every half cent with 3
// decimals up to 30,000 and a stride through the rest, with more decimals
// and in exponent form.  Most are decided so; those stored exactly on the
// half cent (2.125) and those below 1 are left to the formatting.
TEST_F(WriterTest, WrittenHalfCentsClearlyOffTheStoredValue) {
    std::string expected;
    std::size_t halves = 0;
    std::size_t taken = 0;
    auto check = [&](const WrittenNumber& written) {
        const double stored = storedValue(writtenToken(written));
        ++halves;
        std::uint32_t cents = 0;
        if (writtenHalfCentCents(written, stored, cents)) {
            expected += formattedField(Extended(stored));
            writeCents(standardOutput, cents, written.negative);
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
    for (const char* text : {"2.125", "0.145", "-0.995", "1.005", "12345.675"}) {
        std::uint64_t digits = 0;
        for (const char* p = text; *p != 0; ++p) {
            digits = *p >= '0' ? digits * 10 + static_cast<std::uint64_t>(*p - '0') : digits;
        }
        const WrittenNumber written{digits, 3, text[0] == '-', 0};
        const bool exactOrBelowOne = text[0] != '1';
        EXPECT_EQ(writtenHalfCentCents(written, storedValue(text), cents), !exactOrBelowOne) << text;
    }
}

TEST_F(WriterTest, CentsFieldsAreTheFormattedField) {
    const long double values[] = {0.145L, 2.675L, 1.005L, -0.125L, 0.005L, -0.005L, 0.0L, -0.0L,
                                  1234.565L, -89824.905L, 9.995L, 99.995L, 999999.99L,
                                  999999.995L, -999999.995L, 1048575.995L, 1048576.0L,
                                  12345678.9L, 1e-300L, 1e300L, 4.9406564584124654e-324L,
                                  HUGE_VALL, -HUGE_VALL, NAN};
    std::string expected;
    for (int repeat = 0; repeat < 20; ++repeat) {
        for (const long double value : values) {
            const double stored = static_cast<double>(value);
            expected += formattedField(Extended(stored));
            writeCentsField(standardOutput, Extended(stored));
        }
        movePlaces(expected, repeat);
    }
    expectReport(expected);
}

// The field of a value of 2^20 and more against writeFixed's field: every
// case of e (6 to 14, where the digits are rounded; 15 and 16; 17 to 35,
// where zeros follow D's digits), a carry into a new digit, D at 10^18, the
// fixed form's end at 10^36, 80-bit values the scaling takes in more than
// one step, and what goes to writeFixed (infinities, NaN, small values), at
// every place in the buffer.
TEST_F(WriterTest, WideFieldsAreTheFormattedField) {
    struct Case {
        long double value;
        const char* text;  // the field, or nullptr: compared with the formatting only
    };
    const Case cases[] = {
        {1048576.0L, "1048576.00"},
        {-123456789.125L, "-123456789.13"},  // 5 in the third decimal: rounded up
        {99999999999999.995L, nullptr},     // e = 13: a carry to 10^14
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
        {9.99e35L, nullptr},                 // e = 35: the last fixed text
        {1e36L, nullptr},                    // the scientific form
        {0x1p120L, nullptr},
        {-1.7976931348623157e308L, nullptr},
        {0x1.fffffffffffffffep+99L, nullptr},  // 80 bits: scaled in two steps
        {HUGE_VALL, "    +Inf"},
        {-HUGE_VALL, "    -Inf"},
        {NAN, "     Nan"},
        {1048575.995L, nullptr},             // below 2^20: writeFixed's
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
                writeWideField(standardOutput, value);
            }
        }
        movePlaces(expected, repeat);
    }
    expectReport(expected);
}

// Whole numbers N * 10^s of 5 digits and more stored exactly (N * 5^s below
// 2^53, s from 0 to 22) have their field from their digits: the field of
// the stored value.  Any other number is left alone.
TEST_F(WriterTest, ExactWholeNumbersHaveTheirFieldFromTheirDigits) {
    struct Case {
        WrittenNumber written;
        const char* field;  // nullptr: not taken
    };
    const Case cases[] = {
        {{366, 2, false, 6}, "3660000.00"},                          // 3.66e+06
        {{1500, 3, true, 10}, "-15000000000.00"},                    // -1.500e10
        {{12345, 0, false, 0}, "12345.00"},
        {{1234, 0, false, 0}, nullptr},                              // "1234.00": spaces
        {{12, 1, true, 4}, "-12000.00"},                             // -1.2e4: 5 digits
        {{2, 0, false, 22}, "20000000000000000000000.00"},           // 2 * 5^22 < 2^53
        {{4, 0, false, 22}, nullptr},                                // 4 * 5^22 > 2^53
        {{1, 0, false, 23}, nullptr},
        {{9007199254740991ULL, 0, false, 0}, "9007199254740991.00"},  // 2^53 - 1
        {{9007199254740992ULL, 0, false, 0}, nullptr},
        {{16190, 4, false, 21}, nullptr},                            // 1.6190E+21: not exact
        {{7214, 3, false, -23}, nullptr},
        {{125, 3, false, 0}, nullptr},                               // 0.125
        {{0, 0, false, 10}, nullptr},
        {{99999999, 0, true, 0}, "-99999999.00"},
        {{100000000, 8, false, 14}, "100000000000000.00"},           // 1.00000000e14
        {{1, -1, false, 10}, nullptr},                               // no plain token
    };
    for (const Case& c : cases) {
        resetStandardStream(standardOutput);
        out().output.clear();
        const bool taken = writeWrittenWideField(standardOutput, c.written);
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
        const std::string token = (c.written.negative ? "-" : "") + std::to_string(c.written.digits) +
                                  "e" + std::to_string(c.written.exponent - c.written.fractionDigits);
        const DecimalResult parsed = parseDecimalStepwise(std::u16string(token.begin(), token.end()));
        const std::size_t length =
            formatRealStepwise(Extended(storeAsDouble(parsed.value)), 8, 2, formatted);
        EXPECT_EQ(std::string(formatted, length), c.field) << what;
    }
}

TEST(WrittenCents, OnlyNumbersWhoseDigitsDecideTheField) {
    struct Case {
        WrittenNumber written;
        bool taken;
        std::uint32_t cents;
    };
    const Case cases[] = {
        {{1250, 2, false}, true, 1250},
        {{125, 1, true}, true, 1250},
        {{0, 0, true}, true, 0},              // -0: "   -0.00"
        {{99999, 0, false}, true, 9999900},  // "99999.00"
        {{9999999, 2, false}, true, 9999999},
        {{10000000, 2, false}, true, 10000000},  // "100000.00": nine characters
        {{99999999, 2, true}, true, 99999999},   // "-999999.99"
        {{100000000, 2, false}, false, 0},       // 10^6: left to the formatting
        {{1000000, 0, false}, false, 0},
        {{10000, 0, true}, true, 1000000},       // "-10000.00"
        {{1234, 3, false}, true, 123},           // 1.234
        {{1236, 3, false}, true, 124},
        {{145, 3, false}, false, 0},             // 0.145: a half cent written
        {{2675, 3, false}, false, 0},            // 2.675
        {{1005000, 6, false}, false, 0},         // 1.005000
        {{1005001, 6, false}, true, 101},        // 1.005001
        {{1004999, 6, false}, true, 100},
        {{366, 2, true, 5}, true, 36600000},     // -3.66e+05
        {{366, 2, false, 6}, false, 0},          // 3.66e+06
        {{7214, 3, false, -23}, true, 0},        // 7.214e-23
        {{9999, 3, false, -17}, true, 0},        // 9.999e-17
        {{9999999999999999999ULL, 0, false, -19}, false, 0},  // 99.99...: rounded, not 0
        {{12345678901234567ULL, 16, false}, false, 0},  // digits of 2^49 and more
        {{562949953421311ULL, 14, false}, true, 563},   // 2^49 - 1 digits
        {{125, -1, false}, false, 0},            // no plain token
        {{1ULL << 40, 0, false}, false, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t cents = 0;
        EXPECT_EQ(writtenCents(c.written, cents), c.taken)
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
TEST(WrittenTextField, TokensWrittenAsTheFieldWritesThem) {
    struct Case {
        std::string token;
        const char* field;  // nullptr: not taken
        bool halfCent = false;
    };
    const Case cases[] = {
        {"12.50", "   12.50"},   {"-9824.98", "-9824.98"}, {"0", "    0.00"},
        {"-0", "   -0.00"},      {"12345", "12345.00"},    {"-1234", "-1234.00"},
        {"7.5", "    7.50"},     {"0.146", "    0.15"},    {"0.994", "    0.99"},
        {"-0.001", "   -0.00"},  {"1.986", "    1.99"},    {"3.14159", "    3.14"},
        {"2.6751", "    2.68"},  {"2.6749", "    2.67"},
        {"-12345", "-12345.00"}, {"123456", "123456.00"}, {"-123456", "-123456.00"},
        {"123456.7", "123456.70"}, {"-123456.7", "-123456.70"}, {"-99999.9", "-99999.90"},
        {"1234567", nullptr},    {"-1234567", nullptr},    // 7 digits
        {"123456.", nullptr},    {"-12345.", nullptr},     // a full stop without decimals
        {"+1.5", nullptr},       {"007", nullptr},         {"00.5", nullptr},
        {".5", nullptr},         {"5.", nullptr},
        {"0.145", nullptr, true}, {"2.675", nullptr, true}, {"1.005000", nullptr, true},
        {"0.996", nullptr},      {"1.996", nullptr},       // a carry
        // 9 to 16 characters: the text in two words.
        {"123456.78", "123456.78"},     {"-989824.90", "-989824.90"},
        {"-123456.789", "-123456.79"},  {"999999.994", "999999.99"},
        {"12345.678", "12345.68"},      {"-89824.909", "-89824.91"},
        {"-1234.567", "-1234.57"},      {"123456.7851", "123456.79"},
        {"-12345.6749999", "-12345.67"}, {"12345.6750001", "12345.68"},
        {"1.2345678", "    1.23"},      {"1.23567890", "    1.24"},
        {"0.1234567890", "    0.12"},   {"-0.0049999999", "   -0.00"},
        {"1234567.8", nullptr},         {"-1234567.12", nullptr},  // 7 digits before it
        {"-1234567.", nullptr},
        {"+12345.678", nullptr},        {"00000.123", nullptr},
        {"54999.098", nullptr},         {"-99999.996", nullptr},   // a carry
        {"12345.675", nullptr, true},   {"-12345.6750000", nullptr, true},
        {"999999.995", nullptr, true},  {"1.0050000000", nullptr, true},
        {"-0.0050000000", nullptr, true},
    };
    for (const auto& c : cases) {
        std::string buffer = c.token + "\r\n                ";
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
        PlainToken plain{};
        if (!readShortPlainToken(bytes, static_cast<std::uint32_t>(buffer.size()), plain)) {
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
        const std::uint32_t shown = writtenTextField(written, field, fieldHigh);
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
