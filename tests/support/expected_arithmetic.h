// The arithmetic each processor's build should have (extended/extended.h's
// `arithmetic`), by processor: the x87 where it computes the format; the
// software format with its everyday stores from the processor's doubles
// where those are IEEE binary64 operations rounding to nearest in hardware
// (x86-64 with SSE2, 64-bit ARM, 32-bit ARM with VFP, IBM Z, 64-bit RISC-V
// with its D extension, 64-bit POWER, WebAssembly); integers only where
// asked for, and where doubles are library calls (32-bit ARM without a
// floating-point unit).  The build decides from what its compiler says of
// its doubles, not from these names: this is the check that the two agree.
#pragma once

#include "extended/extended.h"

#include <string_view>

namespace soucet::test {

struct ExpectedArithmetic {
    bool known;
    Arithmetic arithmetic;
    std::string_view processor;
};

constexpr ExpectedArithmetic expectedArithmetic() {
#if SOUCET_EXTENDED_IS_X87
    return {true, Arithmetic::x87, "x86 (the x87)"};
#elif defined(SOUCET_SOFT_EXTENDED_INTEGERS_ONLY)
    return {true, Arithmetic::softwareIntegers, "any (integers only, as built)"};
#elif defined(__x86_64__)
    return {true, Arithmetic::softwareWithDoubles, "x86-64 (SSE2 doubles)"};
#elif defined(__aarch64__)
    return {true, Arithmetic::softwareWithDoubles, "aarch64"};
#elif defined(__s390x__)
    return {true, Arithmetic::softwareWithDoubles, "s390x"};
#elif defined(__wasm__)
    return {true, Arithmetic::softwareWithDoubles, "WebAssembly"};
#elif defined(__arm__) && !defined(__SOFTFP__)
    return {true, Arithmetic::softwareWithDoubles, "32-bit ARM (VFP doubles)"};
#elif defined(__arm__)
    return {true, Arithmetic::softwareIntegers, "32-bit ARM (soft-float doubles)"};
#elif defined(__riscv) && defined(__riscv_flen) && __riscv_flen >= 64
    return {true, Arithmetic::softwareWithDoubles, "riscv64 (D extension)"};
#elif defined(__powerpc64__)
    return {true, Arithmetic::softwareWithDoubles, "ppc64"};
#else
    return {false, Arithmetic::softwareIntegers, "another processor"};
#endif
}

constexpr std::string_view arithmeticName(Arithmetic a) {
    switch (a) {
    case Arithmetic::x87: return "x87";
    case Arithmetic::softwareIntegers: return "software, integers only";
    case Arithmetic::softwareWithDoubles: return "software, everyday stores from binary64 doubles";
    }
    return "?";
}

}  // namespace soucet::test
