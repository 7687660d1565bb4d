// Loading a DLL of a check's own into a program it starts, before the
// program's entry point runs: the program is started as a debugger would
// start it (startProgram with DEBUG_ONLY_THIS_PROCESS), and startWithDll
// then queues the DLL's load on its first thread.  The program itself is
// not changed; the DLL can point the program's import table entries at
// functions of its own.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

// True when a DLL loaded in the program, whose file is open as `file`, is
// kernel32.dll.
inline bool isKernel32(HANDLE file) {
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
inline std::ptrdiff_t serverShift(HANDLE process, BYTE* image) {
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
inline const void* placePath(HANDLE process, BYTE* image, const std::wstring& dll) {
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
inline bool queueLoad(const PROCESS_INFORMATION& process, const std::wstring& dll, void* kernel32,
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
inline bool startWithDll(const PROCESS_INFORMATION& process, const std::wstring& dll) {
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
