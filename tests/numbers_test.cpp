/*
 * Checks that 2.5 rounds to 2, not up to 3.
 */
#include <gtest/gtest.h>

#include "runtime/numbers.hpp"

TEST(Numbers, Placeholder) { EXPECT_EQ(trazolin::roundToInt16(trazolin::exact(2.5f)), 2); }
