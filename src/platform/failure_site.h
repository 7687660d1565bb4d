// Where a failure was detected, on a platform that gives no code addresses.
//
// A failure report names the place that detected the failure by its code
// address.  A native program takes the return address of the raising call
// (__builtin_return_address).  WebAssembly has no return addresses that code
// can read: emscripten finds one by parsing the engine's stack trace, whose
// text each engine writes its own way (WebKit's gives no offsets at all).  So
// in the WebAssembly build every raising call passes its place instead, a
// number fixed when the program is compiled: the source file and line of the
// call.  The same build then reports the same address in every engine, in
// every run, and each raising call in the sources has an address of its own.
//
// The number is (F << 12) | L: L is the line of the call (below 4096: the
// last three hexadecimal digits of the address), F a 20-bit digest of the
// source file's path from its last "src/" on (for "src/run/totaling_run.cpp",
// "run/totaling_run.cpp"), so that it does not depend on where the sources
// were checked out.  cmake/failure-site.js turns an address back into its
// file and line.
//
// The raising functions declare their place as a parameter with
// SOUCET_FAILURE_SITE_PARAMETER, whose default is the place of the call;
// an always-inline helper that raises for its caller passes the caller's place
// on with SOUCET_FAILURE_SITE_ARGUMENT.  In the other builds the macros are
// empty and nothing changes.
#pragma once

#include <cstdint>

#if defined(__EMSCRIPTEN__)
#define SOUCET_FAILURE_SITES 1
#else
#define SOUCET_FAILURE_SITES 0
#endif

#if SOUCET_FAILURE_SITES

namespace soucet::platform {

// The address of a failure detected at `line` of `file`: FNV-1a of the path
// from its last "src/" on, folded to 20 bits, and the line.  Computed only
// when a failure is raised; the call passes the two constants.
inline const void* failureSiteAddress(const char* file, unsigned line) {
    const char* start = file;
    for (const char* p = file; *p != '\0'; ++p) {
        if (p[0] == 's' && p[1] == 'r' && p[2] == 'c' && p[3] == '/' &&
            (p == file || p[-1] == '/')) {
            start = p + 4;
        }
    }
    std::uint32_t digest = 2166136261U;
    for (const char* p = start; *p != '\0'; ++p) {
        digest = (digest ^ static_cast<unsigned char>(*p)) * 16777619U;
    }
    const std::uint32_t site = (((digest >> 20) ^ (digest & 0xFFFFF)) << 12) | (line & 0xFFF);
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(site));
}

}  // namespace soucet::platform

#define SOUCET_FAILURE_SITE_PARAMETER \
    const char *failureFile = __builtin_FILE(), unsigned failureLine = __builtin_LINE()
#define SOUCET_FAILURE_SITE_DEFINITION const char *failureFile, unsigned failureLine
#define SOUCET_FAILURE_SITE_ARGUMENT failureFile, failureLine
#define SOUCET_FAILURE_SITE_ADDRESS ::soucet::platform::failureSiteAddress(failureFile, failureLine)

#else

#define SOUCET_FAILURE_SITE_PARAMETER
#define SOUCET_FAILURE_SITE_DEFINITION
#define SOUCET_FAILURE_SITE_ARGUMENT

#endif
