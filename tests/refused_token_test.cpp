// Why a refused token is no number: the cases the page's own tests do not
// reach through a run (tests/web/core_host_test.js has the everyday ones).
#include "input/refused_token.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace soucet {
namespace {

TokenExplanation explain(const std::string& token, bool mayGoOn = false) {
    return explainToken(reinterpret_cast<const std::uint8_t*>(token.data()),
                        static_cast<std::uint32_t>(token.size()), mayGoOn);
}

// The value with a full stop is found as the run would store it, and never
// by a fault: near and beyond the double range, beyond the 80-bit range,
// and past the scaling's limit.
TEST(RefusedToken, ADecimalCommaIsReadWithAFullStopWithoutFaulting) {
    struct Case {
        const char* token;
        bool overflows;
        double value;
    };
    const double largest = std::numeric_limits<double>::max();
    for (const Case& c : {
             Case{"1,7976931348623157e308", false, largest},
             Case{"1,8e308", true, 0.0},
             Case{"9,9e4931", true, 0.0},  // finite in 80 bits, not as a double
             Case{"1,5e4933", true, 0.0},  // beyond the 80-bit range
             Case{"1,5e9999", false, std::numeric_limits<double>::infinity()},
             Case{"-1,5e9999", false, -std::numeric_limits<double>::infinity()},
             Case{"0,0e9999", false, 0.0},
             Case{"0,0e999", false, 0.0},
             Case{"1,5e-400", false, 0.0},
             Case{"-0,0", false, -0.0},
         }) {
        const TokenExplanation x = explain(c.token);
        EXPECT_EQ(x.refusal, TokenRefusal::decimalComma) << c.token;
        EXPECT_TRUE(x.hasValue) << c.token;
        EXPECT_EQ(x.valueOverflows, c.overflows) << c.token;
        if (!c.overflows) {
            EXPECT_EQ(x.value, c.value) << c.token;
            EXPECT_EQ(std::signbit(x.value), std::signbit(c.value)) << c.token;
        }
    }
}

// A token of 64 bytes that ends where more is required is too long only
// when more may follow it; one that fails before its end is not.
TEST(RefusedToken, TooLongOnlyWhenTheValueWasCut) {
    const std::string endsInE = std::string(63, '1') + "e";
    EXPECT_EQ(explain(endsInE, true).refusal, TokenRefusal::tooLong);
    EXPECT_EQ(explain(endsInE, false).refusal, TokenRefusal::exponentWithoutDigits);
    const TokenExplanation letter = explain("a" + std::string(63, '1'), true);
    EXPECT_EQ(letter.refusal, TokenRefusal::letters);
    EXPECT_EQ(letter.position, 1);
    EXPECT_EQ(explain(std::string(62, '1') + "e+", true).refusal, TokenRefusal::tooLong);
    EXPECT_EQ(explain(std::string(63, '1') + "-", true).refusal, TokenRefusal::misplacedSign);
}

TEST(RefusedToken, ANumberOrNothingIsNotRefused) {
    for (const char* token : {"12.5", "-.", "E5", "", "1e+05"}) {
        const TokenExplanation x = explain(token);
        EXPECT_EQ(x.refusal, TokenRefusal::none) << token;
        EXPECT_EQ(x.position, 0) << token;
    }
}

}  // namespace
}  // namespace soucet
