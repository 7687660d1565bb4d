// The output side of TextFile over an in-memory platform: buffering, blocks,
// line ends and codes.
#include "output/text_output.h"

#include "output/entry_field.h"
#include "run/failures.h"
#include "support/output_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace soucet {
namespace {

using TextOutputTest = test::OutputTest;

// Nothing separates the four calls, so the one expected string shows each piece exactly: "0",
// "-2147483648", "   42" (three spaces fill the width of 5) and "-7", which keeps both characters
// though its width is 1. INT_MIN is there because its magnitude has no positive int.
TEST_F(TextOutputTest, IntegersAreRightAlignedAndNeverCut) {
    writeInteger(standardOutput, 0, 0);
    writeInteger(standardOutput, INT_MIN, 0);
    writeInteger(standardOutput, 42, 5);
    writeInteger(standardOutput, -7, 1);
    EXPECT_EQ(flushOutput(standardOutput), 0);
    EXPECT_EQ(out().output, "0-2147483648   42-7");
}

// INT_MIN as a width is the hard case: negating it, or subtracting a text length from it,
// overflows an int. The expected output is "-5", "1.5" and "1.5" run together.
TEST_F(TextOutputTest, NegativeWidthsAddNoSpaces) {
    writeInteger(standardOutput, -5, INT_MIN);
    writeFixed(standardOutput, Extended(1.5), INT_MIN, 1);
    writeFixed(standardOutput, Extended(1.5), -1, 1);
    flushOutput(standardOutput);
    EXPECT_EQ(out().output, "-51.51.5");
}

TEST_F(TextOutputTest, FieldsAndLineEnds) {
    writeFixed(standardOutput, Extended(12.5), 8, 2);
    endLine(standardOutput);
    writeFixed(standardOutput, Extended(0.0), 8, 2);
    writeText(standardOutput, u" --- Chybny udaj na radce ");
    writeInteger(standardOutput, 3, 0);
    endLine(standardOutput);
    // 296 spaces and the four characters of "1.00" make the 300, so the padding alone is longer
    // than the 128-byte buffer and has to cross block borders.
    writeFixed(standardOutput, Extended(1.0), 300, 2);  // a field wider than 255
    flushOutput(standardOutput);
    EXPECT_EQ(pendingIoError, 0);
    EXPECT_EQ(out().output, "   12.50\r\n    0.00 --- Chybny udaj na radce 3\r\n" +
                                std::string(296, ' ') + "1.00");
}

TEST_F(TextOutputTest, RedirectedOutputLeavesOnlyInWholeBlocksAndAtTheEnd) {
    for (int i = 0; i < 20; ++i) {
        writeFixed(standardOutput, Extended(i), 8, 2);
        endLine(standardOutput);  // 10 bytes a line
    }
    // Twenty lines make 200 bytes: 128 have gone out as one block and 72 wait for closeFile. The
    // cut falls inside the 13th line, after its 8-character field and before its line end, so
    // blocks take no account of lines here.
    EXPECT_EQ(out().writes.size(), 1U);
    EXPECT_EQ(out().writes[0].size(), 128U);
    closeFile(standardOutput);  // as at the end of the run
    EXPECT_EQ(takeIoError(), 0);
    ASSERT_EQ(out().writes.size(), 2U);
    EXPECT_EQ(out().writes[1].size(), 72U);
    EXPECT_EQ(standardOutput.mode, FileMode::output);  // the handle stays open
    EXPECT_TRUE(installed.fake.closedHandles.empty());
}

TEST_F(TextOutputTest, AConsoleGetsEveryLineInOneWriteAndLongLinesInBlocks) {
    // Set before the first write, because standard output is opened by the first operation that
    // needs it and its type is looked at then.
    out().type = platform::FileType::character;
    writeFixed(standardOutput, Extended(7.25), 8, 2);
    endLine(standardOutput);
    EXPECT_EQ(out().writes, std::vector<std::string>{"    7.25\r\n"});

    for (int i = 0; i < 130; ++i) {
        writeText(standardOutput, u"x");
    }
    // Of the 130 characters 128 leave as a full block; the other two stay in the buffer until the
    // line end sends them along with it.
    endLine(standardOutput);
    ASSERT_EQ(out().writes.size(), 3U);
    EXPECT_EQ(out().writes[1], std::string(128, 'x'));
    EXPECT_EQ(out().writes[2], "xx\r\n");
    EXPECT_EQ(flushOutput(standardOutput), 0);  // nothing left: no call
    EXPECT_EQ(out().writes.size(), 3U);
}

TEST_F(TextOutputTest, WithoutAUsableHandleEveryOperationLeaves105AndOpeningIsRetried) {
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

    // The third attempt finds a usable type and opens. Only "b" comes out at the end: the "a" of
    // the refused attempt was dropped, not kept for later.
    out().type = platform::FileType::pipe;
    writeText(standardOutput, u"b");
    EXPECT_EQ(takeIoError(), 0);
    flushOutput(standardOutput);
    EXPECT_EQ(out().output, "b");
}

TEST_F(TextOutputTest, AFailedBlockIsLostAndTheNextOperationWritesNormally) {
    // The texts that fill the buffer once: 130 bytes at once, and 3 bytes
    // after 126 (the 128 bytes of the failed write and the 2 after them are
    // lost).
    const std::vector<std::u16string> fillings[] = {
        {std::u16string(130, u'a')},
        {std::u16string(126, u'a'), u"bcd"},
    };
    for (const auto& texts : fillings) {
        // GoogleTest calls SetUp once per test, so the second filling needs this call to start
        // afresh.
        SetUp();
        out() = test::FakeStream{};
        out().type = platform::FileType::pipe;
        out().failWriteAt = 0;
        out().writeError = platform::error::diskFull;
        for (const auto& text : texts) {
            writeText(standardOutput, text);
        }
        // Read directly, since takeIoError would clear the code that the next lines expect to be
        // still standing.
        EXPECT_EQ(pendingIoError, platform::error::diskFull);
        writeText(standardOutput, u"e");  // succeeds and leaves the code standing
        // Flush returns the outcome of its own write, 0, and not the older code that is still
        // pending.
        EXPECT_EQ(flushOutput(standardOutput), 0);
        EXPECT_EQ(takeIoError(), platform::error::diskFull);
        EXPECT_EQ(out().output, "e") << texts.size();
    }
}

TEST_F(TextOutputTest, AFailedWriteOutLosesTheBufferAndIsReturnedByFlush) {
    writeText(standardOutput, u"tail");
    // The four bytes of "tail" are still in the buffer, so the write that fails is the one
    // flushOutput makes.
    out().failWriteAt = 0;
    out().writeError = platform::error::pipeClosing;
    EXPECT_EQ(flushOutput(standardOutput), platform::error::pipeClosing);
    EXPECT_EQ(takeIoError(), platform::error::pipeClosing);
    EXPECT_EQ(flushOutput(standardOutput), 0);  // the buffer is empty now
    // The failed attempt is the one write counted; the second flush made none.
    EXPECT_EQ(out().writes.size(), 1U);
}

TEST_F(TextOutputTest, LongSpaceRunsStopEarlyOnlyWhenACodeIsPending) {
    pendingIoError = 999;
    // With no code pending this field has 296 spaces. Here the run of spaces stops after 64, yet
    // the digits still follow, and the code set beforehand comes back unchanged.
    writeFixed(standardOutput, Extended(1.0), 300, 2);
    flushOutput(standardOutput);
    EXPECT_EQ(out().output, std::string(64, ' ') + "1.00");
    EXPECT_EQ(takeIoError(), 999);
}

// A later code replaces an earlier one, which is why endLine ends with 103. Flushing a file that
// was never opened is an error, both returned and left pending, whereas a closed standard output
// gives 0.
TEST_F(TextOutputTest, OtherFilesThatAreNotOpenForOutput) {
    TextFile other;
    writeText(other, u"x");
    EXPECT_EQ(takeIoError(), io::notOpenForOutput);
    endLine(other);
    EXPECT_EQ(takeIoError(), io::fileNotOpen);  // 105 from the bytes, then 103
    EXPECT_EQ(flushOutput(other), io::fileNotOpen);
    EXPECT_EQ(takeIoError(), io::fileNotOpen);
}

// Running out of memory is thrown as an exception and not left as a pending code like the write
// failures above.
TEST_F(TextOutputTest, MemoryForATextThatCannotBeHadIsAFailure) {
    installAbortPath();
    installed.fake.failAllocations = true;
    EXPECT_THROW(writeText(standardOutput, u"----------"), EOutOfMemory);
    EXPECT_EQ(out().writes.size(), 0U);
}

}  // namespace
}  // namespace soucet
