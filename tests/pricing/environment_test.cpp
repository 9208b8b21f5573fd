// The price rules assume 64-bit significands with round-to-nearest; a build
// or runtime that quietly narrows them would shift prices by a cent.
#include <gtest/gtest.h>

#include <cfenv>

#include "pricing/Extended.h"

namespace {

TEST(ExtendedEnvironment, RoundsToNearestWithFullSignificand)
{
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    volatile pricing::Extended one = 1;
    volatile pricing::Extended lastBit = 1.0L / 9223372036854775808.0L;  // 2^-63
    EXPECT_NE(one + lastBit, one) << "x87 precision control is below 64 bits";
    // 1 + 2^-64 is a tie between 1 and 1 + 2^-63: to even means down.
    volatile pricing::Extended halfLastBit = lastBit / 2;
    EXPECT_EQ(one + halfLastBit, one);
    EXPECT_EQ(one + lastBit + halfLastBit, one + 2 * lastBit);
}

}  // namespace
