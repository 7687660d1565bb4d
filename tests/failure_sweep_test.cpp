// A fault at every call: whole runs on the in-memory platform in which one
// platform call fails (or every allocation from one on), for every call of
// every kind that an unfailed run makes.  Whatever fails, the run ends once,
// through the process exit; it succeeds only with a complete report; it
// fails only with a well-formed failure report; and what reaches standard
// output is the unfailed report, in order, short of what the failure lost.
#include "run/totaling_run.h"
#include "support/allocation_gate.h"
#include "support/fake_platform.h"
#include "support/sweep_judgement.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace soucet {
namespace {

using test::CallFailure;
using test::CallKind;

struct Outcome {
    int exitCode = -1;
    int exits = 0;
    bool runaway = false;
    std::string out;      // what standard output received
    std::string written;  // every write to standard output, failed ones too
    std::string err;      // standard error, the address digits as ########
    std::vector<test::Call> calls;
    std::vector<std::size_t> measurementReadOffsets;
    int pauseReads = 0;
    long heapRequests = 0;  // made by the program itself, through operator new

    bool operator==(const Outcome& other) const {
        return exitCode == other.exitCode && exits == other.exits && out == other.out &&
               written == other.written && err == other.err;
    }
};

struct RunSetup {
    std::string measurements;
    platform::FileType outputType;
    std::uint32_t readsDeliverAtMost = 0;  // 0: whole blocks, as a disk file gives them
};

// One whole run.  With `heapFails`, every request the program makes for C++
// heap memory is refused: nothing on any path of a run may need one.
Outcome runOnce(const RunSetup& setup, std::optional<CallFailure> failure, bool heapFails) {
    test::InstalledFake installed;
    test::FakePlatform& fake = installed.fake;
    fake.files[u"mereni.txt"] = setup.measurements;
    fake.fileSettings[u"mereni.txt"].deliverAtMost = setup.readsDeliverAtMost;
    fake.standard[0].input = "\r\n";  // the pause line
    fake.standard[1].type = setup.outputType;
    fake.failure = failure;

    Outcome outcome;
    test::AllocationGate::arm(heapFails ? 0 : std::numeric_limits<long>::max());
    try {
        runProgram();
    } catch (const test::ProcessExit& exit) {
        outcome.exitCode = exit.code;
    } catch (const test::RunawayRun&) {
        outcome.runaway = true;
    }
    test::AllocationGate::disarm();
    outcome.heapRequests = test::AllocationGate::requests;

    outcome.exits = fake.exits;
    outcome.out = fake.standard[1].output;
    for (const std::string& write : fake.standard[1].writes) {
        outcome.written += write;
    }
    outcome.err = std::regex_replace(fake.standard[2].output, std::regex(" at [0-9A-F]{8}\\."),
                                     " at ########.");
    outcome.calls = fake.calls;
    if (auto file = fake.opened.find(test::FakePlatform::firstFileHandle);
        file != fake.opened.end()) {
        outcome.measurementReadOffsets = file->second.readOffsets;
    }
    outcome.pauseReads = static_cast<int>(fake.standard[0].reads.size());
    return outcome;
}

std::string failureReport(const char* className, const std::string& message) {
    return std::string("Exception ") + className + " in module soucet_tests at ########.\r\n" +
           message + ".\r\n\r\n";
}

using sweep::isReportShortOfOnePiece;
using sweep::readFailureAt;
using sweep::ReadFailureEffect;

// A measurement file over several 128-byte blocks, with a bad entry, a value
// with words after it, an empty line, and a report over several blocks.
std::string sweepMeasurements() {
    std::string data;
    for (int i = 1; i <= 40; ++i) {
        if (i == 7) {
            data += "abc\r\n";
        } else if (i == 15) {
            data += "5 kg\r\n";
        } else if (i == 23) {
            data += "\r\n-1.75\r\n";
        } else {
            data += std::to_string(i * 37) + "." + std::to_string(i % 10) + "5\r\n";
        }
    }
    return data;
}

const char* kindName(CallKind kind) {
    static const std::map<CallKind, const char*> names = {
        {CallKind::open, "open"},
        {CallKind::read, "read"},
        {CallKind::write, "write"},
        {CallKind::close, "close"},
        {CallKind::fileType, "file type"},
        {CallKind::standardHandle, "standard handle"},
        {CallKind::allocation, "allocation"},
    };
    return names.at(kind);
}

TEST(FailureSweep, AFaultAtEveryCall) {
    // A representative code for each kind; allocations fail from one on.
    const CallFailure kinds[] = {
        {CallKind::open, 0, platform::error::accessDenied},
        {CallKind::read, 0, platform::error::readFault},
        {CallKind::write, 0, platform::error::diskFull},
        {CallKind::close, 0, 6},
        {CallKind::fileType, 0, 6},
        {CallKind::standardHandle, 0, 6},
        {CallKind::allocation, 0, 8, true},
    };
    constexpr platform::Handle measurementHandle = test::FakePlatform::firstFileHandle;
    int runs = 0;

    // Output to a pipe (whole blocks) and to a console (line by line); the
    // measurement file read in whole blocks, and in short reads that put a
    // failed read at every kind of place in an entry.
    const RunSetup setups[] = {
        {sweepMeasurements(), platform::FileType::pipe},
        {sweepMeasurements(), platform::FileType::character},
        {sweepMeasurements(), platform::FileType::pipe, 7},
    };
    for (const RunSetup& setup : setups) {
        const platform::FileType outputType = setup.outputType;
        const Outcome unfailed = runOnce(setup, std::nullopt, false);
        ASSERT_EQ(unfailed.exitCode, 0);
        ASSERT_EQ(unfailed.err, "");
        EXPECT_EQ(unfailed.heapRequests, 0);
        const std::string& report = unfailed.out;
        ASSERT_GT(report.size(), 3 * 128U);
        ASSERT_GT(unfailed.measurementReadOffsets.size(), 3U);

        for (const CallFailure& kind : kinds) {
            std::vector<test::Call> callsOfKind;
            for (const test::Call& call : unfailed.calls) {
                if (call.kind == kind.kind) {
                    callsOfKind.push_back(call);
                }
            }
            int measurementReads = 0;
            for (int k = 0; k < static_cast<int>(callsOfKind.size()); ++k) {
                CallFailure failure = kind;
                failure.at = k;
                const test::Call& failing = callsOfKind[static_cast<std::size_t>(k)];
                SCOPED_TRACE(std::string(kindName(kind.kind)) + " call " + std::to_string(k) +
                             (outputType == platform::FileType::pipe ? ", output to a pipe"
                                                                     : ", output to a console") +
                             ", reads of at most " + std::to_string(setup.readsDeliverAtMost));
                const Outcome outcome = runOnce(setup, failure, false);
                runs += 2;
                // The same run with no C++ heap at all: nothing changes.
                EXPECT_TRUE(runOnce(setup, failure, true) == outcome);
                ASSERT_FALSE(outcome.runaway);
                EXPECT_EQ(outcome.exits, 1);
                // Every byte handed to the system, a lost block included,
                // is the report's next one.
                bool prefix = report.compare(0, outcome.written.size(), outcome.written) == 0;

                std::string expectedErr;
                switch (kind.kind) {
                case CallKind::open:
                    // The file cannot be opened: the one line and the pause.
                    EXPECT_EQ(outcome.exitCode, 1);
                    EXPECT_EQ(outcome.out, "Soubor mereni.txt neexistuje\r\n");
                    EXPECT_EQ(outcome.pauseReads, 1);
                    break;
                case CallKind::read:
                    if (failing.handle == measurementHandle) {
                        std::size_t offset =
                            unfailed
                                .measurementReadOffsets[static_cast<std::size_t>(measurementReads)];
                        ReadFailureEffect effect = readFailureAt(setup.measurements, offset);
                        if (effect.endsRun) {
                            expectedErr = failureReport("EInOutError", "I/O error 31");
                            EXPECT_TRUE(prefix);
                        } else {
                            // Data for the report: one bad entry, and the run goes on.
                            Outcome equivalent =
                                runOnce({effect.equivalentFile, outputType}, std::nullopt, false);
                            EXPECT_EQ(outcome.exitCode, 0);
                            EXPECT_EQ(outcome.out, equivalent.out);
                        }
                    } else {
                        expectedErr = failureReport("EInOutError", "I/O error 31");  // the pause
                        EXPECT_EQ(outcome.out, report);
                    }
                    break;
                case CallKind::write:
                    ASSERT_EQ(failing.handle, 1);
                    expectedErr = failureReport("EInOutError", "Disk full");
                    EXPECT_TRUE(isReportShortOfOnePiece(outcome.written, report))
                        << outcome.written;
                    EXPECT_LT(outcome.out.size(), report.size());
                    break;
                case CallKind::close:
                    ASSERT_EQ(failing.handle, measurementHandle);
                    expectedErr = failureReport("EInOutError", "I/O error 6");
                    EXPECT_TRUE(prefix);
                    break;
                case CallKind::fileType:
                case CallKind::standardHandle:
                    if (failing.handle == 0) {
                        // No standard input at the pause.
                        expectedErr = failureReport("EInOutError", "I/O error 104");
                        EXPECT_EQ(outcome.out, report);
                    } else {
                        // Standard output could not be opened for one
                        // operation, whose bytes are dropped; the check
                        // after the line ends the run.
                        ASSERT_EQ(failing.handle, 1);
                        expectedErr = failureReport("EInOutError", "I/O error 105");
                        EXPECT_TRUE(isReportShortOfOnePiece(outcome.written, report))
                            << outcome.written;
                    }
                    break;
                case CallKind::allocation:
                    expectedErr = failureReport("EOutOfMemory", "Out of memory");
                    EXPECT_TRUE(prefix);
                    break;
                }
                if (!expectedErr.empty()) {
                    EXPECT_EQ(outcome.exitCode, 1);
                    EXPECT_EQ(outcome.err, expectedErr);
                } else {
                    EXPECT_EQ(outcome.err, "");
                }
                // Only a complete report is a success.
                if (outcome.exitCode == 0) {
                    EXPECT_EQ(outcome.pauseReads, 1);
                    EXPECT_EQ(outcome.written, outcome.out);
                }
                if (failing.kind == CallKind::read && failing.handle == measurementHandle) {
                    ++measurementReads;
                }
            }
        }
    }
    EXPECT_GT(runs, 100);
}

}  // namespace
}  // namespace soucet
