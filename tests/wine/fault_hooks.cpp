// Loaded into the program before its entry point runs (fault_sweep puts it
// there), it points the program's import table entries for CreateFileW,
// ReadFile, WriteFile, CloseHandle, GetStdHandle, GetFileType, HeapAlloc
// and the C runtime's malloc, calloc and realloc at functions of its own.
// Those count every call the program makes from its first CreateFileW on
// (the open of the measurement file, where its run begins: what comes
// before is the C runtime starting), make the calls that the plan names fail
// or take only part of a write, and pass every other call on to the system
// unchanged.  The plan is the sweep's shared memory (fault_plan.h), named
// by SOUCET_FAULT_PLAN in the environment.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "fault_plan.h"

#include <cstdlib>
#include <cstring>

namespace {

using fault_plan::Action;
using fault_plan::Call;
using fault_plan::Fault;
using fault_plan::Target;

// Null until openPlan has mapped the shared memory. DllMain does that before any import is
// redirected, so a hook the program reaches finds it set.
fault_plan::Shared* plan = nullptr;
// Set by the first hookCreateFileW and not cleared again; while it is false, strike neither counts
// a call nor lets a fault hit it.
bool started = false;
// The handle of the latest successful open, by which targetOf recognises the file;
// INVALID_HANDLE_VALUE while none is open.
HANDLE measurementHandle = INVALID_HANDLE_VALUE;
// A running sum of the bytes that successful reads delivered. It is not asked of the system, so it
// stands for the position in the file as long as the program reads it straight through.
std::uint32_t measurementOffset = 0;
// The calls of each fault's kind counted so far, for its position.
std::uint32_t seen[fault_plan::maxFaults] = {};

using CreateFileWFunction = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD,
                                            DWORD, HANDLE);
using ReadFileFunction = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
using WriteFileFunction = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
using CloseHandleFunction = BOOL(WINAPI*)(HANDLE);
using GetStdHandleFunction = HANDLE(WINAPI*)(DWORD);
using GetFileTypeFunction = DWORD(WINAPI*)(HANDLE);
using HeapAllocFunction = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using MallocFunction = void*(__cdecl*)(size_t);
using CallocFunction = void*(__cdecl*)(size_t, size_t);
using ReallocFunction = void*(__cdecl*)(void*, size_t);

// interceptImports fills these pointers with the addresses it takes out of the import table. A
// null one also means "not found yet" there, so they must start as null.
CreateFileWFunction systemCreateFileW = nullptr;
ReadFileFunction systemReadFile = nullptr;
WriteFileFunction systemWriteFile = nullptr;
CloseHandleFunction systemCloseHandle = nullptr;
GetStdHandleFunction systemGetStdHandle = nullptr;
GetFileTypeFunction systemGetFileType = nullptr;
HeapAllocFunction systemHeapAlloc = nullptr;
MallocFunction systemMalloc = nullptr;
CallocFunction systemCalloc = nullptr;
ReallocFunction systemRealloc = nullptr;

// Asks systemGetStdHandle, not the hook, so that this lookup is neither counted nor struck. When
// two streams share one handle, the first match wins: output and error sent to the same handle
// both come out as standardOutput.
Target targetOf(HANDLE handle) {
    // With no file open, measurementHandle is itself INVALID_HANDLE_VALUE; the second test keeps
    // an invalid handle from passing for the file.
    if (handle == measurementHandle && handle != INVALID_HANDLE_VALUE) {
        return Target::measurementFile;
    }
    if (handle == systemGetStdHandle(STD_INPUT_HANDLE)) {
        return Target::standardInput;
    }
    if (handle == systemGetStdHandle(STD_OUTPUT_HANDLE)) {
        return Target::standardOutput;
    }
    if (handle == systemGetStdHandle(STD_ERROR_HANDLE)) {
        return Target::standardError;
    }
    return Target::other;
}

