#include "platform/FileBytes.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/File.h"
#include "platform/RandomName.h"

namespace platform {
namespace {

// Linux gives up after 40 links in a row; so do we.
constexpr int maxLinkHops = 40;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes)
{
    off_t at = 0;
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(std::size_t(n));
        at += n;
    }
    return true;
}

// A new file beside another, under a name nobody else holds (so a leftover of
// an earlier run never gets in the way); removed again unless it was renamed.
class TempFile {
public:
    TempFile(const std::string& beside, mode_t mode)
    {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            path_ = beside + "." + randomName(6) + ".tmp";
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        created_ = fd_ >= 0;
    }
    ~TempFile()
    {
        if (fd_ >= 0) ::close(fd_);
        if (created_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    explicit operator bool() const { return created_; }
    int fd() const { return fd_; }
    bool syncAndClose()
    {
        const bool synced = ::fsync(fd_) == 0;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return synced && closed;
    }
    bool renameOver(const std::string& file)
    {
        if (::rename(path_.c_str(), file.c_str()) != 0) return false;
        created_ = false;  // it is the file now
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool created_ = false;
};

// The folder that holds `file`, as bytes: "." for a bare name.
std::string folderOf(const std::string& file)
{
    const std::size_t slash = file.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// keep: the status of the file being replaced, or null for a new file.
bool replaceBeside(const std::string& file, const std::string& after, const struct stat* keep)
{
    // A replacement starts private: it may hold the database password.
    TempFile temp(file, keep ? 0600 : 0666);
    if (!temp) return false;
    if (keep) {
        struct stat now {};
        if (::fstat(temp.fd(), &now) != 0) return false;
        // Owner first: handing a file on clears set-id bits, which the mode puts back.
        if ((now.st_uid != keep->st_uid || now.st_gid != keep->st_gid) &&
            ::fchown(temp.fd(), keep->st_uid, keep->st_gid) != 0)
            return false;
        if (::fchmod(temp.fd(), keep->st_mode & 07777) != 0) return false;
    }
    if (!writeAll(temp.fd(), after) || !temp.syncAndClose() || !temp.renameOver(file)) return false;
    // Makes the rename itself durable; a folder that refuses is no failure.
    (void)syncFolder(folderOf(file));
    return true;
}

bool overwriteInPlace(int fd, const std::string& before, const std::string& after)
{
    // A full disk, a quota or a size limit fails here, before any byte changed.
    if (after.size() > before.size() && ::posix_fallocate(fd, 0, off_t(after.size())) != 0) {
        (void)::ftruncate(fd, off_t(before.size()));
        return false;
    }
    if (writeAll(fd, after) && ::ftruncate(fd, off_t(after.size())) == 0 && ::fsync(fd) == 0) return true;
    (void)(writeAll(fd, before) && ::ftruncate(fd, off_t(before.size())) == 0 && ::fsync(fd) == 0);
    return false;
}

} // namespace

FileContent readFileContent(const std::string& file)
{
    using State = FileContent::State;
    // Non-blocking, so a pipe of that name cannot hang the program.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return {errno == ENOENT ? State::Absent : State::Unreadable, {}};
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return {State::Unreadable, {}};
    FileContent content{State::Regular, {}};
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {State::Unreadable, {}};
        if (n == 0) return content;
        content.bytes.append(buffer, std::size_t(n));
    }
}

std::string finalLinkTarget(const std::string& file)
{
    std::string at = file;
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        std::string next(PATH_MAX, '\0');
        const ssize_t length = ::readlink(at.c_str(), next.data(), next.size());
        if (length <= 0 || std::size_t(length) == next.size()) return at;  // no link (or none we can follow)
        next.resize(std::size_t(length));
        // A relative link is taken from the folder of the link.
        if (next.front() != '/' && at.find('/') != std::string::npos) {
            const std::string folder = folderOf(at);
            next = (folder == "/" ? "" : folder) + "/" + next;
        }
        at = next;
    }
    return at;  // a loop: writing there fails as it should
}

bool replaceFileBytes(const std::string& file, const FileContent& before, const std::string& after)
{
    if (before.state == FileContent::State::Unreadable) return false;
    if (before.state == FileContent::State::Absent) return replaceBeside(file, after, nullptr);
    // Only a file this user may write is rewritten, whichever way it is done.
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if (status.st_nlink == 1 && replaceBeside(file, after, &status)) return true;
    return overwriteInPlace(fd.get(), before.bytes, after);
}

} // namespace platform
