#pragma once
// The operating-system calls the journal makes, in one place: files opened,
// read at an offset, written whole, synced to disk, locked and removed.
// Failures return false (or an invalid handle); lastError() says why.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace journal::files {

// An open file, closed (and so unlocked) when the handle goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(int fd) : fd_(fd) {}
    ~Handle();
    Handle(Handle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

private:
    int fd_ = -1;
};

Handle openForReading(const std::filesystem::path& file);
Handle openForAppending(const std::filesystem::path& file);
// A file that did not exist; fails (errno EEXIST) when it does.
Handle createNew(const std::filesystem::path& file);
// Creates the file when missing; for lock files.
Handle openOrCreate(const std::filesystem::path& file);

// -1 on failure.
std::int64_t sizeOf(const Handle& file);
// Up to `size` bytes from the current position (0 at the end); -1 on failure.
std::int64_t readSome(const Handle& file, char* into, std::size_t size);
// Up to `size` bytes at `offset`, fewer only at the end; -1 on failure.
std::int64_t readAt(const Handle& file, std::uint64_t offset, char* into, std::size_t size);
bool writeAll(const Handle& file, std::string_view bytes);
// The file's data on disk.
bool sync(const Handle& file);
// A folder's entries on disk: a new file is only safe once its name is.
bool syncFolder(const std::filesystem::path& folder);

// Advisory locks that end with the process: false when another open file
// holds a lock that conflicts (or on failure).
bool tryLockExclusive(const Handle& file);
bool tryLockShared(const Handle& file);

bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to);
bool removeFile(const std::filesystem::path& file);

// The reason of the last failure above.
std::string lastError();
int lastErrorCode();
bool lastErrorWasFileExists();

std::string hostName();
long processId();

}  // namespace journal::files