// Counts the call, and returns the fault that strikes it, or null.
const Fault* strike(Call call, Target target) {
    if (!started) {
        return nullptr;
    }
    // Struck calls are counted too, since this comes before the faults are looked at.
    ++plan->calls[static_cast<int>(call)][static_cast<int>(target)];
    // Whether the first fault had struck before this call.
    const bool firstHadStruck = plan->struck[0] != 0;
    // One fault at most strikes a call, the one with the lowest index. Example for two faults on
    // the same kind of call, the first with at 3, the second with at 2 and afterFirst 1: call 3
    // takes the first fault and is not counted for the second, because firstHadStruck was read
    // before the loop; calls 4 and 5 are then its positions 1 and 2, so call 5 is struck.
    const Fault* striking = nullptr;
    for (std::uint32_t i = 0; i < fault_plan::maxFaults; ++i) {
        const Fault& fault = plan->faults[i];
        // The target must match exactly, except that an allocation fault on `other` covers both
        // heaps.
        if (fault.at == 0 || fault.call != call ||
            (fault.target != target &&
             !(call == Call::allocation && fault.target == Target::other)) ||
            (fault.afterFirst != 0 && !firstHadStruck)) {
            continue;
        }
        // The position advances even if an earlier fault already strikes this call. With at 2,
        // position 2 alone is struck; if persistent, positions 2, 3, 4 and so on.
        const std::uint32_t position = ++seen[i];
        if (striking == nullptr &&
            (position == fault.at || (fault.persistent != 0 && position > fault.at))) {
            striking = &fault;
            ++plan->struck[i];
        }
    }
    return striking;
}

// Keeps a copy of all the bytes offered, however many are taken later. The caller fills in the
// outcome through the returned pointer, which is null for other targets or when there is no room.
fault_plan::Write* noteWrite(Target target, const void* bytes, DWORD size) {
    if (target != Target::standardOutput && target != Target::standardError) {
        return nullptr;
    }
    // Compares with the room left instead of adding, so a huge size cannot wrap round. byteCount
    // stays within maxBytes: at 524000 of 524288 bytes, a write of 288 still fits and one of 289
    // does not.
    if (plan->writeCount >= fault_plan::maxWrites ||
        fault_plan::maxBytes - plan->byteCount < size) {
        // Only the record is dropped; the write itself goes on. A later, smaller write may still
        // fit and be noted.
        plan->overflowed = 1;
        return nullptr;
    }
    fault_plan::Write& write = plan->writes[plan->writeCount++];
    write = {target, plan->byteCount, size, 0, 0};
    std::memcpy(plan->bytes + plan->byteCount, bytes, size);
    plan->byteCount += size;
    return &write;
}

