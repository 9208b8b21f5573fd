/*
 * Draws 1000 names, 500 of 23 characters and 500 of 6, and checks each one's length and alphabet
 * and that none came twice.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/RandomName.h"

namespace {

TEST(RandomName, LettersAndDigitsThatDoNotRepeat)
{
    std::set<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = platform::randomName(i % 2 ? 6 : 23);
        ASSERT_EQ(name.size(), i % 2 ? 6u : 23u);
        for (char c : name) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 1000u);
}

} // namespace
