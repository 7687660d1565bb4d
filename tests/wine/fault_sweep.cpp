// A fault at every call of the Windows program, inside one wine: each run
// starts the program with fault_hooks.dll loaded into it before its entry
// point (start_with_dll.h), which makes one call of the program (or every
// call from one on) fail, or a write take only part of its block, and
// passes every other call to the system.
//
//   fault_sweep.exe PROGRAM.exe FAULT_HOOKS.dll DIRECTORY
//
// DIRECTORY is made the program's working directory; the sweep writes its
// mereni.txt and the files that take the program's input and output there.
//
// A run without faults gives the report and the calls the program makes;
// then, for each kind of call, every one of those calls is struck in turn,
// with the codes Windows gives for it.  Whatever fails, the program ends by
// itself, with exit code 0 or 1 and no crash; it succeeds only with the
// whole report (a failed read inside an entry is data for the report: the
// report is then that of a file in which the entry is a bad one); it fails
// only with the failure report its failure calls for; and what reaches
// standard output is the report, in order, short of what the failure lost.
// A write that takes part of a block is followed by one that offers the
// rest, and one that takes nothing fails the run.  Two faults at once (the
// failure report's own writes failing on top of a first failure, standard
// output failing again after one) still end the run with exit code 1.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "child_process.h"
#include "fault_plan.h"
#include "start_with_dll.h"
#include "../support/sweep_judgement.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using fault_plan::Action;
using fault_plan::Call;
using fault_plan::Fault;
using fault_plan::Target;

// Long enough for a slow start under qemu-i386; a run that takes longer
// hangs.
constexpr DWORD runTimeLimitMs = 30000;
// Wine now and then fails to start a program; the hooks are then not in
// place, and the run is made again, up to this many times in all.
constexpr int startAttempts = 3;

struct Setup {
    const char* name;
    std::string measurements;
    // Standard output is NUL, a character device (as a console is), so the
    // report goes out line by line; what it received is what the hooks let
    // through.  Otherwise a disk file, with the report in 128-byte blocks.
    bool console = false;
    std::uint32_t readsAtMost = 0;
};

struct Outcome {
    bool started = false;  // the hooks were in place
    bool ended = false;    // the program ended by itself in time
    DWORD exitCode = 0;
    std::string out;  // what standard output received
    std::string err;  // standard error, the address digits as ########
    std::uint32_t struck[fault_plan::maxFaults] = {};
    std::uint32_t calls[static_cast<int>(Call::count)][static_cast<int>(Target::count)] = {};
    std::vector<std::uint32_t> readOffsets;
    std::vector<fault_plan::Write> writes;
    std::string bytes;  // the bytes the writes offered
    bool overflowed = false;

    std::uint32_t count(Call call, Target target) const {
        return calls[static_cast<int>(call)][static_cast<int>(target)];
    }
};

using sweep::masked;

// CR and LF shown as \r and \n, for the messages of a failed case.
std::string shown(const std::string& text) {
    std::string result;
    for (char c : text) {
        result += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    }
    return result;
}

std::string ioMessage(std::uint32_t code) {
    switch (code) {
    case 2: return "File not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
    }
}

// The file name of the program, as its failure reports name it.
std::string moduleName = "soucet.exe";

std::string failureReport(const char* className, const std::string& message) {
    return "Exception " + std::string(className) + " in module " + moduleName +
           " at ########.\r\n" + message + ".\r\n\r\n";
}

std::string ioFailure(std::uint32_t code) { return failureReport("EInOutError", ioMessage(code)); }

// A call that fails without a code (GetLastError 0), which a Windows call
// is not to do, fails with the code Windows has for the failure of its
// kind: the program reads a code of 0 as success.
constexpr int noCode = 0;

std::uint32_t reportedCode(std::uint32_t code, std::uint32_t fallback) {
    return code != noCode ? code : fallback;
}

using sweep::isReportShortOfOnePiece;
using sweep::readFailureAt;
using sweep::ReadFailureEffect;

bool isPrefix(const std::string& part, const std::string& whole) {
    return whole.compare(0, part.size(), part) == 0;
}

// The blocks the program handed to the system on one stream, each once, in
// order.  A write that the system took in part must be followed by one that
// offers exactly the rest of the block; that one adds nothing here.
// `problem` says where that was not so.
struct Handed {
    std::string blocks;
    std::string problem;
};