HANDLE WINAPI hookCreateFileW(LPCWSTR name, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE templateFile) {
    // Set before strike, so that the first open is itself counted as call 1 and a fault with at 1
    // can hit it.
    started = true;
    if (const Fault* fault = strike(Call::createFile, Target::measurementFile)) {
        SetLastError(fault->code);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle =
        systemCreateFileW(name, access, share, security, disposition, flags, templateFile);
    if (handle != INVALID_HANDLE_VALUE) {
        measurementHandle = handle;
    }
    return handle;
}

BOOL WINAPI hookReadFile(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD got,
                         LPOVERLAPPED overlapped) {
    const Target target = targetOf(handle);
    if (target == Target::measurementFile && started) {
        // Noted before a fault is considered, so a failed read leaves its offset too: a read that
        // fails at 4096 and is tried again gives 4096 twice.
        if (plan->readCount < fault_plan::maxReads) {
            plan->readOffsets[plan->readCount++] = measurementOffset;
        }
        // With readsAtMost 100, reads of 4096 bytes from a long enough file begin at 0, 100, 200
        // and so on.
        if (plan->readsAtMost != 0 && size > plan->readsAtMost) {
            size = plan->readsAtMost;
        }
    }
    // The fault's action is not looked at here: whichever fault strikes a read makes it fail. Only
    // hookWriteFile tells the actions apart.
    if (const Fault* fault = strike(Call::readFile, target)) {
        if (got != nullptr) {
            *got = 0;
        }
        SetLastError(fault->code);
        return FALSE;
    }
    BOOL result = systemReadFile(handle, buffer, size, got, overlapped);
    // A failed read leaves the offset alone, and a read at the end of the file adds 0.
    if (result && target == Target::measurementFile && got != nullptr) {
        measurementOffset += *got;
    }
    return result;
}

BOOL WINAPI hookWriteFile(HANDLE handle, LPCVOID bytes, DWORD size, LPDWORD written,
                          LPOVERLAPPED overlapped) {
    const Target target = targetOf(handle);
    // Has to come before the write is made or refused, so that the bytes offered are on record
    // even when none is taken.
    fault_plan::Write* noted = started ? noteWrite(target, bytes, size) : nullptr;
    const Fault* fault = strike(Call::writeFile, target);
    BOOL result = FALSE;
    DWORD taken = 0;
    switch (fault != nullptr ? fault->action : Action::none) {
    case Action::fail:
        SetLastError(fault->code);
        result = FALSE;
        break;
    // Success with a count of 0: nothing reaches the system, and the program can tell only from
    // the count and the last error.
    case Action::takeNothing:
        SetLastError(fault->code);
        result = TRUE;
        break;
    // The part goes through the real WriteFile, so it does arrive at the handle. The smaller
    // number counts: `bytes` 10 on a write of 4 takes all 4.
    case Action::takePart:
        result = systemWriteFile(handle, bytes, fault->bytes < size ? fault->bytes : size, &taken,
                                 overlapped);
        break;
    case Action::none: result = systemWriteFile(handle, bytes, size, &taken, overlapped); break;
    }
    if (written != nullptr) {
        *written = taken;
    }
    // Uses the local count and result, so the record is complete even when the program passes no
    // `written` pointer.
    if (noted != nullptr) {
        noted->taken = taken;
        noted->failed = result ? 0 : 1;
    }
    return result;
}

BOOL WINAPI hookCloseHandle(HANDLE handle) {
    const Target target = targetOf(handle);
    // A struck close leaves the handle open and still known as the measurement file, so later
    // calls on it keep their target.
    if (const Fault* fault = strike(Call::closeHandle, target)) {
        SetLastError(fault->code);
        return FALSE;
    }
    // Forgotten at the close because the system may give the same handle value to another object
    // afterwards.
    if (target == Target::measurementFile) {
        measurementHandle = INVALID_HANDLE_VALUE;
    }
    return systemCloseHandle(handle);
}

// The target comes from the stream asked for, not from a handle, so a request counts for its own
// stream even if two streams share a handle.
HANDLE WINAPI hookGetStdHandle(DWORD which) {
    const Target target = which == STD_INPUT_HANDLE    ? Target::standardInput
                          : which == STD_OUTPUT_HANDLE ? Target::standardOutput
                          : which == STD_ERROR_HANDLE  ? Target::standardError
                                                       : Target::other;
    if (const Fault* fault = strike(Call::getStdHandle, target)) {
        SetLastError(fault->code);
        return INVALID_HANDLE_VALUE;
    }
    return systemGetStdHandle(which);
}

DWORD WINAPI hookGetFileType(HANDLE handle) {
    if (const Fault* fault = strike(Call::getFileType, targetOf(handle))) {
        // The code matters here, because FILE_TYPE_UNKNOWN can also be a valid answer; the last
        // error is what tells the two apart.
        SetLastError(fault->code);
        return FILE_TYPE_UNKNOWN;
    }
    return systemGetFileType(handle);
}

// A struck request returns null and leaves the last error as it was; the fault's code is not used
// for allocations.
LPVOID WINAPI hookHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    return strike(Call::allocation, Target::programHeap) != nullptr
               ? nullptr
               : systemHeapAlloc(heap, flags, size);
}

// The three runtime hooks share this one count: after a malloc and a calloc, a realloc is request
// 3 and is struck by a fault with at 3.
bool runtimeAllocationFails() { return strike(Call::allocation, Target::runtimeHeap) != nullptr; }

void* __cdecl hookMalloc(size_t size) {
    return runtimeAllocationFails() ? nullptr : systemMalloc(size);
}

void* __cdecl hookCalloc(size_t count, size_t size) {
    return runtimeAllocationFails() ? nullptr : systemCalloc(count, size);
}

// On a struck call the old block is not touched and still belongs to the program, as realloc
// promises on failure.
void* __cdecl hookRealloc(void* block, size_t size) {
    return runtimeAllocationFails() ? nullptr : systemRealloc(block, size);
}

