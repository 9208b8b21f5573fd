#pragma once
// The file calls the journal makes, in one place: files opened, read at an
// offset, written whole, synced to disk, locked and removed, on the platform
// layer. Failures return false (or an invalid handle); lastError() says why.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/File.h"

namespace journal::files {

// An open file, closed (and so unlocked) when the handle goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(platform::File file) : file_(std::move(file)) {}

    bool valid() const { return file_.has_value(); }
    // Only on a valid handle. The file's position moves with reads: not const.
    platform::File& file() const { return *file_; }
    void close() { file_.reset(); }

private:
    mutable std::optional<platform::File> file_;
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

// The reason of the last failure above, in this thread.
std::string lastError();
bool lastErrorWasFileExists();

// The byte form of a path, as the platform layer takes it, and back.
std::string bytesOf(const std::filesystem::path& path);
std::filesystem::path pathOf(std::string_view bytes);

}  // namespace journal::files