Handed handedBlocks(const Outcome& outcome, Target target) {
    Handed handed;
    bool continuing = false;
    std::string rest;
    for (const fault_plan::Write& write : outcome.writes) {
        if (write.target != target) {
            continue;
        }
        std::string offered = outcome.bytes.substr(write.offset, write.size);
        if (!continuing) {
            handed.blocks += offered;
        } else if (offered != rest && handed.problem.empty()) {
            handed.problem = "after a write that took part of a block, the next one offered \"" +
                             shown(offered) + "\", not the rest \"" + shown(rest) + "\"";
        }
        continuing = write.failed == 0 && write.taken > 0 && write.taken < write.size;
        if (continuing) {
            rest = offered.substr(write.taken);
        }
    }
    if (continuing && handed.problem.empty()) {
        handed.problem = "the rest of a block that a write took in part, \"" + shown(rest) +
                         "\", was never offered";
    }
    return handed;
}

// What the writes on one stream let through.
std::string takenBytes(const Outcome& outcome, Target target) {
    std::string taken;
    for (const fault_plan::Write& write : outcome.writes) {
        if (write.target == target && write.failed == 0) {
            taken += outcome.bytes.substr(write.offset, write.taken);
        }
    }
    return taken;
}

class Sweep {
public:
    Sweep(std::wstring program, std::wstring dll, std::wstring directory)
        : program_(std::move(program)), dll_(std::move(dll)), directory_(std::move(directory)) {}

    bool prepare() {
        std::wstring name = L"soucet-fault-sweep-" + std::to_wstring(GetCurrentProcessId());
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(fault_plan::Shared), name.c_str());
        if (mapping_ == nullptr) {
            return false;
        }
        shared_ = static_cast<fault_plan::Shared*>(
            MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(fault_plan::Shared)));
        return shared_ != nullptr &&
               SetEnvironmentVariableW(fault_plan::mappingVariable, name.c_str()) != 0;
    }

    Outcome run(const Setup& setup, const std::string& measurements,
                const std::vector<Fault>& faults) {
        Outcome outcome;
        for (int attempt = 0; attempt < startAttempts && !outcome.started; ++attempt) {
            outcome = runOnce(setup, measurements, faults);
            ++runs_;
        }
        return outcome;
    }

    // The report of an unfailed run on `measurements`, made once.
    const std::string& reportOf(const Setup& setup, const std::string& measurements) {
        auto found = reports_.find(measurements);
        if (found == reports_.end()) {
            Outcome outcome = run(setup, measurements, {});
            std::string report = outcome.out;
            if (!outcome.started || !outcome.ended || outcome.exitCode != 0 ||
                !outcome.err.empty()) {
                report = "(no report: the unfailed run ended with exit code " +
                         std::to_string(outcome.exitCode) + ")";
            }
            found = reports_.emplace(measurements, report).first;
        }
        return found->second;
    }

    int runs() const { return runs_; }

private:
    Outcome runOnce(const Setup& setup, const std::string& measurements,
                    const std::vector<Fault>& faults) {
        Outcome outcome;
        if (measurements != lastMeasurements_) {
            writeWhole(directory_ + L"\\mereni.txt", measurements);
            lastMeasurements_ = measurements;
        }
        std::memset(static_cast<void*>(shared_), 0, sizeof *shared_);
        for (std::size_t i = 0; i < faults.size() && i < fault_plan::maxFaults; ++i) {
            shared_->faults[i] = faults[i];
        }
        shared_->readsAtMost = setup.readsAtMost;

        // The pause reads one line.
        HANDLE in = createFile(directory_ + L"\\in.txt");
        DWORD ignored = 0;
        WriteFile(in, "\r\n", 2, &ignored, nullptr);
        SetFilePointer(in, 0, nullptr, FILE_BEGIN);
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE out = setup.console
                         ? CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inherit, OPEN_EXISTING, 0, nullptr)
                         : createFile(directory_ + L"\\out.txt");
        HANDLE err = createFile(directory_ + L"\\err.txt");

        PROCESS_INFORMATION process{};
        if (startProgram(program_, directory_, in, out, err, DEBUG_ONLY_THIS_PROCESS, process)) {
            bool queued = startWithDll(process, dll_);
            if (!queued) {
                TerminateProcess(process.hProcess, 99);
            }
            outcome.ended = WaitForSingleObject(process.hProcess, runTimeLimitMs) == WAIT_OBJECT_0;
            if (!outcome.ended) {
                TerminateProcess(process.hProcess, 99);
                WaitForSingleObject(process.hProcess, INFINITE);
            }
            GetExitCodeProcess(process.hProcess, &outcome.exitCode);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            outcome.started = queued && shared_->loaded != 0;
        }
        std::memcpy(outcome.struck, shared_->struck, sizeof outcome.struck);
        std::memcpy(outcome.calls, shared_->calls, sizeof outcome.calls);
        outcome.readOffsets.assign(shared_->readOffsets, shared_->readOffsets + shared_->readCount);
        outcome.writes.assign(shared_->writes, shared_->writes + shared_->writeCount);
        outcome.bytes.assign(shared_->bytes, shared_->byteCount);
        outcome.overflowed = shared_->overflowed != 0;
        outcome.out = setup.console ? takenBytes(outcome, Target::standardOutput) : contents(out);
        outcome.err = masked(contents(err));
        CloseHandle(in);
        CloseHandle(out);
        CloseHandle(err);
        return outcome;
    }

    std::wstring program_;
    std::wstring dll_;
    std::wstring directory_;
    HANDLE mapping_ = nullptr;
    fault_plan::Shared* shared_ = nullptr;
    std::string lastMeasurements_ = "(none)";
    std::map<std::string, std::string> reports_;
    int runs_ = 0;
};

