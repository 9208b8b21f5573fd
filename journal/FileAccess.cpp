#include "journal/FileAccess.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace journal::files {
namespace {

Handle openWith(const std::filesystem::path& file, int flags, mode_t mode = 0)
{
    for (;;) {
        const int fd = ::open(file.c_str(), flags | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EINTR) return Handle(fd);
    }
}

bool tryLock(const Handle& file, int how)
{
    for (;;) {
        if (::flock(file.fd(), how | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

Handle::~Handle() { close(); }

Handle& Handle::operator=(Handle&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void Handle::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Handle openForReading(const std::filesystem::path& file) { return openWith(file, O_RDONLY); }
Handle openForAppending(const std::filesystem::path& file) { return openWith(file, O_WRONLY | O_APPEND); }
Handle createNew(const std::filesystem::path& file) { return openWith(file, O_WRONLY | O_CREAT | O_EXCL, 0644); }
Handle openOrCreate(const std::filesystem::path& file) { return openWith(file, O_RDWR | O_CREAT, 0644); }

std::int64_t sizeOf(const Handle& file)
{
    struct stat status{};
    if (::fstat(file.fd(), &status) != 0) return -1;
    return status.st_size;
}

std::int64_t readSome(const Handle& file, char* into, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(file.fd(), into, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

std::int64_t readAt(const Handle& file, std::uint64_t offset, char* into, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(file.fd(), into + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

bool writeAll(const Handle& file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.fd(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool sync(const Handle& file) { return ::fsync(file.fd()) == 0; }

bool syncFolder(const std::filesystem::path& folder)
{
    const Handle handle = openWith(folder, O_RDONLY | O_DIRECTORY);
    return handle.valid() && ::fsync(handle.fd()) == 0;
}

bool tryLockExclusive(const Handle& file) { return tryLock(file, LOCK_EX); }
bool tryLockShared(const Handle& file) { return tryLock(file, LOCK_SH); }

bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::filesystem::path& file) { return ::unlink(file.c_str()) == 0; }

std::string lastError() { return std::strerror(errno); }
int lastErrorCode() { return errno; }
bool lastErrorWasFileExists() { return errno == EEXIST; }

std::string hostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

long processId() { return static_cast<long>(::getpid()); }

}  // namespace journal::files
