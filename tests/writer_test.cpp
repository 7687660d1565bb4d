// The report writer over an in-memory platform: buffering, line ends and codes.
#include "output/report_writer.h"

#include "input/decimal.h"
#include "output/format_real.h"
#include "run/totaling_run.h"
#include "run/failures.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace soucet {
namespace {

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetStandardStream(standardOutput);
        pendingIoError = 0;
    }
    void TearDown() override { pendingIoError = 0; }

    test::FakeStream& out() { return installed.fake.standard[1]; }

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
    out().failWriteAt = 0;
    out().writeError = platform::error::diskFull;
    writeText(standardOutput, std::u16string(130, u'a'));  // fills the buffer once
    EXPECT_EQ(pendingIoError, platform::error::diskFull);
    writeText(standardOutput, u"b");  // succeeds and leaves the code standing
    EXPECT_EQ(flushOutput(standardOutput), 0);
    EXPECT_EQ(takeIoError(), platform::error::diskFull);
    // The 128 bytes of the failed write and the 2 not yet copied are gone.
    EXPECT_EQ(out().output, "b");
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

// The field of a number written with at most two decimals, from its digits,
// against the field of its stored value as the step-by-step formatting
// gives it: for the short numbers of every sign and decimal count (each
// from 0 to 29,999, then a stride through the rest), and at the limits.
TEST_F(WriterTest, WrittenCentsAreTheFieldOfTheStoredValue) {
    std::string expected;
    std::size_t fields = 0;
    auto check = [&](std::uint64_t digits, std::int32_t decimals, bool negative) {
        const WrittenNumber written{digits, decimals, negative};
        std::uint32_t cents = 0;
        if (!writtenCents(written, cents)) {
            return;
        }
        // The token as written: the digits with the full stop placed.
        std::string text = std::to_string(digits);
        const auto places = static_cast<std::size_t>(decimals);
        if (places > 0) {
            if (text.size() <= places) {
                text.insert(0, places + 1 - text.size(), '0');
            }
            text.insert(text.size() - places, ".");
        }
        text.insert(0, negative ? "-" : "");
        const std::u16string token(text.begin(), text.end());
        const DecimalResult parsed = parseDecimalStepwise(token);
        ASSERT_EQ(parsed.position, 0) << text;
        char field[maxRealTextLength];
        const std::size_t length = formatRealStepwise(Extended(storeAsDouble(parsed.value)), 8, 2, field);
        expected += std::string(length < 8 ? 8 - length : 0, ' ') + std::string(field, length);
        writeCents(standardOutput, cents, negative);
        ++fields;
    };
    for (bool negative : {false, true}) {
        for (std::int32_t decimals = 0; decimals <= 2; ++decimals) {
            for (std::uint64_t digits = 0; digits < 30000; ++digits) {
                check(digits, decimals, negative);
            }
            for (std::uint64_t digits = 30000; digits < 10000000; digits += 997) {
                check(digits, decimals, negative);
            }
            for (std::uint64_t digits : {9999ULL, 99999ULL, 999999ULL, 9999999ULL}) {
                check(digits, decimals, negative);
            }
        }
    }
    flushOutput(standardOutput);
    EXPECT_EQ(takeIoError(), 0);
    ASSERT_EQ(out().output.size(), expected.size());
    for (std::size_t i = 0; i < fields; ++i) {
        ASSERT_EQ(out().output.substr(8 * i, 8), expected.substr(8 * i, 8)) << "field " << i;
    }
}

TEST(WrittenCents, OnlyShortNumbersWithAtMostTwoDecimals) {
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
        {{10000000, 2, false}, false, 0},    // 100000.00: nine characters
        {{9999, 0, true}, true, 999900},     // "-9999.00"
        {{99999, 1, true}, true, 999990},
        {{10000, 0, true}, false, 0},        // "-10000.00"
        {{125, 3, false}, false, 0},         // three decimals: rounded, not echoed
        {{125, -1, false}, false, 0},        // no plain token
        {{1ULL << 40, 0, false}, false, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t cents = 0;
        EXPECT_EQ(writtenCents(c.written, cents), c.taken)
            << c.written.digits << " with " << c.written.fractionDigits << " decimals";
        if (c.taken) {
            EXPECT_EQ(cents, c.cents) << c.written.digits;
        }
    }
}

}  // namespace
}  // namespace soucet