// One group of cases: counts them and prints the first few that go wrong.
class Group {
public:
    explicit Group(std::string name) : name_(std::move(name)) {}

    // Judges one run; `problem` is empty when the outcome is sound.
    void judge(const std::string& what, const Outcome& outcome, const std::string& problem) {
        ++cases_;
        std::string found = problem;
        if (!outcome.started) {
            found = "the hooks could not be put into the program";
        } else if (!outcome.ended) {
            found = "the program still ran after " + std::to_string(runTimeLimitMs / 1000) +
                    " s (it hangs); ended";
        } else if (outcome.overflowed) {
            found = "more writes than the sweep has room for";
        }
        if (found.empty()) {
            return;
        }
        if (++wrong_ <= 5) {
            std::fprintf(stderr,
                         "FAILED: %s: %s: %s\n  exit code %lu\n  standard output: \"%s\"\n"
                         "  standard error: \"%s\"\n",
                         name_.c_str(), what.c_str(), found.c_str(), outcome.exitCode,
                         shown(outcome.out).c_str(), shown(outcome.err).c_str());
        }
    }

    // Prints the group's line; true when every case was sound.
    bool finish() const {
        std::printf("%s: %d case%s, %s\n", name_.c_str(), cases_, cases_ == 1 ? "" : "s",
                    wrong_ == 0 ? "ok" : (std::to_string(wrong_) + " wrong").c_str());
        return wrong_ == 0 && cases_ > 0;
    }

private:
    std::string name_;
    int cases_ = 0;
    int wrong_ = 0;
};

// The checks every outcome meets, before those of its case: an exit code of
// 0 or 1, 0 only with `fullReport` on standard output and nothing on
// standard error, and the rest of every block taken in part offered next.
std::string basicProblem(const Outcome& outcome, const std::string& fullReport) {
    if (outcome.exitCode != 0 && outcome.exitCode != 1) {
        char code[32];
        std::snprintf(code, sizeof code, "0x%08lX", outcome.exitCode);
        return std::string("it crashed: exit code ") + code;
    }
    if (outcome.exitCode == 0 && (outcome.out != fullReport || !outcome.err.empty())) {
        return "exit code 0 without the whole report \"" + shown(fullReport) + "\"";
    }
    for (Target stream : {Target::standardOutput, Target::standardError}) {
        Handed handed = handedBlocks(outcome, stream);
        if (!handed.problem.empty()) {
            return (stream == Target::standardOutput ? "standard output: " : "standard error: ") +
                   handed.problem;
        }
    }
    return "";
}

// Exit code 1 with `expectedErr` on standard error.
std::string failedWith(const Outcome& outcome, const std::string& expectedErr) {
    if (outcome.exitCode != 1) {
        return "exit code " + std::to_string(outcome.exitCode) + ", not 1";
    }
    if (outcome.err != expectedErr) {
        return "standard error is not \"" + shown(expectedErr) + "\"";
    }
    return "";
}

// Standard output holds the report's start and no more (whole bytes, in
// order, before what the failure lost).
std::string outputIsStartOf(const Outcome& outcome, const std::string& report) {
    return isPrefix(outcome.out, report)
               ? ""
               : "standard output is not the start of the report \"" + shown(report) + "\"";
}

// What the program handed to standard output is the report, short of at most
// one piece within a line, and less than the whole of it reached it.
std::string outputShortOfOnePiece(const Outcome& outcome, const std::string& report) {
    std::string handed = handedBlocks(outcome, Target::standardOutput).blocks;
    if (!isReportShortOfOnePiece(handed, report)) {
        return "the blocks handed to standard output, \"" + shown(handed) +
               "\", are not the report short of one piece";
    }
    if (outcome.out.size() >= report.size()) {
        return "standard output received the whole report although a write failed";
    }
    return "";
}

