// Starts the program as a process whose standard input handle is null (as a
// parent that hands over only some standard handles leaves it) and checks
// that the pause reads that handle like any other: the system refuses it
// with ERROR_INVALID_HANDLE, and the failure report says "I/O error 6."
//
//   null_stdin_check.exe PROGRAM.exe DIRECTORY
//
// DIRECTORY is made the program's working directory; the check writes its
// mereni.txt and the files that take the program's output.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "child_process.h"

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: null_stdin_check PROGRAM.exe DIRECTORY\n");
        return 2;
    }
    std::wstring program = argv[1];
    std::wstring directory = argv[2];

    writeWhole(directory + L"\\mereni.txt", "1\r\n");
    HANDLE out = createFile(directory + L"\\out.txt");
    HANDLE err = createFile(directory + L"\\err.txt");
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "FAILED: cannot create the output files\n");
        return 1;
    }

    PROCESS_INFORMATION process{};
    if (!startProgram(program, directory, nullptr, out, err, 0, process)) {
        std::fprintf(stderr, "FAILED: cannot start the program (%lu)\n", GetLastError());
        return 1;
    }
    WaitForSingleObject(process.hProcess, 30000);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);

    int failures = 0;
    std::string report = contents(out);
    std::string failure = contents(err);
    if (exitCode != 1) {
        std::fprintf(stderr, "FAILED: exit code %lu, not 1\n", exitCode);
        ++failures;
    }
    if (report != "    1.00\r\n----------\r\n    1.00\r\n") {
        std::fprintf(stderr, "FAILED: the report is \"%s\"\n", report.c_str());
        ++failures;
    }
    if (failure.find("Exception EInOutError in module soucet.exe at ") != 0 ||
        failure.find(".\r\nI/O error 6.\r\n\r\n") == std::string::npos) {
        std::fprintf(stderr, "FAILED: the failure report is \"%s\"\n", failure.c_str());
        ++failures;
    }
    std::printf("null standard input: %s\n", failures == 0 ? "I/O error 6 at the pause" : "wrong");
    return failures == 0 ? 0 : 1;
}
