// The arithmetic each processor's build should have (extended/extended.h's
// `arithmetic`), from the list of processors (cmake/processors.txt, which
// the build passes on as SOUCET_TEST_PROCESSOR and SOUCET_TEST_PROCESSOR_X87):
// the x87 on x86 unless the software format is asked for; else the software
// format with its everyday stores from the processor's doubles, which every
// listed processor has as IEEE binary64 operations rounding to nearest in
// hardware (WebAssembly too); integers only where asked for.  The build
// decides from what its compiler says of its doubles, not from the list:
// this is the check that the two agree.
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
#if !defined(SOUCET_TEST_PROCESSOR)
    return {false, Arithmetic::softwareIntegers, "a processor not in cmake/processors.txt"};
#elif defined(SOUCET_SOFT_EXTENDED_INTEGERS_ONLY)
    return {true, Arithmetic::softwareIntegers, "any (integers only, as built)"};
#elif SOUCET_TEST_PROCESSOR_X87 && !defined(SOUCET_SOFT_EXTENDED)
    return {true, Arithmetic::x87, SOUCET_TEST_PROCESSOR " (the x87)"};
#else
    return {true, Arithmetic::softwareWithDoubles, SOUCET_TEST_PROCESSOR};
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
