// The measurement file reader over an in-memory platform: the byte rules.
#include "input/text_file.h"
#include "run/failures.h"
#include "support/extended_values.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace soucet {
namespace {

// One value, as readValue reads it.
Extended readOne(TextFile& file) {
    WrittenNumber written;
    return readValue(file, written);
}

// One entry as the run sees it: the value and the code taken after the
// read and the skip.
struct Entry {
    long double value;
    std::int32_t code;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{" << static_cast<double>(e.value) << ", " << e.code << "}";
}

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetStandardStream(standardInput);
        pendingIoError = 0;
    }
    void TearDown() override { pendingIoError = 0; }

    // Opens the data as a file, delivering at most `chunk` bytes per read
    // (0: as many as asked).
    void open(const std::string& data, std::uint32_t chunk = 0) {
        installed.fake.files[u"m"] = data;
        openForReading(file, u"m");
        ASSERT_EQ(takeIoError(), 0);
        stream().deliverAtMost = chunk;
    }

    test::FakeStream& stream() { return installed.fake.opened.at(file.handle); }

    // The loop of the run: while not at the end, read a value and skip the
    // rest of its line.
    std::vector<Entry> entries() {
        std::vector<Entry> result;
        for (int guard = 0; guard < 1000; ++guard) {
            bool atEnd = atEndOfFile(file);
            EXPECT_EQ(takeIoError(), 0);
            if (atEnd) {
                return result;
            }
            long double value = ld(readOne(file));
            skipLine(file);
            result.push_back({value, takeIoError()});
        }
        ADD_FAILURE() << "the reader does not end";
        return result;
    }

    test::InstalledFake installed;
    TextFile file;
};

struct EntriesCase {
    std::string data;
    std::vector<Entry> expected;
};

TEST_F(ReaderTest, EntriesByTheByteRules) {
    const std::string digits64(64, '1');
    const long double ones64 = [] {
        Extended v = ext(0.0L);
        for (int i = 0; i < 64; ++i) {
            v = v * ext(10.0L) + ext(1.0L);  // each step rounded to 80 bits
        }
        return ld(v);
    }();
    const EntriesCase cases[] = {
        {"", {}},
        {"1.5\r\n", {{1.5L, 0}}},
        {"1.5\r\n2.5", {{1.5L, 0}, {2.5L, 0}}},          // no final line end
        {"1.5\r\n\r\n2.5\r\n", {{1.5L, 0}, {2.5L, 0}}},  // an empty line belongs to the next value
        {"1.5\r\n\r\n", {{1.5L, 0}, {0.0L, 0}}},         // trailing blanks read as 0
        {"1.5\r\n  ", {{1.5L, 0}, {0.0L, 0}}},
        {"1.5\r\n\x1a"
         "2.5\r\n",
         {{1.5L, 0}}},  // Ctrl-Z ends the data
        {"12\x1a", {{12.0L, 0}}},
        {"\x1a"
         "12\r\n",
         {}},
        {"1.5\r2.5\n3\n", {{1.5L, 0}, {3.0L, 0}}},  // a lone CR ends no line
        {"1.5\n2.5\n", {{1.5L, 0}, {2.5L, 0}}},
        {"1.5 2.5\r\n7\r\n", {{1.5L, 0}, {7.0L, 0}}},
        {" \t1.5\r\n", {{1.5L, 0}}},
        {"\x01\x1f"
         "4\r\n",
         {{4.0L, 0}}},  // control bytes are blanks
        {"1,5\r\n12abc\r\n3\r\n",
         {{1.0L, io::invalidNumber}, {12.0L, io::invalidNumber}, {3.0L, 0}}},
        {"5abc\r\n5 abc\r\n", {{5.0L, io::invalidNumber}, {5.0L, 0}}},
        {digits64 + "1\r\n", {{ones64, 0}}},  // the 65th byte is left for the skip
        {digits64 + "x\r\n", {{ones64, 0}}},
        {"\xc3\xa9\r\n1\xe9\r\n", {{0.0L, io::invalidNumber}, {1.0L, io::invalidNumber}}},
        {"\xef\xbb\xbf"
         "12\r\n3\r\n",
         {{0.0L, io::invalidNumber}, {3.0L, 0}}},  // a byte-order mark
    };
    // Whole reads, and short ones that cut tokens at every place (61 cuts
    // the 64-byte token with fewer than 64 bytes in the buffer).
    for (std::uint32_t chunk : {0U, 1U, 3U, 61U}) {
        for (const auto& c : cases) {
            installed.fake.opened.clear();
            open(c.data, chunk);
            EXPECT_EQ(entries(), c.expected) << "data \"" << c.data << "\", chunk " << chunk;
        }
    }
}

