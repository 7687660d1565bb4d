// Loaded into a Windows program before its entry point runs (memory_check
// puts it there), it makes the program's memory run out at the program's
// first request of its own for heap memory (its first HeapAlloc): then it
// takes every free piece of the process's address space and fills the
// process heap and the C runtime's heap, and only then lets the request go
// on.  Waiting for that request lets the C runtime and the system libraries
// start as usual; from that point on, no heap can grow.
//
// SOUCET_LEAVE_BYTES in the environment leaves the program one block of
// that many bytes, so that it can get a little further: a request of the
// program's own that the heaps refuse is given that block while it is free
// (the program gives it back with HeapFree).  The block is held here, not
// put back into a heap, where the system's own code in the process (wine's
// among it) could take it first; 0 or none leaves nothing.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>

namespace {

// Reserves every free region it can, largest first: with nowhere left to
// reserve, a heap can no longer grow.
void reserveAddressSpace() {
    for (SIZE_T size = SIZE_T{1} << (sizeof(void*) == 8 ? 46 : 30); size >= 0x10000; size /= 2) {
        while (VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS) != nullptr) {
        }
    }
}

// Takes blocks from a heap until none is left, largest first; returns the
// first block of at most `keep` bytes taken, to be given back.
template <typename Allocate>
void* fill(Allocate allocate, SIZE_T keep) {
    void* kept = nullptr;
    for (SIZE_T size = 1 << 20; size >= 1; size /= 2) {
        while (void* block = allocate(size)) {
            if (kept == nullptr && keep != 0 && size <= keep) {
                kept = block;
            }
        }
    }
    return kept;
}

SIZE_T leaveBytes() {
    char text[32];
    DWORD length = GetEnvironmentVariableA("SOUCET_LEAVE_BYTES", text, sizeof text);
    return length > 0 && length < sizeof text ? std::strtoul(text, nullptr, 10) : 0;
}

// The block left for the program, and whether the program holds it.
void* leftBlock = nullptr;
SIZE_T leftSize = 0;
bool leftInUse = false;

void exhaustMemory() {
    const SIZE_T keep = leaveBytes();
    reserveAddressSpace();
    HANDLE heap = GetProcessHeap();
    leftBlock = fill([heap](SIZE_T size) { return HeapAlloc(heap, 0, size); }, keep);
    leftSize = leftBlock != nullptr ? keep : 0;
    fill([](SIZE_T size) { return std::malloc(size); }, 0);
}

using HeapAllocFunction = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapFreeFunction = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
HeapAllocFunction systemHeapAlloc = nullptr;
HeapFreeFunction systemHeapFree = nullptr;

LPVOID WINAPI programHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    static bool exhausted = false;
    if (!exhausted) {
        exhausted = true;
        exhaustMemory();
    }
    if (LPVOID block = systemHeapAlloc(heap, flags, size)) {
        return block;
    }
    if (leftBlock != nullptr && !leftInUse && size <= leftSize) {
        leftInUse = true;
        return leftBlock;
    }
    return nullptr;
}

BOOL WINAPI programHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    if (block != nullptr && block == leftBlock) {
        leftInUse = false;
        return TRUE;
    }
    return systemHeapFree(heap, flags, block);
}

// Points the executable's import of a kernel32 function at `replacement`,
// and `original` at the function.  False when the executable does not
// import it.
template <typename Function>
bool intercept(const char* name, Function replacement, Function& original) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    original = reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (original == nullptr || imports.VirtualAddress == 0) {
        return false;
    }
    for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         module->Name != 0; ++module) {
        for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
             slot->u1.Function != 0; ++slot) {
            if (slot->u1.Function != reinterpret_cast<ULONG_PTR>(original)) {
                continue;
            }
            DWORD protection = 0;
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE,
                           &protection);
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Refusing to load tells memory_check that nothing was set up.
    return reason != DLL_PROCESS_ATTACH ||
           (intercept("HeapAlloc", &programHeapAlloc, systemHeapAlloc) &&
            intercept("HeapFree", &programHeapFree, systemHeapFree));
}
