// Whole runs on the in-memory platform: the report, the failure report and
// the exit code, for the normal paths and every way a run can fail.
#include "input/text_file.h"
#include "output/text_output.h"
#include "run/failures.h"
#include "run/totaling_run.h"
#include "support/extended_values.h"
#include "support/fake_platform.h"
#include "support/report_cases.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <regex>
#include <string>

namespace soucet {
namespace {

struct RunResult {
    std::int32_t exitCode;
    std::string out;
    std::string err;  // the failure report, its address digits as ########
    std::string address;
};

class RunTest : public ::testing::Test {
protected:
    test::FakePlatform& fake() { return installed.fake; }

    void measurementFile(const std::string& data) { fake().files[u"mereni.txt"] = data; }

    RunResult run() {
        std::int32_t exitCode = -1;
        try {
            runProgram();
        } catch (const test::ProcessExit& exit) {
            exitCode = exit.code;
        }
        std::string err = fake().standard[2].output;
        std::smatch match;
        std::string address;
        if (std::regex_search(err, match, std::regex(" at ([0-9A-F]{8})\\."))) {
            address = match[1];
        }
        err = std::regex_replace(err, std::regex(" at [0-9A-F]{8}\\."), " at ########.");
        return {exitCode, fake().standard[1].output, err, address};
    }

    test::InstalledFake installed;
};

std::string report(const char* className, const char* message) {
    return std::string("Exception ") + className + " in module soucet_tests at ########.\r\n" +
           message + ".\r\n\r\n";
}

TEST_F(RunTest, Reports) {
    for (const auto& c : test::reportCases()) {
        installed.fake = test::FakePlatform();
        measurementFile(c.data);
        fake().standard[0].input = "\r\n";
        RunResult result = run();
        EXPECT_EQ(result.out, c.out) << c.name;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(result.err, *c.failure != '\0' ? report(c.failure, c.message) : "") << c.name;
        // The pause reads standard input only after a complete report.
        EXPECT_EQ(fake().standard[0].reads.size(), c.exitCode == 0 ? 1U : 0U) << c.name;
    }
}

TEST_F(RunTest, AMeasurementFileThatCannotBeOpenedGivesOneLineAndThePause) {
    for (std::int32_t cause : {platform::error::fileNotFound, platform::error::accessDenied, 32}) {
        installed.fake = test::FakePlatform();
        if (cause != platform::error::fileNotFound) {
            fake().openErrors[u"mereni.txt"] = cause;
        }
        fake().standard[0].input = "\r\n";
        RunResult result = run();
        EXPECT_EQ(result.out, "Soubor mereni.txt neexistuje\r\n");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(fake().standard[0].reads.size(), 1U);
    }
}

TEST_F(RunTest, TheReportIsTwoLinesAndAnEmptyLineInTwoWrites) {
    measurementFile("1e400\r\n");
    run();
    const auto& writes = fake().standard[2].writes;
    ASSERT_EQ(writes.size(), 2U);
    EXPECT_EQ(writes[1], "\r\n");
    EXPECT_TRUE(writes[0].ends_with(".\r\nFloating point overflow.\r\n"));
}

TEST_F(RunTest, NoStandardOutput) {
    measurementFile("1\r\n");
    fake().standardAvailable[1] = false;
    RunResult result = run();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, report("EInOutError", "I/O error 105"));
}

TEST_F(RunTest, AFullDiskAtTheFirstConsoleLine) {
    measurementFile("1\r\n2\r\n");
    fake().standard[1].type = platform::FileType::character;
    fake().standard[1].failWritesFrom = 0;
    fake().standard[1].writeError = platform::error::diskFull;
    RunResult result = run();
    EXPECT_EQ(result.err, report("EInOutError", "Disk full"));
    EXPECT_EQ(fake().standard[1].writes, std::vector<std::string>{"    1.00\r\n"});
}

TEST_F(RunTest, NoStandardInputAtThePauseAfterTheWholeReport) {
    measurementFile("1\r\n");
    fake().standardAvailable[0] = false;
    RunResult result = run();
    EXPECT_EQ(result.out, "    1.00\r\n----------\r\n    1.00\r\n");  // written out first
    EXPECT_EQ(result.err, report("EInOutError", "I/O error 104"));
    EXPECT_EQ(result.exitCode, 1);
}

// With standard output to a file or a pipe, a short report leaves only when
// the run ends, after the pause.  Losing it there is a failure like any other.
TEST_F(RunTest, AFailedLastWriteOutIsReported) {
    // A pause line, and the one write-out of standard output failing.
    auto lastWriteOutFails = [&](std::int32_t code) {
        fake().standard[0].input = "\r\n";
        fake().standard[1].failWriteAt = 0;
        fake().standard[1].writeError = code;
    };
    measurementFile("1\r\n");
    lastWriteOutFails(platform::error::diskFull);
    RunResult lost = run();
    EXPECT_EQ(lost.exitCode, 1);
    EXPECT_EQ(lost.err, report("EInOutError", "Disk full"));
    EXPECT_EQ(fake().standard[0].reads.size(), 1U);  // the pause came first
    EXPECT_EQ(fake().standard[1].writes,
              std::vector<std::string>{"    1.00\r\n----------\r\n    1.00\r\n"});

    // Its own address: not that of the pause's check.
    installed.fake = test::FakePlatform();
    measurementFile("1\r\n");
    fake().standardAvailable[0] = false;
    EXPECT_NE(run().address, lost.address);

    // After the missing-file line the exit code was 1 already; now the
    // report says why the line did not arrive.
    installed.fake = test::FakePlatform();
    lastWriteOutFails(platform::error::pipeClosing);
    RunResult missing = run();
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, report("EInOutError", "I/O error 232"));
    EXPECT_EQ(missing.address, lost.address);
}