// What readValue tells of the number as written, in whole reads and in
// reads that cut the tokens at every place (the long way, after a refill).
TEST_F(ReaderTest, PlainTokensTellTheNumberAsWritten) {
    struct Case {
        std::string data;
        WrittenNumber written;  // of the first entry
    };
    const Case cases[] = {
        {"1234.56\r\n", {123456, 2, false}},
        {"-9824.98\r\n", {982498, 2, true}},
        {"+7\r\n", {7, 0, false}},
        {"-0\r\n", {0, 0, true}},
        {".5\n", {5, 1, false}},
        {"12.\r\n", {12, 0, false}},
        {".\r\n", {0, 0, false}},
        {"  007.50\r\n", {750, 2, false}},
        {"1234567\r\n", {1234567, 0, false}},     // seven characters: a word's worth
        {"12345.678\r\n", {12345678, 3, false}},  // longer: still plain
        // Up to 15 characters after the sign with a full stop among the
        // first 8: the characters after those 8 a second word.
        {"-989824.90\r\n", {98982490, 2, true}},
        {"-1234567.1234567\r\n", {12345671234567ULL, 7, true}},
        {"1234567.\r\n", {1234567, 0, false}},
        {".12345678\r\n", {12345678, 8, false}},
        {"0000000.0000009 \r\n", {9, 7, false}},
        {"1.23456789\r\n", {123456789, 8, false}},
        {"-1.2345678901234\r\n", {12345678901234ULL, 13, true}},
        {"1.23456789012345\r\n", {123456789012345ULL, 14, false}},  // 16: byte by byte
        {"12345678.5\r\n", {123456785, 1, false}},                  // the full stop at the 9th
        {"1234567.12345x\r\n", {0, -1, false}},
        {"123456789012345678\r\n", {123456789012345678ULL, 0, false}},
        {"1234567890123456789\r\n", {1234567890123456789ULL, 0, false}},  // 19 digits
        {"-9999999999999999999\r\n", {9999999999999999999ULL, 0, true}},  // below 2^64
        {"123456789.012345678\r\n", {123456789012345678ULL, 9, false}},
        {"12345678901234567890\r\n", {0, -1, false}},  // 20 characters: not plain
        {"1234567890.123456789\r\n", {0, -1, false}},
        {"1e3\r\n", {1, 0, false, 3}},  // an exponent of up to 4 digits
        {"-3.66e+05\r\n", {366, 2, true, 5}},
        {"7.214E-23\r\n", {7214, 3, false, -23}},
        {".e0\r\n", {0, 0, false, 0}},
        {"1e1234\r\n", {1, 0, false, 1234}},
        {"1e12345\r\n", {0, -1, false}},  // five exponent digits: not plain
        {"1e\r\n", {0, -1, false}},
        {"1e+\r\n", {0, -1, false}},
        {"e5\r\n", {0, -1, false}},
        {"1e5x\r\n", {0, -1, false}},
        {"1234567890123456789e2\r\n", {1234567890123456789ULL, 0, false, 2}},
        {"12345678901234567890e2\r\n", {0, -1, false}},  // 20 mantissa digits: not plain
        {"1.2.3\r\n", {0, -1, false}},
        {"12abc\r\n", {0, -1, false}},
        {"-\r\n", {0, -1, false}},
        {"   \r\n", {0, -1, false}},  // blanks to the end: +0
        {"5\x1a", {5, 0, false}},     // ended by the end of the data
        {"5", {5, 0, false}},
    };
    for (std::uint32_t chunk : {0U, 1U, 3U}) {
        for (const auto& c : cases) {
            installed.fake.opened.clear();
            open(c.data, chunk);
            // What an earlier entry left: one WrittenNumber serves them all.
            WrittenNumber written{
                99, 99, true, 0, 12, 0x3939393939393939ULL, 0x3939393939393939ULL};
            readValue(file, written);
            takeIoError();
            EXPECT_EQ(written.fractionDigits, c.written.fractionDigits)
                << c.data << ", chunk " << chunk;
            EXPECT_LE(written.length, 16U) << c.data << ", chunk " << chunk;
            if (c.written.fractionDigits < 0) {
                EXPECT_EQ(written.length, 0U) << c.data << ", chunk " << chunk;
            }
            if (written.length != 0) {
                // The token's own characters, after the blanks.
                char text[16];
                storeLittleEndian64(text, written.text);
                storeLittleEndian64(text + 8, written.textHigh);
                const std::size_t start = c.data.find_first_not_of(' ');
                EXPECT_EQ(std::string(text, written.length), c.data.substr(start, written.length))
                    << c.data << ", chunk " << chunk;
                EXPECT_LE(static_cast<unsigned char>(c.data[start + written.length]), ' ')
                    << c.data;
            }
            if (c.written.fractionDigits >= 0) {
                EXPECT_EQ(written.digits, c.written.digits) << c.data << ", chunk " << chunk;
                EXPECT_EQ(written.negative, c.written.negative) << c.data << ", chunk " << chunk;
                EXPECT_EQ(written.exponent, c.written.exponent) << c.data << ", chunk " << chunk;
            }
        }
    }
}