std::string firstOf(std::initializer_list<std::string> problems) {
    for (const std::string& problem : problems) {
        if (!problem.empty()) {
            return problem;
        }
    }
    return "";
}

// Every fault of the plan struck (`mayMiss`: the second one may not).
std::string struckProblem(const Outcome& outcome, const std::vector<Fault>& faults,
                          bool mayMiss = false) {
    for (std::size_t i = 0; i < faults.size(); ++i) {
        if (faults[i].at != 0 && outcome.struck[i] == 0 && !(mayMiss && i == 1)) {
            return "fault " + std::to_string(i + 1) + " was never reached";
        }
    }
    return "";
}

Fault fault(Call call, Target target, std::uint32_t at, Action action, std::uint32_t code = 0,
            std::uint32_t bytes = 0, bool persistent = false, bool afterFirst = false) {
    Fault f;
    f.call = call;
    f.target = target;
    f.at = at;
    f.persistent = persistent ? 1 : 0;
    f.action = action;
    f.code = code;
    f.bytes = bytes;
    f.afterFirst = afterFirst ? 1 : 0;
    return f;
}

std::string at(std::uint32_t k, std::uint32_t code) {
    return "call " + std::to_string(k) + ", code " + std::to_string(code);
}

// A measurement file over several 128-byte blocks, with bad entries, a value
// with words after it, an empty line, leading blanks and an exponent, whose
// report takes more than four blocks.
std::string blockMeasurements() {
    std::string data;
    for (int i = 1; i <= 60; ++i) {
        if (i == 5) {
            data += "abc\r\n";
        } else if (i == 12) {
            data += "7.5 kg\r\n";
        } else if (i == 20) {
            data += "\r\n-1.75\r\n";
        } else if (i == 27) {
            data += "1,5\r\n";
        } else if (i == 33) {
            data += "  +12.5e1\r\n";
        } else {
            data += std::to_string(i * 41) + "." + std::to_string(i % 10) + "5\r\n";
        }
    }
    return data;
}

// A short file with a little of everything an entry can hold, for reads of a
// few bytes each: a failed read then falls at every kind of place in an
// entry.
std::string shortMeasurements() {
    return "12.5\r\n7.25\r\nabc\r\n3 kg\r\n\r\n-1.75\r\n5abc\r\n  8\r\n1e2\r\n0.015\r\n42\n9.5";
}

class FaultSweep {
public:
    FaultSweep(Sweep& sweep, bool runtimeHeapToo)
        : sweep_(sweep), runtimeHeapToo_(runtimeHeapToo) {}

    bool everyKind(const Setup& setup) {
        const Outcome unfailed = sweep_.run(setup, setup.measurements, {});
        const std::string& report = unfailed.out;
        if (!unfailed.started || !unfailed.ended || unfailed.exitCode != 0 ||
            !unfailed.err.empty() || report.find("----------\r\n") == std::string::npos) {
            std::fprintf(stderr, "FAILED: %s: the run without faults: exit code %lu, \"%s\"\n",
                         setup.name, unfailed.exitCode, shown(report).c_str());
            return false;
        }
        const std::uint32_t writes = unfailed.count(Call::writeFile, Target::standardOutput);
        std::printf("%s: a report of %zu bytes in %u writes, %u reads of the file\n", setup.name,
                    report.size(), writes, unfailed.count(Call::readFile, Target::measurementFile));
        // When no write is short, each block (each line, on a character
        // device) goes out with one call.
        const std::size_t blocks =
            setup.console ? static_cast<std::size_t>(std::count(report.begin(), report.end(), '\n'))
                          : (report.size() + 127) / 128;
        bool ok = writes == blocks;
        if (!ok) {
            std::fprintf(stderr, "FAILED: %s: %u writes for %zu blocks\n", setup.name, writes,
                         blocks);
        }
        ok = openFails(setup, unfailed) && ok;
        ok = fileReadFails(setup, unfailed) && ok;
        ok = pauseReadFails(setup, unfailed) && ok;
        ok = closeFails(setup, unfailed) && ok;
        ok = outputWriteFails(setup, unfailed) && ok;
        ok = outputWritesShort(setup, unfailed) && ok;
        ok = memoryRunsOut(setup, unfailed) && ok;
        ok = standardHandlesFail(setup, unfailed) && ok;
        return ok;
    }

