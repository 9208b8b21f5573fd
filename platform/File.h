#pragma once
// An open file for the journals: created only where no file of that name is,
// appended to, read at any offset, flushed to disk, locked against other
// writers, read whole. Files are opened as bytes (no text mode), shared with
// every other reader, writer and renamer, and not inherited by programs this
// one starts. Paths are bytes (see PathText.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class File {
public:
    // Each throws SystemError when the file cannot be opened. None waits
    // for anything (a FIFO's other side, a device).
    // Only a regular file is opened to read: a folder, a device, a FIFO is
    // refused, saying what it is ("it is a FIFO, not a regular file").
    static File openToRead(const std::string& path);
    // Every write lands at the file's end, whoever else appends.
    static File openToAppend(const std::string& path);
    // Nothing when a file (or anything else) of that name is already there.
    // Others may read it meanwhile; it is open to write and to read back.
    static std::optional<File> createNew(const std::string& path);
    // To read and write; made empty when missing. For lock files.
    static File openOrCreate(const std::string& path);
    // A stream that is no file to replace (a device, a FIFO, a terminal,
    // the console), to write to as it is: a FIFO without a reader fails at
    // once instead of waiting for one.
    static File openStream(const std::string& path);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Each throws SystemError.
    std::string readAll();
    // Up to `size` bytes from where the last read ended; 0 at the end.
    std::size_t read(char* into, std::size_t size);
    // Up to `size` bytes from `offset`, fewer only at the end; where read()
    // goes on stays as it was.
    std::size_t readAt(std::uint64_t offset, char* into, std::size_t size);
    std::uint64_t size();
    void write(std::string_view bytes);
    // The file's bytes are on the disk when it returns.
    void sync();

    // A lock on the whole file, held until it is closed; false when another
    // open file holds one that conflicts (in this process or another): an
    // exclusive lock conflicts with any, shared ones only with an exclusive
    // one. Only other lockers are kept out (POSIX flock; Windows LockFileEx
    // on a byte far beyond any content, so reads and appends go on). Locks
    // end with the process that holds them.
    enum class Lock { Shared, Exclusive };
    bool tryLock(Lock kind = Lock::Exclusive);

    // Who besides the file's owner may read it, for a message; empty when
    // nobody. POSIX: its mode, when it lets group or others read ("mode
    // 0644"). Windows: the accounts its access list lets read, other than
    // the owner, SYSTEM and Administrators (who may read any file anyway).
    std::string readableByOthers();
    // The same file as the program's standard output (written there
    // directly, by a shell's redirection, say).
    bool isStandardOutput();
    // Closing reports what a delayed write may only report then.
    void close();

private:
    friend class FileReplacement;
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

// Gives `from` the name `to`, replacing any file of that name, also while
// either is open. Throws SystemError.
void renameFile(const std::string& from, const std::string& to);

// The command that lets only its owner read `path`, for a message.
std::string ownerOnlyCommand(const std::string& path);

// Removes the name, also while the file is open (on Windows it then goes
// once the last handle closes). Throws SystemError.
void removeFile(const std::string& path);

} // namespace platform