// Only the bytes of the data count, never those after it in the buffer: a
// token at the end of a block goes on in the next one, and one at the end
// of the data ends there.
TEST_F(ReaderTest, OnlyTheBytesOfTheDataCount) {
    // "7" ends the first block, "5" begins the second.
    open(std::string(127, ' ') + "75\r\n");
    EXPECT_EQ(entries(), (std::vector<Entry>{{75.0L, 0}}));
    // The second block is "7" alone, in a buffer still holding "5 " of the
    // first block after it.
    installed.fake.opened.clear();
    open(" 5 " + std::string(124, ' ') + "\n7");
    EXPECT_EQ(entries(), (std::vector<Entry>{{5.0L, 0}, {7.0L, 0}}));
}

TEST_F(ReaderTest, ATokenOf64BytesLeavesTheBlankAfterIt) {
    open(std::string(64, '7') + "\r\n");
    readOne(file);
    EXPECT_EQ(takeIoError(), 0);
    EXPECT_EQ(file.buffer[file.position], '\r');
}

TEST_F(ReaderTest, ReadsAsk128BytesOnlyWhenTheBufferIsUsedUp) {
    std::string data;
    for (int i = 0; i < 60; ++i) {
        data += "1.25\r\n";  // 360 bytes
    }
    open(data);
    EXPECT_EQ(entries().size(), 60U);
    // Three full buffers, then the empty read that marks the end.
    EXPECT_EQ(stream().reads, (std::vector<std::uint32_t>{128, 128, 128, 128}));
    // The end is sticky: no further read reaches the system.
    EXPECT_TRUE(atEndOfFile(file));
    EXPECT_EQ(ld(readOne(file)), 0.0L);
    skipLine(file);
    EXPECT_EQ(stream().reads.size(), 4U);
    EXPECT_EQ(takeIoError(), 0);
}

TEST_F(ReaderTest, AReadFailureIsTheEndOfDataOnceAndTheNextReadAsksAgain) {
    open("1.5\r\n2.5\r\n", 5);
    stream().failReadAt = 1;
    stream().readError = 31;
    EXPECT_FALSE(atEndOfFile(file));
    EXPECT_EQ(ld(readOne(file)), 1.5L);
    skipLine(file);
    EXPECT_EQ(takeIoError(), 0);
    EXPECT_TRUE(atEndOfFile(file));  // the failed read
    EXPECT_EQ(takeIoError(), 31);
    EXPECT_FALSE(atEndOfFile(file));  // asked again
    EXPECT_EQ(ld(readOne(file)), 2.5L);
    EXPECT_EQ(takeIoError(), 0);
}