    // Standard error failing while the failure report is written, and
    // standard output failing again, on top of a first failure.
    bool twoFaults(const Setup& setup, const char* firstName, const Fault& first,
                   const std::string& firstReport) {
        // What standard output receives without a fault (for the overflow,
        // the lines before it).
        const std::string report = sweep_.run(setup, setup.measurements, {}).out;
        // The report without the line end that its second write adds.
        const std::string reportText = firstReport.substr(0, firstReport.size() - 2);
        const bool outputFirst = first.call == Call::writeFile;
        struct Second {
            const char* name;
            Fault fault;
            std::string err;  // empty: the first failure's report, or 112's once it struck
            bool mayMiss;
        };
        const Second seconds[] = {
            {"the report's write to standard error fails",
             fault(Call::writeFile, Target::standardError, 1, Action::fail, 232), "\r\n", false},
            {"the line end's write to standard error fails",
             fault(Call::writeFile, Target::standardError, 2, Action::fail, 232), reportText,
             false},
            {"every write to standard error fails",
             fault(Call::writeFile, Target::standardError, 1, Action::fail, 232, 0, true), "",
             false},
            {"the report's write to standard error takes 10 bytes",
             fault(Call::writeFile, Target::standardError, 1, Action::takePart, 0, 10), firstReport,
             false},
            {"the report's write to standard error takes nothing",
             fault(Call::writeFile, Target::standardError, 1, Action::takeNothing), "\r\n", false},
            {"every write to standard error takes at most 7 bytes",
             fault(Call::writeFile, Target::standardError, 1, Action::takePart, 0, 7, true),
             firstReport, false},
            {"standard error has no handle",
             fault(Call::getStdHandle, Target::standardError, 1, Action::fail, 6), "", false},
            {"standard output fails from then on",
             fault(Call::writeFile, Target::standardOutput, 1, Action::fail, 112, 0, true,
                   first.at != 0),
             "", true},
        };
        Group group(std::string(setup.name) + ", two faults: " + firstName);
        for (const Second& second : seconds) {
            std::vector<Fault> faults = {first, second.fault};
            Outcome outcome = sweep_.run(setup, setup.measurements, faults);
            std::string expectedErr = second.err;
            if (second.mayMiss) {
                expectedErr = outcome.struck[1] != 0 ? ioFailure(112) : firstReport;
            }
            group.judge(second.name, outcome,
                        firstOf({basicProblem(outcome, report),
                                 struckProblem(outcome, faults, second.mayMiss),
                                 failedWith(outcome, expectedErr),
                                 outputFirst ? outputShortOfOnePiece(outcome, report)
                                             : outputIsStartOf(outcome, report)}));
        }
        return group.finish();
    }

private:
    bool openFails(const Setup& setup, const Outcome& unfailed) {
        Group group(std::string(setup.name) + ": CreateFileW of the measurement file fails");
        const std::uint32_t opens = unfailed.count(Call::createFile, Target::measurementFile);
        for (std::uint32_t k = 1; k <= opens; ++k) {
            for (std::uint32_t code : {2, 3, 5, 32, noCode}) {
                std::vector<Fault> faults = {
                    fault(Call::createFile, Target::measurementFile, k, Action::fail, code)};
                Outcome outcome = sweep_.run(setup, setup.measurements, faults);
                std::string problem;
                if (outcome.out != "Soubor mereni.txt neexistuje\r\n") {
                    problem = "standard output is not the missing-file line";
                } else if (outcome.count(Call::readFile, Target::standardInput) != 1) {
                    problem = "no pause";
                }
                group.judge(
                    at(k, code), outcome,
                    firstOf({struckProblem(outcome, faults), failedWith(outcome, ""), problem}));
            }
        }
        return group.finish();
    }

    bool fileReadFails(const Setup& setup, const Outcome& unfailed) {
        const std::string& data = setup.measurements;
        const std::string& report = unfailed.out;
        Group group(std::string(setup.name) + ": ReadFile of the measurement file fails");
        const std::vector<std::uint32_t> codes =
            setup.readsAtMost == 0 ? std::vector<std::uint32_t>{23, 33, 38, 109, noCode}
                                   : std::vector<std::uint32_t>{23};
        for (std::uint32_t k = 1; k <= unfailed.readOffsets.size(); ++k) {
            const std::uint32_t offset = unfailed.readOffsets[k - 1];
            for (std::uint32_t code : codes) {
                std::vector<Fault> faults = {
                    fault(Call::readFile, Target::measurementFile, k, Action::fail, code)};
                Outcome outcome = sweep_.run(setup, data, faults);
                std::string problem;
                if (code == 109) {
                    // The writing end of a pipe has closed: the end of the data.
                    const std::string& cut = sweep_.reportOf(setup, data.substr(0, offset));
                    problem = basicProblem(outcome, cut);
                    if (problem.empty() && outcome.exitCode != 0) {
                        problem = "not the report of the file's first " + std::to_string(offset) +
                                  " bytes";
                    }
                } else {
                    ReadFailureEffect effect = readFailureAt(data, offset);
                    if (effect.endsRun) {
                        problem = firstOf(
                            {basicProblem(outcome, report),
                             failedWith(outcome, ioFailure(reportedCode(code, ERROR_READ_FAULT))),
                             outputIsStartOf(outcome, report)});
                    } else {
                        const std::string& equivalent =
                            sweep_.reportOf(setup, effect.equivalentFile);
                        problem = basicProblem(outcome, equivalent);
                        if (problem.empty() && outcome.exitCode != 0) {
                            problem = "a bad entry was to be reported, and the run go on";
                        }
                    }
                }
                group.judge(at(k, code) + " at byte " + std::to_string(offset), outcome,
                            firstOf({struckProblem(outcome, faults), problem}));
            }
        }
        return group.finish();
    }

