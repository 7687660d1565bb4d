#include "run/totaling_run.h"

#include "input/text_file.h"
#include "output/text_output.h"
#include "output/entry_field.h"
#include "output/fixed_field.h"
#include "platform/platform.h"
#include "run/failures.h"
#include "run/run_observations.h"

#include <cstdlib>
#include <new>

namespace soucet {

namespace {

constexpr std::u16string_view measurementFileName = u"mereni.txt";
constexpr std::int32_t fieldWidth = 8;
constexpr std::int32_t fieldDecimals = 2;

TextFile measurementFile;

void writeField(Extended value) { writeFixed(standardOutput, value, fieldWidth, fieldDecimals); }

// checkIo for the statements of the entry loop, which run once per entry:
// checkIo does nothing while no code is pending, so it is called only when
// one is.  Inlined, so that the call stays in the statement it guards (and
// passes on that statement's place where the platform needs it).
[[gnu::always_inline]] inline void checkIoWhenPending(SOUCET_FAILURE_SITE_PARAMETER) {
    if (pendingIoError != 0) [[unlikely]] {
        checkIo(SOUCET_FAILURE_SITE_ARGUMENT);
    }
}

[[noreturn]] void mainFlow() {
    openForReading(measurementFile, measurementFileName);
    if (takeIoError() != 0) {
        // Whatever the cause, the user reads the same line.
        writeText(standardOutput, u"Soubor ");
        writeText(standardOutput, measurementFileName);
        writeText(standardOutput, u" neexistuje");
        endLine(standardOutput);
        checkIo();
        observeMissingFile();
        skipLine(standardInput);
        checkIo();
        endRun(1);
    }

    double runningTotal = 0.0;
    std::int32_t entryNumber = 0;
    // readValue sets what the entry's field reads of it, entry by entry.
    WrittenNumber written;
    for (;;) {
        bool atEnd = atEndOfFile(measurementFile);
        checkIoWhenPending();
        if (atEnd) {
            break;
        }
        // Wraps like the 32-bit counter it is, without undefined behaviour.
        entryNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(entryNumber) + 1U);
        // The everyday plain token's value stored quickly where the build
        // has such a store (see EntryValue); one store for all others.
        const double entryValue =
            storeEntryValue(readValue(measurementFile, written, StoredTokenValue{}));
        skipLine(measurementFile);
        observeEntryCode();
        if (takeIoError() != 0) {
            writeField(Extended(0.0));
            writeText(standardOutput, u" --- Chybny udaj na radce ");
            writeInteger(standardOutput, entryNumber, 0);
            endLine(standardOutput);
            checkIo();
            observeBadEntry(entryNumber);
        } else {
            // The output module chooses how the field is made, from the
            // number as written or from the stored value.
            appendEntryField(standardOutput, entryValue, written);
            endLine(standardOutput);
            checkIoWhenPending();
            observeAcceptedEntry(entryValue);
            runningTotal = addToTotal(runningTotal, entryValue);
        }
    }
    closeFile(measurementFile);
    checkIo();

    writeText(standardOutput, u"----------");
    endLine(standardOutput);
    checkIo();
    writeField(Extended(runningTotal));
    endLine(standardOutput);
    checkIo();
    observeTotal(runningTotal);

    skipLine(standardInput);
    checkIo();
    endRun(0);
}

}  // namespace

void startRun() {
    auto& host = platform::platform();
    host.startProcess();
    host.setFloatingPointMode();
    resetStandardStream(standardInput);
    resetStandardStream(standardOutput);
    pendingIoError = 0;
    installAbortPath();
}

void endRun(std::int32_t exitCode) {
    closeFile(standardInput);
    closeFile(standardOutput);
    // With standard output going to a file or a pipe, this is where the tail
    // of the report leaves (with a short report, all of it).  If that fails,
    // the report is lost, and the run must not end as if it had succeeded:
    // the failure is reported like any other.  On the abort path the report
    // has already been written out and a failure is being reported; nothing
    // more is said then.
    if (!failureReported()) {
        checkIo();
    }
    pendingIoError = 0;
    platform::platform().exitProcess(exitCode);
    std::abort();  // exitProcess does not return; the virtual call hides that
}

void runProgram() {
    startRun();
    try {
        mainFlow();
    } catch (const Exception& failure) {
        reportFailure(failure);
    } catch (const std::bad_alloc&) {
        // Memory the C++ runtime could not get for the program: the same
        // failure as a request of the program's own that cannot be met.
        reportFailure(outOfMemoryHere());
    }
}

}  // namespace soucet
