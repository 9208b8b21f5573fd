// The worked examples of WriteBlocks.h.
#include <gtest/gtest.h>

#include "update/WriteBlocks.h"

namespace {

TEST(WriteBlocksTest, PackedPartsFollowTheRowsToWrite)
{
    struct Case {
        std::size_t rows, parts;
    };
    // 341 rows fill one part and the 342nd opens a second; no rows still give one part, and 32 is
    // the ceiling.
    const Case cases[] = {{0, 1}, {1, 1}, {341, 1}, {342, 2}, {2000, 6}, {10900, 32}, {75000, 32}};
    for (const Case& c : cases) EXPECT_EQ(update::packedPartsFor(c.rows), c.parts) << c.rows << " rows";
}

}  // namespace
