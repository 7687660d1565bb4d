// The pending I/O error code: how input and output report their failures.
//
// A failing operation stores its code here, replacing any code already
// pending; a successful one never touches it, and no operation looks at it
// before doing its work.  The caller takes the code with `takeIoError`, or
// guards the operation with `checkIo`.
#pragma once

#include <cstdint>

namespace soucet {

// Codes of the program's own, beside the operating system's.
namespace io {
inline constexpr std::int32_t fileNotOpen = 103;
inline constexpr std::int32_t notOpenForInput = 104;
inline constexpr std::int32_t notOpenForOutput = 105;
inline constexpr std::int32_t invalidNumber = 106;
}  // namespace io

// Initialised by a constant, so no access needs to check for a thread's
// first use.  Where programs are ELF files it is the program's own (the
// code is linked into programs, never into a shared library), which makes
// every access one instruction at a fixed offset from the thread pointer.
#if defined(__ELF__)
#define SOUCET_PROGRAM_TLS [[gnu::tls_model("local-exec")]]
#else
#define SOUCET_PROGRAM_TLS
#endif
extern constinit thread_local std::int32_t pendingIoError SOUCET_PROGRAM_TLS;

inline void storeIoError(std::int32_t code) { pendingIoError = code; }

// Returns the pending code (0 for none) and clears it.
inline std::int32_t takeIoError() {
    std::int32_t code = pendingIoError;
    pendingIoError = 0;
    return code;
}

}  // namespace soucet