// A read that fails inside a token ends the token with the bytes before it:
// the value is read (a bad one's 106 replacing the read's code), and the
// next read asks the system again for the rest of the line.
TEST_F(ReaderTest, AReadFailingInsideATokenEndsItThere) {
    const EntriesCase cases[] = {
        {"12.5\r\n3\r\n", {{12.0L, 31}, {3.0L, 0}}},
        {"1x2\r\n3\r\n", {{1.0L, io::invalidNumber}, {3.0L, 0}}},
        {"-0.0625\r\n", {{-0.0L, 31}}},
    };
    for (const auto& c : cases) {
        installed.fake.opened.clear();
        open(c.data, 2);
        stream().failReadAt = 1;
        stream().readError = 31;
        EXPECT_EQ(entries(), c.expected) << c.data;
    }
}

TEST_F(ReaderTest, AFailedSkipReplacesTheCodeOfABadToken) {
    open("abc x\r\n", 4);
    stream().failReadAt = 1;
    stream().readError = 31;
    readOne(file);
    skipLine(file);
    EXPECT_EQ(takeIoError(), 31);
}

TEST_F(ReaderTest, ABrokenPipeIsTheEndOfTheData) {
    open("7\r\n", 1);
    stream().failReadAt = 2;
    stream().readError = platform::error::brokenPipe;
    EXPECT_EQ(entries(), (std::vector<Entry>{{7.0L, 0}}));
}

TEST_F(ReaderTest, OpeningFailuresLeaveTheFileClosedWithTheSystemsCode) {
    openForReading(file, u"missing");
    EXPECT_EQ(takeIoError(), platform::error::fileNotFound);
    EXPECT_EQ(file.mode, FileMode::closed);

    installed.fake.openErrors[u"held"] = 32;
    openForReading(file, u"held");
    EXPECT_EQ(takeIoError(), 32);

    // Reading a file that is not open: the end of the data, with 104.
    EXPECT_TRUE(atEndOfFile(file));
    EXPECT_EQ(takeIoError(), io::notOpenForInput);
    EXPECT_EQ(ld(readOne(file)), 0.0L);
    EXPECT_EQ(takeIoError(), io::notOpenForInput);
}

TEST_F(ReaderTest, Closing) {
    open("1\r\n");
    closeFile(file);
    EXPECT_EQ(takeIoError(), 0);
    EXPECT_EQ(file.mode, FileMode::closed);
    EXPECT_EQ(installed.fake.closedHandles,
              std::vector<platform::Handle>{test::FakePlatform::firstFileHandle});
    closeFile(file);
    EXPECT_EQ(takeIoError(), io::fileNotOpen);

    TextFile failing;
    installed.fake.files[u"f"] = "1";
    openForReading(failing, u"f");
    installed.fake.opened.at(test::FakePlatform::firstFileHandle + 1).closeError = 6;
    closeFile(failing);
    EXPECT_EQ(takeIoError(), 6);
    EXPECT_EQ(failing.mode, FileMode::closed);  // closed all the same
}

TEST_F(ReaderTest, StandardInputOpensAtItsFirstReadAndNeverCloses) {
    installed.fake.standard[0].input = "typed words\r\nnext\r\n";
    closeFile(standardInput);  // not open yet: nothing happens
    EXPECT_EQ(takeIoError(), 0);
    skipLine(standardInput);
    EXPECT_EQ(takeIoError(), 0);
    EXPECT_EQ(standardInput.mode, FileMode::input);
    EXPECT_EQ(ld(readOne(standardInput)), 0.0L);  // "next" is the next token
    EXPECT_EQ(takeIoError(), io::invalidNumber);
    closeFile(standardInput);
    EXPECT_EQ(standardInput.mode, FileMode::input);
    EXPECT_TRUE(installed.fake.closedHandles.empty());
}

TEST_F(ReaderTest, ThePauseAtTheEndOfInputOrWithoutAHandle) {
    skipLine(standardInput);  // empty input: returns at once
    EXPECT_EQ(takeIoError(), 0);

    resetStandardStream(standardInput);
    installed.fake.standardAvailable[0] = false;
    skipLine(standardInput);
    EXPECT_EQ(takeIoError(), io::notOpenForInput);
}

TEST_F(ReaderTest, AFloatingPointOverflowWhileScalingIsAFailureNotACode) {
    open("2e4932\r\n");
    EXPECT_THROW(readOne(file), EOverflow);
}

}  // namespace
}  // namespace soucet