    bool pauseReadFails(const Setup& setup, const Outcome& unfailed) {
        const std::string& report = unfailed.out;
        Group group(std::string(setup.name) + ": ReadFile at the pause fails");
        const std::uint32_t reads = unfailed.count(Call::readFile, Target::standardInput);
        for (std::uint32_t k = 1; k <= reads; ++k) {
            for (std::uint32_t code : {5, 6, 109, noCode}) {
                std::vector<Fault> faults = {
                    fault(Call::readFile, Target::standardInput, k, Action::fail, code)};
                Outcome outcome = sweep_.run(setup, setup.measurements, faults);
                std::string problem = basicProblem(outcome, report);
                if (problem.empty()) {
                    // 109: the writing end of a pipe has closed, the end of the input.
                    problem =
                        code == 109
                            ? (outcome.exitCode == 0 ? "" : "exit code not 0")
                            : firstOf({failedWith(outcome,
                                                  ioFailure(reportedCode(code, ERROR_READ_FAULT))),
                                       outcome.out == report
                                           ? ""
                                           : "standard output is not the report"});
                }
                group.judge(at(k, code), outcome,
                            firstOf({struckProblem(outcome, faults), problem}));
            }
        }
        return group.finish();
    }

    bool closeFails(const Setup& setup, const Outcome& unfailed) {
        const std::string& report = unfailed.out;
        Group group(std::string(setup.name) + ": CloseHandle of the measurement file fails");
        const std::uint32_t closes = unfailed.count(Call::closeHandle, Target::measurementFile);
        for (std::uint32_t k = 1; k <= closes; ++k) {
            for (std::uint32_t code : {6, noCode}) {
                std::vector<Fault> faults = {
                    fault(Call::closeHandle, Target::measurementFile, k, Action::fail, code)};
                Outcome outcome = sweep_.run(setup, setup.measurements, faults);
                group.judge(
                    at(k, code), outcome,
                    firstOf({struckProblem(outcome, faults), basicProblem(outcome, report),
                             failedWith(outcome, ioFailure(reportedCode(code, ERROR_GEN_FAILURE))),
                             outputIsStartOf(outcome, report)}));
            }
        }
        return group.finish();
    }

    bool outputWriteFails(const Setup& setup, const Outcome& unfailed) {
        const std::string& report = unfailed.out;
        Group group(std::string(setup.name) + ": WriteFile of standard output fails");
        const std::uint32_t writes = unfailed.count(Call::writeFile, Target::standardOutput);
        const std::vector<std::uint32_t> codes =
            setup.console ? std::vector<std::uint32_t>{232}
                          : std::vector<std::uint32_t>{112, 232, 109, noCode};
        for (std::uint32_t k = 1; k <= writes; ++k) {
            for (std::uint32_t code : codes) {
                std::vector<Fault> faults = {
                    fault(Call::writeFile, Target::standardOutput, k, Action::fail, code)};
                Outcome outcome = sweep_.run(setup, setup.measurements, faults);
                group.judge(
                    at(k, code), outcome,
                    firstOf({struckProblem(outcome, faults), basicProblem(outcome, report),
                             failedWith(outcome, ioFailure(reportedCode(code, ERROR_WRITE_FAULT))),
                             outputShortOfOnePiece(outcome, report)}));
            }
            // A full disk stays full: this write and every later one fail.
            std::vector<Fault> faults = {
                fault(Call::writeFile, Target::standardOutput, k, Action::fail, 112, 0, true)};
            Outcome outcome = sweep_.run(setup, setup.measurements, faults);
            group.judge(
                at(k, 112) + ", and every later write", outcome,
                firstOf({struckProblem(outcome, faults), basicProblem(outcome, report),
                         failedWith(outcome, ioFailure(112)), outputIsStartOf(outcome, report),
                         outcome.out.size() < report.size() ? "" : "the whole report"}));
        }
        return group.finish();
    }

