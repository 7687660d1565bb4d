// Prints the arithmetic this build of the program computes with, and exits
// with 1 when it is not the one its processor should have (see
// support/expected_arithmetic.h); 2 for a processor with no expectation.
// Built beside the program for any target, the browser's included.
#include "support/expected_arithmetic.h"

#include <cstdio>
#include <string>

int main() {
    using soucet::test::arithmeticName;
    constexpr soucet::test::ExpectedArithmetic expected = soucet::test::expectedArithmetic();
    const std::string has(arithmeticName(soucet::arithmetic));
    std::printf("%s: %s\n", std::string(expected.processor).c_str(), has.c_str());
    if (!expected.known) {
        std::printf("no expected arithmetic for this processor\n");
        return 2;
    }
    if (expected.arithmetic != soucet::arithmetic) {
        std::printf("expected: %s\n", std::string(arithmeticName(expected.arithmetic)).c_str());
        return 1;
    }
    return 0;
}
