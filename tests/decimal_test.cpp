#include "input/decimal.h"
#include <gtest/gtest.h>
TEST(Decimal, Smoke) { EXPECT_EQ(soucet::parseDecimal(u"12.5").value, 12.5L); }
