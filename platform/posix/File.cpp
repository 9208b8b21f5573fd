#include "platform/File.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SystemError.h"

namespace platform {
namespace {

// Reads errno, so it must be called before anything else can change it.
[[noreturn]] void fail() { throw SystemError(std::strerror(errno)); }

// Never waits in open(): a FIFO without its other side, a device that waits
// for a carrier, would hold the program past any interrupt. O_NONBLOCK is
// taken back once the file is open, so reads and writes wait as usual.
int opened(const std::string& path, int flags, mode_t mode = 0)
{
    for (;;) {
        const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != EINTR) return fd;
    }
}

// What a file that is not a regular one is, for a message.
const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

} // namespace

File File::openToRead(const std::string& path)
{
    const int fd = opened(path, O_RDONLY);
    if (fd < 0) fail();
    File file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) fail();
    if (!S_ISREG(status.st_mode))
        throw SystemError(std::string("it is ") + kindOf(status.st_mode) + ", not a regular file");
    return file;
}

File File::openToAppend(const std::string& path)
{
    // Without O_CREAT a missing file is an error. O_APPEND puts each write at the end, wherever
    // that is by then.
    const int fd = opened(path, O_WRONLY | O_APPEND);
    if (fd < 0) fail();
    return File(fd);
}

std::optional<File> File::createNew(const std::string& path)
{
    const int fd = opened(path, O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) return std::nullopt;
    if (fd < 0) fail();
    return File(fd);
}

File File::openOrCreate(const std::string& path)
{
    // No O_TRUNC: what an existing file holds is kept.
    const int fd = opened(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0) fail();
    return File(fd);
}

File File::openStream(const std::string& path)
{
    // A FIFO without a reader fails here (ENXIO); one with a reader waits for it as usual.
    const int fd = opened(path, O_WRONLY | O_APPEND);
    struct stat status {};
    if (fd < 0 && errno == ENXIO && ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode))
        throw SystemError("it is a FIFO that no program reads, not a regular file");
    if (fd < 0) fail();
    return File(fd);
}

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = closed; }

// The descriptor held so far is closed first; the self-check keeps `a = std::move(a)` from closing
// its own.
File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (handle_ != closed) ::close(int(handle_));
        handle_ = other.handle_;
        other.handle_ = closed;
    }
    return *this;
}

File::~File()
{
    if (handle_ != closed) ::close(int(handle_));
}

// Starts at the current read position, not at the beginning, and stops when read returns 0.
std::string File::readAll()
{
    std::string bytes;
    char chunk[1 << 16];
    while (const std::size_t got = read(chunk, sizeof chunk)) bytes.append(chunk, got);
    return bytes;
}

// May return fewer bytes than asked for; 0 means the end when `size` is not 0.
std::size_t File::read(char* into, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(int(handle_), into, size);
        if (got >= 0) return std::size_t(got);
        if (errno != EINTR) fail();
    }
}

// Keeps reading until `size` bytes are in or the file ends, and leaves the read position alone. In
// a 100-byte file, 20 bytes asked for at offset 90 give 10.
std::size_t File::readAt(std::uint64_t offset, char* into, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(int(handle_), into + done, size - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail();
        if (got == 0) break;
        done += std::size_t(got);
    }
    return done;
}

std::uint64_t File::size()
{
    struct stat status {};
    if (::fstat(int(handle_), &status) != 0) fail();
    return std::uint64_t(status.st_size);
}

// The system may take only part of the bytes, so the rest is offered again. After a throw, a part
// may already be written.
void File::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(int(handle_), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) fail();
        bytes.remove_prefix(std::size_t(written));
    }
}

void File::sync()
{
    if (::fsync(int(handle_)) != 0) fail();
}

// False means someone else holds a conflicting lock; LOCK_NB keeps the call from waiting. The lock
// goes with the open file and ends when its last descriptor is closed.
bool File::tryLock(Lock kind)
{
    const int how = (kind == Lock::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    for (;;) {
        if (::flock(int(handle_), how) == 0) return true;
        if (errno == EWOULDBLOCK) return false;
        if (errno != EINTR) fail();
    }
}

// Mode 0640 gives "mode 0640"; 0600 gives an empty string, as neither group nor others may read.
std::string File::readableByOthers()
{
    struct stat status {};
    if (::fstat(int(handle_), &status) != 0) fail();
    if (!(status.st_mode & (S_IRGRP | S_IROTH))) return {};
    char text[16];
    std::snprintf(text, sizeof text, "mode %04o", unsigned(status.st_mode & 07777));
    return text;
}

// Device and inode together identify a file, so this holds whatever path was used to open it.
bool File::isStandardOutput()
{
    struct stat mine {}, out {};
    return ::fstat(int(handle_), &mine) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && mine.st_dev == out.st_dev &&
           mine.st_ino == out.st_ino;
}

void File::close()
{
    const int fd = int(handle_);
    // Cleared before the call, so that the destructor does not close the number again when fail()
    // throws.
    handle_ = closed;
    // After close the descriptor is gone even when it reports EINTR.
    if (::close(fd) != 0 && errno != EINTR) fail();
}

// Reports failure instead of throwing, so callers may carry on where a folder cannot be synced.
bool syncFolder(const std::string& folder)
{
    const int fd = opened(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void renameFile(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0) fail();
}

std::string ownerOnlyCommand(const std::string& path) { return "chmod 600 " + path; }

void removeFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0) fail();
}

} // namespace platform