// `system` points at one of the pointers above, which serves both as the way to the real function
// and as the mark that the import was found.
struct Hook {
    const char* name;
    void* replacement;
    void** system;
    bool required;  // the program imports it, or the hooks are not in place
};

// The casts to void* switch off type checking, so each replacement must match the system
// function's parameters and calling convention exactly.
Hook hooks[] = {
    {"CreateFileW", reinterpret_cast<void*>(&hookCreateFileW),
     reinterpret_cast<void**>(&systemCreateFileW), true},
    {"ReadFile", reinterpret_cast<void*>(&hookReadFile), reinterpret_cast<void**>(&systemReadFile),
     true},
    {"WriteFile", reinterpret_cast<void*>(&hookWriteFile),
     reinterpret_cast<void**>(&systemWriteFile), true},
    {"CloseHandle", reinterpret_cast<void*>(&hookCloseHandle),
     reinterpret_cast<void**>(&systemCloseHandle), true},
    {"GetStdHandle", reinterpret_cast<void*>(&hookGetStdHandle),
     reinterpret_cast<void**>(&systemGetStdHandle), true},
    {"GetFileType", reinterpret_cast<void*>(&hookGetFileType),
     reinterpret_cast<void**>(&systemGetFileType), true},
    {"HeapAlloc", reinterpret_cast<void*>(&hookHeapAlloc),
     reinterpret_cast<void**>(&systemHeapAlloc), true},
    {"malloc", reinterpret_cast<void*>(&hookMalloc), reinterpret_cast<void**>(&systemMalloc),
     false},
    {"calloc", reinterpret_cast<void*>(&hookCalloc), reinterpret_cast<void**>(&systemCalloc),
     false},
    {"realloc", reinterpret_cast<void*>(&hookRealloc), reinterpret_cast<void**>(&systemRealloc),
     false},
};

// Points each import table entry of the executable whose name is in `hooks`
// at its replacement, keeping the system's function.  The names come from
// the import lookup table, which the loader leaves as it is.  Returns false
// when a required one is not imported.
bool interceptImports() {
    // The null name gives the executable, not this library. Only its table is changed, so calls
    // made from here and from other libraries go straight to the system.
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return false;
    }
    for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         module->Name != 0; ++module) {
        // Without a lookup table there are no names to compare, as the loader has put addresses
        // over the entries of FirstThunk.
        if (module->OriginalFirstThunk == 0) {
            continue;
        }
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        // The two tables run in step, entry for entry, so both pointers must advance together,
        // also past entries that are skipped.
        for (; names->u1.AddressOfData != 0; ++names, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const char* name = reinterpret_cast<const char*>(
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            for (Hook& hook : hooks) {
                // The first entry of a name is the one redirected; once its pointer is filled,
                // later entries of that name are left alone.
                if (*hook.system != nullptr || std::strcmp(name, hook.name) != 0) {
                    continue;
                }
                *hook.system = reinterpret_cast<void*>(slot->u1.Function);
                // The table may lie in read-only pages, so the entry is made writable for the
                // change and then given back its earlier protection.
                DWORD protection = 0;
                VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE,
                               &protection);
                slot->u1.Function = reinterpret_cast<ULONG_PTR>(hook.replacement);
                VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection,
                               &protection);
            }
        }
    }
    for (const Hook& hook : hooks) {
        if (hook.required && *hook.system == nullptr) {
            return false;
        }
    }
    return true;
}

bool openPlan() {
    wchar_t name[256];
    // The result is 0 when the variable is not set, and the size needed when the buffer is too
    // small; a name of up to 255 characters fits.
    DWORD length = GetEnvironmentVariableW(fault_plan::mappingVariable, name, 256);
    if (length == 0 || length >= 256) {
        return false;
    }
    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (mapping == nullptr) {
        return false;
    }
    plan = static_cast<fault_plan::Shared*>(
        MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(fault_plan::Shared)));
    return plan != nullptr;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    // Refusing to load tells the sweep that nothing was set up.
    if (!openPlan() || !interceptImports()) {
        return FALSE;
    }
    // Written last, so the sweep sees 1 only when the plan is mapped and the required imports are
    // redirected.
    plan->loaded = 1;
    return TRUE;
}
