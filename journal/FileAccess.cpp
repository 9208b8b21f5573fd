/*
 * Turns the platform layer's exceptions into plain results: an invalid handle, false or -1. The
 * calls that open, read, write or lock run inside succeeded(), which catches platform::SystemError
 * and keeps its text for lastError(); other exceptions pass through. Success does not clear the
 * kept reason, so it means something only right after a failed call.
 */
#include "journal/FileAccess.h"

#include "platform/NativePath.h"
#include "platform/SystemError.h"

namespace journal::files {
namespace {

// One pair per thread, so a failure in one thread does not overwrite the reason another is about
// to read.
thread_local std::string lastReason;
thread_local bool lastWasFileExists = false;

// Sets both values together: a later failure without the flag turns an earlier "file exists" off
// again.
void failedWith(const std::string& reason, bool fileExists = false)
{
    lastReason = reason;
    lastWasFileExists = fileExists;
}

// Runs `call`; false (the reason kept) when the system refused.
template <typename Call>
bool succeeded(Call&& call)
{
    try {
        call();
        return true;
    } catch (const platform::SystemError& e) {
        failedWith(e.what());
        return false;
    }
}

template <typename Open>
Handle opened(Open&& open)
{
    // Stays invalid when open() throws, since the assignment is then not reached; the caller tests
    // valid().
    Handle handle;
    succeeded([&] { handle = Handle(open()); });
    return handle;
}

}  // namespace

Handle openForReading(const std::filesystem::path& file)
{
    return opened([&] { return platform::File::openToRead(bytesOf(file)); });
}

Handle openForAppending(const std::filesystem::path& file)
{
    return opened([&] { return platform::File::openToAppend(bytesOf(file)); });
}

Handle createNew(const std::filesystem::path& file)
{
    Handle handle;
    succeeded([&] {
        std::optional<platform::File> made = platform::File::createNew(bytesOf(file));
        // An existing file comes back as an empty optional, not as an exception, so its reason is
        // recorded by hand and the flag set.
        if (made) handle = Handle(std::move(*made));
        else failedWith("File exists", true);
    });
    return handle;
}

Handle openOrCreate(const std::filesystem::path& file)
{
    return opened([&] { return platform::File::openOrCreate(bytesOf(file)); });
}

std::int64_t sizeOf(const Handle& file)
{
    // Set before the call, so a throw leaves -1; an empty file gives 0.
    std::int64_t size = -1;
    succeeded([&] { size = static_cast<std::int64_t>(file.file().size()); });
    return size;
}

std::int64_t readSome(const Handle& file, char* into, std::size_t size)
{
    std::int64_t got = -1;
    succeeded([&] { got = static_cast<std::int64_t>(file.file().read(into, size)); });
    return got;
}

std::int64_t readAt(const Handle& file, std::uint64_t offset, char* into, std::size_t size)
{
    std::int64_t got = -1;
    succeeded([&] { got = static_cast<std::int64_t>(file.file().readAt(offset, into, size)); });
    return got;
}

bool writeAll(const Handle& file, std::string_view bytes)
{
    return succeeded([&] { file.file().write(bytes); });
}

bool sync(const Handle& file)
{
    return succeeded([&] { file.file().sync(); });
}

bool syncFolder(const std::filesystem::path& folder)
{
    if (platform::syncFolder(bytesOf(folder))) return true;
    failedWith("the folder cannot be synced");
    return false;
}

bool tryLockExclusive(const Handle& file)
{
    // When tryLock returns false without throwing, no reason is recorded and lastError() keeps an
    // older one.
    bool locked = false;
    succeeded([&] { locked = file.file().tryLock(platform::File::Lock::Exclusive); });
    return locked;
}

bool tryLockShared(const Handle& file)
{
    bool locked = false;
    succeeded([&] { locked = file.file().tryLock(platform::File::Lock::Shared); });
    return locked;
}

bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return succeeded([&] { platform::renameFile(bytesOf(from), bytesOf(to)); });
}

bool removeFile(const std::filesystem::path& file)
{
    return succeeded([&] { platform::removeFile(bytesOf(file)); });
}

std::string lastError() { return lastReason; }
bool lastErrorWasFileExists() { return lastWasFileExists; }

std::string bytesOf(const std::filesystem::path& path) { return platform::bytesOfPath(path); }
std::filesystem::path pathOf(std::string_view bytes) { return platform::pathFromBytes(bytes); }

}  // namespace journal::files