// Memory the C++ runtime cannot get, wherever in the run, is the
// out-of-memory failure, not the end of the process.
TEST_F(RunTest, TheRuntimeOutOfMemoryIsTheOutOfMemoryFailure) {
    measurementFile("1\r\n2\r\n");
    fake().standard[1].type = platform::FileType::character;
    fake().throwBadAllocAtWrite = 1;
    RunResult result = run();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "    1.00\r\n    2.00\r\n");  // the line still buffered goes out first
    EXPECT_EQ(result.err, report("EOutOfMemory", "Out of memory"));
}

TEST_F(RunTest, NoStandardErrorStillEndsWithExitCode1) {
    measurementFile("1e400\r\n");
    fake().standardAvailable[2] = false;
    RunResult result = run();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(fake().standard[2].writes.empty());
}

TEST_F(RunTest, AFailedWriteOutBeforeTheReportIsReportedInstead) {
    measurementFile("1\r\n1e400\r\n");
    fake().standard[1].failWritesFrom = 0;
    fake().standard[1].writeError = platform::error::pipeClosing;
    RunResult result = run();
    EXPECT_EQ(result.err, report("EInOutError", "I/O error 232"));
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(RunTest, ReadAndCloseFailuresOfTheMeasurementFile) {
    measurementFile("1\r\n2\r\n");
    auto& reading = fake().fileSettings[u"mereni.txt"];
    reading.deliverAtMost = 3;
    reading.failReadAt = 1;
    reading.readError = platform::error::readFault;
    RunResult result = run();
    EXPECT_EQ(result.out, "    1.00\r\n");
    EXPECT_EQ(result.err, report("EInOutError", "I/O error 31"));

    installed.fake = test::FakePlatform();
    measurementFile("1\r\n2\r\n");
    fake().fileSettings[u"mereni.txt"].closeError = 6;
    result = run();
    EXPECT_EQ(result.out, "    1.00\r\n    2.00\r\n");
    EXPECT_EQ(result.err, report("EInOutError", "I/O error 6"));
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(RunTest, OutOfMemoryWhileATextIsConverted) {
    measurementFile("1\r\n");
    fake().failAllocations = true;
    RunResult result = run();
    EXPECT_EQ(result.out, "    1.00\r\n");
    EXPECT_EQ(result.err, report("EOutOfMemory", "Out of memory"));
}

TEST_F(RunTest, FailureAddressesAreStableAndTellStatementsApart) {
    auto addressOf = [&](const std::string& data, bool standardOutput, bool standardInput) {
        installed.fake = test::FakePlatform();
        measurementFile(data);
        fake().standardAvailable[1] = standardOutput;
        fake().standardAvailable[0] = standardInput;
        return run().address;
    };
    std::string valueStore = addressOf("1e400\r\n", true, true);
    EXPECT_FALSE(valueStore.empty());
    EXPECT_EQ(addressOf("1e400\r\n", true, true), valueStore);
    EXPECT_NE(addressOf("1e308\r\n1e308\r\n", true, true), valueStore);  // the total's store
    std::string firstLine = addressOf("1\r\n", false, true);
    std::string pause = addressOf("1\r\n", true, false);
    EXPECT_NE(firstLine, pause);
    EXPECT_NE(addressOf("", false, true), firstLine);  // the separator line
}

TEST_F(RunTest, AFailureIsOfferedToTheSystemFirst) {
    measurementFile("1\r\n1e400\r\n");
    RunResult result = run();
    EXPECT_EQ(fake().offeredFailures.size(), 1U);
    EXPECT_EQ(result.err, report("EOverflow", "Floating point overflow"));

    // Taken over by the system: no write-out of standard output, no report.
    installed.fake = test::FakePlatform();
    measurementFile("1\r\n1e400\r\n");
    fake().systemTakesFailures = true;
    result = run();
    EXPECT_EQ(result.exitCode, test::FakePlatform::systemExitCode);
    EXPECT_EQ(fake().offeredFailures.size(), 1U);
    EXPECT_TRUE(fake().standard[1].writes.empty());
    EXPECT_TRUE(fake().standard[2].writes.empty());
}

// The reduction of an 80-bit value to a double, and the total's two-step
// sum.  The inputs reach the code through a volatile, so that nothing is
// folded at compile time: on 32-bit x86 these are the checks that every
// reduction really rounds, and that the overflow test sees the rounded
// double, not the 80-bit value it came from.
double opaque(double value) {
    volatile double hidden = value;
    return hidden;
}

Extended opaque(Extended value) {
    volatile std::uint64_t significand = value.significand();
    volatile int field = value.exponentField();
    volatile bool negative = value.isNegative();
    return Extended::fromFields(negative, static_cast<std::uint32_t>(field), significand);
}

// 2^exponent, and the values below, in the 80-bit format itself, whose sums
// here are exact (a long double may be narrower).
Extended twoTo(int exponent) { return Extended::fromScaled(1, exponent); }
const Extended one = ext(1.0L);

constexpr double largestDouble = std::numeric_limits<double>::max();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The double's bits, or nothing when the operation raised an overflow.
std::optional<std::uint64_t> storedBits(Extended value) {
    try {
        return std::bit_cast<std::uint64_t>(storeAsDouble(opaque(value)));
    } catch (const EOverflow&) {
        return std::nullopt;
    }
}

std::optional<std::uint64_t> bits(double value) { return std::bit_cast<std::uint64_t>(value); }

TEST(StoreAsDouble, RoundsToNearestTiesToEvenAndOverflowsBeyondTheLargestDouble) {
    const struct {
        const char* name;
        Extended value;
        std::optional<std::uint64_t> expected;  // nullopt: an overflow failure
    } cases[] = {
        {"bits beyond the double's", one + twoTo(-60), bits(1.0)},
        {"a tie, down to even", one + twoTo(-53), bits(1.0)},
        {"a tie, up to even", one + ext(3.0L) * twoTo(-53), bits(1 + 2 * std::ldexp(1.0, -52))},
        {"just above a tie", one + twoTo(-53) + twoTo(-63), bits(1 + std::ldexp(1.0, -52))},
        {"negative, just below a tie", -(one + twoTo(-53) - twoTo(-64)), bits(-1.0)},
        // 2^1024 - 2^970 lies halfway between the largest double and 2^1024.
        {"the largest value that stores", twoTo(1024) - twoTo(970) - twoTo(960),
         bits(largestDouble)},
        {"halfway to 2^1024", twoTo(1024) - twoTo(970), std::nullopt},
        {"negative, halfway to -2^1024", -(twoTo(1024) - twoTo(970)), std::nullopt},
        {"far beyond the double range", 0xF.FFFFFFFFFFFFFFFp+16380_x80,
         std::nullopt},  // the largest 80-bit value
        {"an infinity stays one", Extended::infinity(), bits(infinity)},
        {"subnormal, a tie up to even", ext(3.0L) * twoTo(-1075), bits(2 * std::ldexp(1.0, -1074))},
        {"subnormal, a tie down to zero", twoTo(-1075), bits(0.0)},
        {"subnormal, just above the tie", twoTo(-1075) + twoTo(-1100),
         bits(std::ldexp(1.0, -1074))},
        {"below the double range, negative", -twoTo(-1200), bits(-0.0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(storedBits(c.value), c.expected) << c.name;
    }
}

TEST(AddToTotal, AddsIn80BitsThenStoresOnce) {
    auto sum = [](double total, double value) -> std::optional<std::uint64_t> {
        try {
            return bits(addToTotal(opaque(total), opaque(value)));
        } catch (const EOverflow&) {
            return std::nullopt;
        }
    };
    const double twoTo53 = std::ldexp(1.0, 53);
    // 2^53 + (1 + 2^-52) is 2^53 + 1 in 80 bits, a tie that stores as 2^53;
    // a sum rounded to double at once would give 2^53 + 2.
    EXPECT_EQ(sum(twoTo53, 1 + std::ldexp(1.0, -52)), bits(twoTo53));
    // The sum is finite in 80 bits and overflows only as it is stored.
    EXPECT_EQ(sum(largestDouble, std::ldexp(1.0, 969)), bits(largestDouble));
    EXPECT_EQ(sum(largestDouble, std::ldexp(1.0, 970)), std::nullopt);
    EXPECT_EQ(sum(-largestDouble, -largestDouble), std::nullopt);
    EXPECT_EQ(sum(infinity, largestDouble), bits(infinity));
    EXPECT_THROW(addToTotal(static_cast<double>(opaque(infinity)), -infinity), EInvalidOp);
}

TEST(IoErrorMessage, Table) {
    const std::pair<std::int32_t, const char16_t*> cases[] = {
        {2, u"File not found"},
        {3, u"Path not found"},
        {4, u"Too many open files"},
        {5, u"File access denied"},
        {100, u"Read beyond end of file"},
        {101, u"Disk full"},
        {106, u"Invalid numeric input"},
        {6, u"I/O error 6"},
        {105, u"I/O error 105"},
        {-7, u"I/O error -7"},
        {0x7FFFFFFF, u"I/O error 2147483647"},
        {-0x7FFFFFFF - 1, u"I/O error -2147483648"},
    };
    for (const auto& [code, message] : cases) {
        EXPECT_EQ(ioErrorMessage(code).view(), message) << code;
    }
}

}  // namespace
}  // namespace soucet