    bool outputWritesShort(const Setup& setup, const Outcome& unfailed) {
        const std::string& report = unfailed.out;
        Group group(std::string(setup.name) + ": WriteFile of standard output takes part");
        std::vector<const fault_plan::Write*> writes;
        for (const fault_plan::Write& write : unfailed.writes) {
            if (write.target == Target::standardOutput) {
                writes.push_back(&write);
            }
        }
        for (std::uint32_t k = 1; k <= writes.size(); ++k) {
            const std::uint32_t size = writes[k - 1]->size;
            const std::uint32_t part = size * 2 / 5 > 0 ? size * 2 / 5 : 1;
            const std::string where =
                "call " + std::to_string(k) + " of " + std::to_string(size) + " bytes";
            // The rest goes out with the next call: the whole report.
            std::vector<Fault> faults = {
                fault(Call::writeFile, Target::standardOutput, k, Action::takePart, 0, part)};
            Outcome outcome = sweep_.run(setup, setup.measurements, faults);
            group.judge(where + " takes " + std::to_string(part), outcome,
                        firstOf({struckProblem(outcome, faults), basicProblem(outcome, report),
                                 outcome.exitCode == 0 ? "" : "exit code not 0"}));
            // A write that takes nothing fails, with the code Windows has
            // for a write a device did not carry out when it leaves none.
            faults = {fault(Call::writeFile, Target::standardOutput, k, Action::takeNothing)};
            outcome = sweep_.run(setup, setup.measurements, faults);
            group.judge(where + " takes nothing", outcome,
                        firstOf({struckProblem(outcome, faults), basicProblem(outcome, report),
                                 failedWith(outcome, ioFailure(ERROR_WRITE_FAULT)),
                                 outputShortOfOnePiece(outcome, report)}));
            // Part of the block, then nothing of the rest.
            faults = {fault(Call::writeFile, Target::standardOutput, k, Action::takePart, 0, part),
                      fault(Call::writeFile, Target::standardOutput, 1, Action::takeNothing, 0, 0,
                            false, true)};
            outcome = sweep_.run(setup, setup.measurements, faults);
            group.judge(where + " takes " + std::to_string(part) + ", the next nothing", outcome,
                        firstOf({struckProblem(outcome, faults), basicProblem(outcome, report),
                                 failedWith(outcome, ioFailure(ERROR_WRITE_FAULT)),
                                 outputShortOfOnePiece(outcome, report)}));
        }
        std::vector<Fault> faults = {
            fault(Call::writeFile, Target::standardOutput, 1, Action::takePart, 0, 7, true)};
        Outcome outcome = sweep_.run(setup, setup.measurements, faults);
        group.judge("every write takes at most 7 bytes", outcome,
                    firstOf({struckProblem(outcome, faults), basicProblem(outcome, report),
                             outcome.exitCode == 0 ? "" : "exit code not 0"}));
        return group.finish();
    }

    // Every request for memory from one on fails: the program's own (for
    // the texts it converts), and with `runtimeHeapToo` the C runtime's as
    // well.
    bool memoryRunsOut(const Setup& setup, const Outcome& unfailed) {
        const std::string& report = unfailed.out;
        const Target heaps = runtimeHeapToo_ ? Target::other : Target::programHeap;
        Group group(std::string(setup.name) + ": memory runs out" +
                    (runtimeHeapToo_ ? ", the C runtime's as well" : ""));
        const std::uint32_t requests =
            unfailed.count(Call::allocation, Target::programHeap) +
            (runtimeHeapToo_ ? unfailed.count(Call::allocation, Target::runtimeHeap) : 0);
        for (std::uint32_t k = 1; k <= requests; ++k) {
            std::vector<Fault> faults = {
                fault(Call::allocation, heaps, k, Action::fail, 0, 0, true)};
            Outcome outcome = sweep_.run(setup, setup.measurements, faults);
            group.judge(
                "from request " + std::to_string(k) + " on", outcome,
                firstOf({struckProblem(outcome, faults), basicProblem(outcome, report),
                         failedWith(outcome, failureReport("EOutOfMemory", "Out of memory")),
                         outputIsStartOf(outcome, report)}));
        }
        return group.finish();
    }

