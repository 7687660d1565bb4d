#include "run/totaling_run.h"

#include "input/text_file.h"
#include "output/report_writer.h"
#include "platform/platform.h"
#include "run/failures.h"

#include <cstdlib>
#include <new>

namespace soucet {

namespace {

constexpr std::u16string_view measurementFileName = u"mereni.txt";
constexpr std::int32_t fieldWidth = 8;
constexpr std::int32_t fieldDecimals = 2;

TextFile measurementFile;

void writeField(long double value) { writeFixed(standardOutput, value, fieldWidth, fieldDecimals); }

// The value line's field of an entry: the stored value formatted, or, for
// a number written with at most two decimals and a short field, the digits
// as written, which are the same text.
//
// Why they are the same.  Let t = N / 10^f be the written number (N its
// digits, f <= 2 decimals) with |t| < 10^5, and v the double stored.  v
// comes from N (exact in 80 bits) by one 80-bit division by 10^f and the
// store, so |v - t| < |t| * (2^-64 + 2^-53) * (1 + 2^-53) < |t| * 2^-52.
// Formatting v with 2 decimals prints the multiple of 0.01 nearest to D *
// 10^(e - 17), where D = rint(m * 10^17) and m is |v| / 10^e (10^e <= |v| <
// 10^(e + 1)) after at most three 80-bit roundings; so D * 10^(e - 17) is
// within |v| * 2^-61 + 0.5 * 10^(e - 17) <= |v| * 10^-17 * 1.1 of |v|.
// Altogether it is within 10^5 * 2^-51 < 10^-10 of |t|, and |t| is itself a
// multiple of 0.01, the nearest one by far: the digits printed are t's.  The
// sign printed is v's sign bit, which is the token's sign (-0 included).
// Formatting cannot fail for a finite value, and the bytes are the same, so
// the file sees no difference.  The tests hold writeCents to the formatting
// for every such number.
void writeEntryField(double value, const WrittenNumber& written) {
    constexpr std::uint64_t centsBelow = 10000000;  // 10^7: |t| < 10^5
    if (written.fractionDigits >= 0 && written.fractionDigits <= 2 && written.digits < centsBelow) {
        const auto cents = static_cast<std::uint32_t>(
            written.digits * (written.fractionDigits == 2 ? 1 : written.fractionDigits == 1 ? 10 : 100));
        if (cents < (written.negative ? centsBelow / 10 : centsBelow)) [[likely]] {
            writeCents(standardOutput, cents, written.negative);
            return;
        }
    }
    writeField(value);
}

// checkIo for the statements of the entry loop, which run once per entry:
// checkIo does nothing while no code is pending, so it is called only when
// one is.  Inlined, so that the call stays in the statement it guards.
[[gnu::always_inline]] inline void checkIoWhenPending() {
    if (pendingIoError != 0) [[unlikely]] {
        checkIo();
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
        skipLine(standardInput);
        checkIo();
        endRun(1);
    }

    double runningTotal = 0.0;
    std::int32_t entryNumber = 0;
    for (;;) {
        bool atEnd = atEndOfFile(measurementFile);
        checkIoWhenPending();
        if (atEnd) {
            break;
        }
        // Wraps like the 32-bit counter it is, without undefined behaviour.
        entryNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(entryNumber) + 1U);
        WrittenNumber written;
        double entryValue = storeAsDouble(readValue(measurementFile, written));
        skipLine(measurementFile);
        if (takeIoError() != 0) {
            writeField(+0.0L);
            writeText(standardOutput, u" --- Chybny udaj na radce ");
            writeInteger(standardOutput, entryNumber, 0);
            endLine(standardOutput);
            checkIo();
        } else {
            writeEntryField(entryValue, written);
            endLine(standardOutput);
            checkIoWhenPending();
            runningTotal = addToTotal(runningTotal, entryValue);
        }
    }
    closeFile(measurementFile);
    checkIo();

    writeText(standardOutput, u"----------");
    endLine(standardOutput);
    checkIo();
    writeField(runningTotal);
    endLine(standardOutput);
    checkIo();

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
