// The journal's file calls: a name taken only once, appends that land at the
// end whoever writes, a lock that keeps out other lockers but not readers or
// appenders, bytes that stay bytes, and the system's reason when one fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/File.h"
#include "platform/SystemError.h"
#include "support/TempFolder.h"

namespace {

using platform::File;

TEST(File, NewFileTakesTheNameOnlyOnce)
{
    TempFolder dir;
    const std::string path = dir.bytes("pass.csv");
    std::optional<File> first = File::createNew(path);
    ASSERT_TRUE(first);
    // A taken name gives an empty optional, not an exception, and a folder holding the name counts
    // as taken too.
    EXPECT_FALSE(File::createNew(path));
    std::filesystem::create_directory(dir / "folder.csv");
    EXPECT_FALSE(File::createNew(dir.bytes("folder.csv")));
    // Others may read it while it is being written.
    first->write("a,b\r\n");
    first->sync();
    EXPECT_EQ(File::openToRead(path).readAll(), "a,b\r\n");
    first->close();
}

// Checked through TempFolder's read as well as File's own, since a conversion that File's writing
// and reading undo between them would pass the second check.
TEST(File, BytesStayBytes)
{
    TempFolder dir;
    const std::string bytes = std::string("a\r\nb\nc\x1A" "d\r\r\n\0e\xFF", 12);
    File written = *File::createNew(dir.bytes("raw"));
    written.write(bytes);
    written.close();
    EXPECT_EQ(dir.read("raw"), bytes);
    EXPECT_EQ(File::openToRead(dir.bytes("raw")).readAll(), bytes);
}

TEST(File, AppendsLandAtTheEndWhoeverWrites)
{
    TempFolder dir;
    const std::string path = dir.bytes("j.csv");
    File creator = *File::createNew(path);
    File one = File::openToAppend(path);
    File two = File::openToAppend(path);
    creator.write("header\n");
    one.write("one\n");
    two.write("two\n");
    // The append must look for the end anew. A handle that kept its own position would write at
    // byte 11, after "header\n" and "one\n", and so over "two\n".
    one.write("three\n");
    one.sync();
    EXPECT_EQ(dir.read("j.csv"), "header\none\ntwo\nthree\n");
}

TEST(File, LockKeepsOutOtherLockersButNotReadersOrAppenders)
{
    TempFolder dir;
    const std::string path = dir.bytes("j.csv");
    File holder = *File::createNew(path);
    ASSERT_TRUE(holder.tryLock());
    holder.write("rows\n");

    File other = File::openToAppend(path);
    // The refusal must hold between two handles of one process; a lock owned by the process, as
    // POSIX fcntl record locks are, would be granted here.
    EXPECT_FALSE(other.tryLock());
    other.write("state\n");
    EXPECT_EQ(File::openToRead(path).readAll(), "rows\nstate\n");

#ifndef _WIN32
    // Another process is kept out the same way.
    const pid_t child = ::fork();
    // Exit status 0 means the lock was refused. Leaving by _exit keeps the child from running the
    // rest of the test and the runner's exit handlers.
    if (child == 0) _exit(File::openToAppend(path).tryLock() ? 1 : 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status, so WIFEXITED is asked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process got the lock";
#endif

    // Closing gives the lock up, and the handle refused before gets it without being opened again.
    // The child has ended by now, so no inherited copy of `holder` is still open there.
    holder.close();
    EXPECT_TRUE(other.tryLock());
}

TEST(File, FailuresCarryTheSystemsReason)
{
    TempFolder dir;
    for (auto open : {File::openToRead, File::openToAppend}) {
        try {
            open(dir.bytes("missing.csv"));
            ADD_FAILURE() << "opened a missing file";
        } catch (const platform::SystemError& error) {
            const std::string reason = error.what();
            EXPECT_FALSE(reason.empty());
            // Windows ends its own messages with a full stop and a line break; the reason must
            // come without them.
            EXPECT_NE(reason.back(), '\n');
            EXPECT_NE(reason.back(), '.');
        }
    }
    // Unlike a name already taken, a folder that is missing is an exception.
    EXPECT_THROW(File::createNew(dir.bytes("no/such/folder.csv")), platform::SystemError);
}

// Only a regular file is opened to read, and no open waits: a FIFO with
// nobody at its other end is refused at once, saying what it is.
TEST(File, OpensOnlyARegularFileToReadAndNeverWaits)
{
    TempFolder dir;
    std::vector<std::pair<std::string, std::string>> notFiles = {
#ifdef _WIN32
        {"NUL", "it is a device, not a regular file"},
#else
        {"/dev/null", "it is a device, not a regular file"},
        {dir.bytes(), "it is a folder, not a regular file"},
        {dir.bytes("fifo"), "it is a FIFO, not a regular file"},
#endif
    };
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(dir.bytes("fifo").c_str(), 0600), 0);
    // No reader: appending fails at once instead of waiting for one.
    EXPECT_THROW(File::openToAppend(dir.bytes("fifo")), platform::SystemError);
#endif
    for (const auto& [path, reason] : notFiles) {
        try {
            File::openToRead(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const platform::SystemError& error) {
            EXPECT_EQ(std::string(error.what()), reason) << path;
        }
    }
}

TEST(File, SyncFolderSaysWhetherItCould)
{
    TempFolder dir;
    EXPECT_TRUE(platform::syncFolder(dir.bytes()));
#ifndef _WIN32
    // A folder that cannot be synced is answered with false, not with an exception.
    EXPECT_FALSE(platform::syncFolder(dir.bytes("missing")));
#endif
}

} // namespace
