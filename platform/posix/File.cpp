#include "platform/File.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/SystemError.h"

namespace platform {
namespace {

[[noreturn]] void fail() { throw SystemError(std::strerror(errno)); }

int opened(const std::string& path, int flags, mode_t mode = 0)
{
    for (;;) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

} // namespace

File File::openToRead(const std::string& path)
{
    const int fd = opened(path, O_RDONLY);
    if (fd < 0) fail();
    return File(fd);
}

File File::openToAppend(const std::string& path)
{
    const int fd = opened(path, O_WRONLY | O_APPEND);
    if (fd < 0) fail();
    return File(fd);
}

std::optional<File> File::createNew(const std::string& path)
{
    const int fd = opened(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) return std::nullopt;
    if (fd < 0) fail();
    return File(fd);
}

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = closed; }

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

std::string File::readAll()
{
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(int(handle_), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail();
        if (got == 0) return bytes;
        bytes.append(chunk, std::size_t(got));
    }
}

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

bool File::tryLock()
{
    for (;;) {
        if (::flock(int(handle_), LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EWOULDBLOCK) return false;
        if (errno != EINTR) fail();
    }
}

void File::close()
{
    const int fd = int(handle_);
    handle_ = closed;
    // After close the descriptor is gone even when it reports EINTR.
    if (::close(fd) != 0 && errno != EINTR) fail();
}

bool syncFolder(const std::string& folder)
{
    const int fd = opened(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace platform
