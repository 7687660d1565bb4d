// What the fault sweep (fault_sweep.cpp) and the hooks it loads into the
// program (fault_hooks.cpp) share: one block of memory, a named file mapping
// that the sweep makes and the hooks open.  The sweep writes the faults of a
// run into it before the start; the hooks count the program's calls in it,
// strike where told, and leave there what the program asked of the system.
// Both sides are built by the same compiler, so they agree on the layout.
#pragma once

#include <cstdint>

namespace fault_plan {

// The environment variable that names the mapping in the program.
inline constexpr wchar_t mappingVariable[] = L"SOUCET_FAULT_PLAN";

// The system calls the hooks stand in for.  `allocation` is every request
// for memory: HeapAlloc and the C runtime's malloc, calloc and realloc.
enum class Call : std::uint32_t {
    createFile,
    readFile,
    writeFile,
    closeHandle,
    getStdHandle,
    getFileType,
    allocation,
    count
};

// What a call is made on: its handle (or, for GetStdHandle, the stream asked
// for).  Every CreateFileW of the program opens the measurement file.  A
// request for memory is made of the process heap by the program itself
// (HeapAlloc, through its platform layer) or of the C runtime's heap
// (malloc, calloc, realloc: the C++ runtime's requests).
enum class Target : std::uint32_t {
    other,
    measurementFile,
    standardInput,
    standardOutput,
    standardError,
    programHeap,
    runtimeHeap,
    count
};

enum class Action : std::uint32_t {
    none,
    fail,         // the call fails with `code` and does nothing
    takePart,     // a write takes only its first `bytes` bytes and succeeds
    takeNothing,  // a write takes no byte and succeeds, leaving `code` (0: none)
};

struct Fault {
    Call call = Call::count;
    Target target = Target::other;  // `other` with `allocation`: every request for memory
    // The call it strikes: the at-th call of this kind on this target, from 1
    // (0: no fault).  Persistent: that call and every later one.
    std::uint32_t at = 0;
    std::uint32_t persistent = 0;
    Action action = Action::none;
    std::uint32_t code = 0;
    std::uint32_t bytes = 0;
    // 1: the calls are counted only from the one after the first fault has
    // struck, so that this fault comes on top of that one.
    std::uint32_t afterFirst = 0;
};

// One WriteFile on standard output or standard error, as the hooks saw it.
struct Write {
    Target target;
    std::uint32_t offset;  // where the bytes offered begin in `bytes`
    std::uint32_t size;    // the bytes offered
    std::uint32_t taken;   // the count the call reported written
    std::uint32_t failed;  // 1: the call failed
};

inline constexpr std::uint32_t maxFaults = 2;
inline constexpr std::uint32_t maxReads = 4096;
inline constexpr std::uint32_t maxWrites = 16384;
inline constexpr std::uint32_t maxBytes = 1 << 19;

struct Shared {
    // Written by the sweep before a run.
    Fault faults[maxFaults];
    std::uint32_t readsAtMost;  // reads of the measurement file deliver at most this (0: as asked)

    // Written by the hooks.
    std::uint32_t loaded;  // 1 once the hooks are in place
    std::uint32_t struck[maxFaults];
    std::uint32_t calls[static_cast<int>(Call::count)][static_cast<int>(Target::count)];
    // Where in the measurement file each of its reads began.
    std::uint32_t readCount;
    std::uint32_t readOffsets[maxReads];
    std::uint32_t writeCount;
    Write writes[maxWrites];
    std::uint32_t byteCount;
    std::uint32_t overflowed;  // 1: more writes or bytes than the room here
    char bytes[maxBytes];
};

}  // namespace fault_plan
