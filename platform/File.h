#pragma once
// An open file for the journals: created only where no file of that name is,
// appended to, flushed to disk, locked against other writers, read whole.
// Files are opened as bytes (no text mode), and not inherited by programs
// this one starts. Paths are bytes (see PathText.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class File {
public:
    // Each throws SystemError when the file cannot be opened.
    static File openToRead(const std::string& path);
    // Every write lands at the file's end, whoever else appends.
    static File openToAppend(const std::string& path);
    // Nothing when a file (or anything else) of that name is already there.
    // Others may read it meanwhile.
    static std::optional<File> createNew(const std::string& path);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Each throws SystemError.
    std::string readAll();
    void write(std::string_view bytes);
    // The file's bytes are on the disk when it returns.
    void sync();
    // An exclusive lock on the whole file, held until it is closed; false when
    // another open file holds it (in this process or another). Only other
    // lockers are kept out (POSIX flock; Windows LockFileEx on a byte far
    // beyond any content, so reads and appends go on).
    bool tryLock();
    // Closing reports what a delayed write may only report then.
    void close();

private:
    // A descriptor (POSIX) or a HANDLE (Windows); -1 is neither.
    using Handle = std::intptr_t;
    static constexpr Handle closed = -1;
    explicit File(Handle handle) : handle_(handle) {}
    Handle handle_;
};

// Makes the creation, renaming or removal of entries in `folder` durable
// (fsync of the folder). Windows has no such call: renames ask for it
// themselves (MOVEFILE_WRITE_THROUGH), and this does nothing. Returns false
// when the folder cannot be synced.
bool syncFolder(const std::string& folder);

} // namespace platform
