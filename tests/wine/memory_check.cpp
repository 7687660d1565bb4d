// Runs the program with its memory run out: each run starts it, has
// exhaust_memory.dll loaded into it before its entry point (see
// startWithDll), and lets it go.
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

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

struct Outcome {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
    bool started = false;
};

// True when a DLL loaded in the program, whose file is open as `file`, is
// kernel32.dll.
bool isKernel32(HANDLE file) {
    wchar_t path[MAX_PATH + 8];
    DWORD length = GetFinalPathNameByHandleW(file, path, MAX_PATH + 8, 0);
    const std::wstring_view name = L"\\kernel32.dll";
    if (length == 0 || length >= MAX_PATH + 8 || length < name.size()) {
        return false;
    }
    return lstrcmpiW(path + length - name.size(), name.data()) == 0;
}

// How far from a program address wine's server reads and writes that
// program's memory.  Natively that is 0.  Under qemu-i386 the emulated
// addresses lie a fixed step (a page) below the real ones, and the server,
// which runs natively, takes an address as a real one.  Found where the
// program's image header is: `image` is where the program sees it.
std::ptrdiff_t serverShift(HANDLE process, BYTE* image) {
    for (std::ptrdiff_t shift = 0; shift <= 0x10000; shift += 0x1000) {
        IMAGE_DOS_HEADER dos{};
        DWORD signature = 0;
        if (ReadProcessMemory(process, image + shift, &dos, sizeof dos, nullptr) &&
            dos.e_magic == IMAGE_DOS_SIGNATURE &&
            ReadProcessMemory(process, image + shift + dos.e_lfanew, &signature, sizeof signature,
                              nullptr) &&
            signature == IMAGE_NT_SIGNATURE) {
            return shift;
        }
    }
    return -1;
}

// Puts the DLL's path into the program's memory, in the unused end of the
// last page of one of its writable sections, whose bytes the program never
// reads; `image` is where the program is loaded.  The image is memory the
// program surely has, and its header gives the server's shift (above).
// Returns the path's address in the program.
const void* placePath(HANDLE process, BYTE* image, const std::wstring& dll) {
    const std::ptrdiff_t shift = serverShift(process, image);
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS nt{};
    if (shift < 0 || !ReadProcessMemory(process, image + shift, &dos, sizeof dos, nullptr) ||
        !ReadProcessMemory(process, image + shift + dos.e_lfanew, &nt, sizeof nt, nullptr)) {
        return nullptr;
    }
    const SIZE_T pathSize = (dll.size() + 1) * sizeof(wchar_t);
    const DWORD alignment = nt.OptionalHeader.SectionAlignment;
    const BYTE* sections = image + shift + dos.e_lfanew +
                           offsetof(IMAGE_NT_HEADERS, OptionalHeader) +
                           nt.FileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section{};
        if (!ReadProcessMemory(process, sections + i * sizeof section, &section, sizeof section,
                               nullptr)) {
            return nullptr;
        }
        DWORD used = (section.Misc.VirtualSize + 7) & ~DWORD{7};
        DWORD mapped = (section.Misc.VirtualSize + alignment - 1) / alignment * alignment;
        if ((section.Characteristics & IMAGE_SCN_MEM_WRITE) != 0 && mapped - used >= pathSize) {
            BYTE* place = image + section.VirtualAddress + used;
            return WriteProcessMemory(process, place + shift, dll.c_str(), pathSize, nullptr)
                       ? place
                       : nullptr;
        }
    }
    return nullptr;
}

// Queues, in the started program, a call of LoadLibraryW for the DLL on its
// first thread, with the program's kernel32 loaded at `kernel32`: that need
// not be where this process has it (under qemu-i386 it has been seen
// elsewhere).  The thread makes the call while it starts, before the
// program's entry point.
bool queueLoad(const PROCESS_INFORMATION& process, const std::wstring& dll, void* kernel32,
               void* image) {
    HMODULE here = GetModuleHandleW(L"kernel32.dll");
    auto offset = reinterpret_cast<const BYTE*>(GetProcAddress(here, "LoadLibraryW")) -
                  reinterpret_cast<const BYTE*>(here);
    auto loadLibrary =
        reinterpret_cast<PAPCFUNC>(reinterpret_cast<void*>(static_cast<BYTE*>(kernel32) + offset));
    const void* remotePath = placePath(process.hProcess, static_cast<BYTE*>(image), dll);
    return remotePath != nullptr &&
           QueueUserAPC(loadLibrary, process.hThread, reinterpret_cast<ULONG_PTR>(remotePath)) != 0;
}

// Starts the program as a debugger would, up to the load of its kernel32;
// there the DLL's load is queued and the debugger leaves.  Returns false
// when that did not happen.
bool startWithDll(const PROCESS_INFORMATION& process, const std::wstring& dll) {
    DEBUG_EVENT event{};
    void* image = nullptr;
    while (WaitForDebugEvent(&event, 60000)) {
        bool queued = false;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            image = event.u.CreateProcessInfo.lpBaseOfImage;
            CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (isKernel32(event.u.LoadDll.hFile)) {
                // The call is queued once the debugger has left, with the
                // thread held meanwhile: nothing of the debugger is pending
                // when the thread makes it.
                CloseHandle(event.u.LoadDll.hFile);
                SuspendThread(process.hThread);
                DebugSetProcessKillOnExit(FALSE);
                ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
                DebugActiveProcessStop(process.dwProcessId);
                queued = queueLoad(process, dll, event.u.LoadDll.lpBaseOfDll, image);
                ResumeThread(process.hThread);
                return queued;
            }
            CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
            return false;
        default: break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId,
                           event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT
                               ? DBG_EXCEPTION_NOT_HANDLED
                               : DBG_CONTINUE);
    }
    return false;
}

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

// The failure report with its address digits as ########.
std::string masked(std::string err) {
    const std::string at = " at ";
    std::size_t position = err.find(at);
    if (position != std::string::npos && position + at.size() + 8 <= err.size()) {
        bool digits = true;
        for (std::size_t i = position + at.size(); i < position + at.size() + 8; ++i) {
            digits =
                digits && ((err[i] >= '0' && err[i] <= '9') || (err[i] >= 'A' && err[i] <= 'F'));
        }
        if (digits) {
            err.replace(position + at.size(), 8, "########");
        }
    }
    return err;
}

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
