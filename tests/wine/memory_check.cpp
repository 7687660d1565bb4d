// Runs the program with its memory run out: each run starts it, has
// exhaust_memory.dll loaded into it before its entry point (see
// start_with_dll.h), and lets it go.
//
//   memory_check.exe PROGRAM.exe EXHAUST_MEMORY.dll DIRECTORY
//
// DIRECTORY is made the program's working directory; the check writes its
// mereni.txt and the files that take the program's input and output.
//
// Memory that runs out is reported as "Out of memory", with exit code 1 and
// whatever of the report was written before; a run that needs none of what
// is missing completes; a failure of another kind is still reported as
// itself.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "child_process.h"
#include "../support/sweep_judgement.h"
#include "start_with_dll.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace {

struct Outcome {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
    bool started = false;
};

Outcome run(const std::wstring& program, const std::wstring& dll, const std::wstring& directory,
            unsigned leaveBytes) {
    Outcome outcome;
    HANDLE in = createFile(directory + L"\\in.txt");
    HANDLE out = createFile(directory + L"\\out.txt");
    HANDLE err = createFile(directory + L"\\err.txt");
    SetEnvironmentVariableW(L"SOUCET_LEAVE_BYTES", std::to_wstring(leaveBytes).c_str());

    PROCESS_INFORMATION process{};
    if (!startProgram(program, directory, in, out, err, DEBUG_ONLY_THIS_PROCESS, process)) {
        std::fprintf(stderr, "FAILED: cannot start the program (%lu)\n", GetLastError());
        return outcome;
    }
    outcome.started = startWithDll(process, dll);
    if (!outcome.started) {
        std::fprintf(stderr, "FAILED: cannot load %ls into the program (%lu)\n", dll.c_str(),
                     GetLastError());
        TerminateProcess(process.hProcess, 99);
    }
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "FAILED: the program still runs after a minute; ended\n");
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, INFINITE);
        outcome.started = false;
    }
    GetExitCodeProcess(process.hProcess, &outcome.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    outcome.out = contents(out);
    outcome.err = contents(err);
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    return outcome;
}

using sweep::masked;

std::string report(const char* className, const char* message) {
    return "Exception " + std::string(className) + " in module soucet.exe at ########.\r\n" +
           message + ".\r\n\r\n";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: memory_check PROGRAM.exe EXHAUST_MEMORY.dll DIRECTORY\n");
        return 2;
    }
    std::wstring program = argv[1];
    std::wstring dll = argv[2];
    std::wstring directory = argv[3];

    struct Case {
        const char* name;
        const char* data;
        unsigned leaveBytes;
        DWORD exitCode;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        // The bad-entry line is the first text that needs memory: the
        // report so far, then the failure.
        {"nothing left", "12.5\r\n7.25\r\nabc\r\n3\r\n-1.75\r\n", 0, 1,
         "   12.50\r\n    7.25\r\n    0.00", report("EOutOfMemory", "Out of memory")},
        // One small block is all the run needs: each text's memory is given
        // back before the next.
        {"one small block left", "12.5\r\n7.25\r\nabc\r\n3\r\n-1.75\r\n", 64, 0,
         "   12.50\r\n    7.25\r\n    0.00 --- Chybny udaj na radce 3\r\n    3.00\r\n   -1.75\r\n"
         "----------\r\n   21.00\r\n",
         ""},
        // Raising a failure and reporting it need no memory.
        {"an overflow with no memory left", "abc\r\n1e400\r\n", 64, 1,
         "    0.00 --- Chybny udaj na radce 1\r\n", report("EOverflow", "Floating point overflow")},
    };
    int failures = 0;
    for (const Case& c : cases) {
        writeWhole(directory + L"\\mereni.txt", c.data);
        Outcome outcome = run(program, dll, directory, c.leaveBytes);
        std::string err = masked(outcome.err);
        bool same = outcome.started && outcome.exitCode == c.exitCode && outcome.out == c.out &&
                    err == c.err;
        if (!same) {
            std::fprintf(stderr,
                         "FAILED: %s: exit code %lu (expected %lu)\n--- standard output:\n%s\n"
                         "--- expected:\n%s\n--- standard error:\n%s\n--- expected:\n%s\n",
                         c.name, outcome.exitCode, c.exitCode, outcome.out.c_str(), c.out.c_str(),
                         err.c_str(), c.err.c_str());
            ++failures;
        }
        std::printf("memory running out, %s: %s\n", c.name, same ? "ok" : "wrong");
    }
    return failures == 0 ? 0 : 1;
}
