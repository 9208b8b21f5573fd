// Where the running program's file is: the window finds Update.ini beside it.
#include "platform/NativePath.h"
#include "platform/ThisProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ThisProcess, ProgramFileIsTheRunningProgram)
{
    const std::filesystem::path file = platform::pathFromBytes(platform::programFile());
    EXPECT_TRUE(file.is_absolute()) << file;
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    EXPECT_EQ(file.stem(), "platform_tests");
}