    bool standardHandlesFail(const Setup& setup, const Outcome& unfailed) {
        const std::string& report = unfailed.out;
        Group group(std::string(setup.name) + ": standard output or input has no handle or type");
        struct Kind {
            const char* name;
            Call call;
            Target target;
            std::uint32_t expectedCode;
        };
        // Standard output that cannot be opened takes 105, input 104.
        const Kind kinds[] = {
            {"GetStdHandle of standard output fails", Call::getStdHandle, Target::standardOutput,
             105},
            {"GetFileType of standard output gives no type", Call::getFileType,
             Target::standardOutput, 105},
            {"GetStdHandle of standard input fails", Call::getStdHandle, Target::standardInput,
             104},
        };
        for (const Kind& kind : kinds) {
            for (std::uint32_t k = 1; k <= unfailed.count(kind.call, kind.target); ++k) {
                std::vector<Fault> faults = {fault(kind.call, kind.target, k, Action::fail, 6)};
                Outcome outcome = sweep_.run(setup, setup.measurements, faults);
                group.judge(std::string(kind.name) + ", " + at(k, 6), outcome,
                            firstOf({struckProblem(outcome, faults), basicProblem(outcome, report),
                                     failedWith(outcome, ioFailure(kind.expectedCode)),
                                     kind.target == Target::standardInput
                                         ? (outcome.out == report ? "" : "not the whole report")
                                         : outputShortOfOnePiece(outcome, report)}));
            }
        }
        return group.finish();
    }

    Sweep& sweep_;
    bool runtimeHeapToo_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // --runtime-heap: memory running out refuses the C runtime's requests
    // as well as the program's own.
    const bool runtimeHeapToo = argc == 5 && std::wstring(argv[4]) == L"--runtime-heap";
    if (argc != 4 && !runtimeHeapToo) {
        std::fprintf(stderr,
                     "usage: fault_sweep PROGRAM.exe FAULT_HOOKS.dll DIRECTORY [--runtime-heap]\n");
        return 2;
    }
    const std::wstring program = argv[1];
    const std::wstring file = program.substr(program.find_last_of(L"\\/") + 1);
    moduleName.assign(file.begin(), file.end());  // an ASCII name
    Sweep sweep(program, argv[2], argv[3]);
    if (!sweep.prepare()) {
        std::fprintf(stderr, "FAILED: cannot make the shared memory (%lu)\n", GetLastError());
        return 1;
    }
    const ULONGLONG begun = GetTickCount64();
    FaultSweep faults(sweep, runtimeHeapToo);
    bool ok = true;

    const Setup toFile{"output to a file", blockMeasurements()};
    const Setup toConsole{"output to a character device, reads of at most 5 bytes",
                          shortMeasurements(), true, 5};
    ok = faults.everyKind(toFile) && ok;
    ok = faults.everyKind(toConsole) && ok;

    // Two faults at once, on a first failure of each kind.
    const Outcome unfailed = sweep.run(toFile, toFile.measurements, {});
    std::uint32_t runEndingRead = 0;
    for (std::uint32_t k = 1; k <= unfailed.readOffsets.size() && runEndingRead == 0; ++k) {
        if (readFailureAt(toFile.measurements, unfailed.readOffsets[k - 1]).endsRun) {
            runEndingRead = k;
        }
    }
    struct First {
        const char* name;
        Fault fault;
        std::string report;
    };
    const First firsts[] = {
        {"a read of the measurement file fails",
         fault(Call::readFile, Target::measurementFile, runEndingRead, Action::fail, 23),
         ioFailure(23)},
        {"the pause fails", fault(Call::readFile, Target::standardInput, 1, Action::fail, 6),
         ioFailure(6)},
        {"closing the measurement file fails",
         fault(Call::closeHandle, Target::measurementFile, 1, Action::fail, 6), ioFailure(6)},
        {"a write of standard output fails",
         fault(Call::writeFile, Target::standardOutput, 2, Action::fail, 112), ioFailure(112)},
        {"memory runs out",
         fault(Call::allocation, Target::programHeap, 1, Action::fail, 0, 0, true),
         failureReport("EOutOfMemory", "Out of memory")},
    };
    for (const First& first : firsts) {
        ok = faults.twoFaults(toFile, first.name, first.fault, first.report) && ok;
    }
    // The run's own failure, an overflow, with no fault of the sweep's before it.
    const Setup overflow{"an overflow", "1\r\n2\r\n1e400\r\n"};
    ok = faults.twoFaults(overflow, "its failure report", Fault{},
                          failureReport("EOverflow", "Floating point overflow")) &&
         ok;

    std::printf("fault sweep: %d runs in %.0f s, %s\n", sweep.runs(),
                static_cast<double>(GetTickCount64() - begun) / 1000.0, ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
