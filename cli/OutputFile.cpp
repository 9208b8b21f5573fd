#include "cli/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace cli {
namespace {

namespace fs = std::filesystem;

// Enough for any chain of links a person makes; more is a loop.
constexpr int kMostLinks = 40;

bool isUnder(const fs::path& path, const char* folder)
{
    const std::string text = fs::absolute(path).lexically_normal().string();
    return text.rfind(folder, 0) == 0;
}

enum class Way { Replace, Direct };

// Follows the links one by one: a link into /dev or /proc (/dev/stdout
// -> /proc/self/fd/1 -> the file a shell opened) is a stream, not a file to
// replace, wherever it leads.
Way wayToWrite(const std::string& target, fs::path& replaced)
{
    fs::path at = target;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        if (isUnder(at, "/dev/") || isUnder(at, "/proc/")) return Way::Direct;
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0) {
            if (errno != ENOENT) throw std::system_error(errno, std::generic_category());
            replaced = at;  // made new
            return Way::Replace;
        }
        if (S_ISLNK(info.st_mode)) {
            const fs::path next = fs::read_symlink(at);
            at = next.is_absolute() ? next : at.parent_path() / next;
            continue;
        }
        if (S_ISDIR(info.st_mode)) throw std::runtime_error("it is a folder");
        if (!S_ISREG(info.st_mode)) return Way::Direct;
        replaced = at;
        return Way::Replace;
    }
    throw std::system_error(ELOOP, std::generic_category());
}

bool sameFileAsStandardOutput(int fd)
{
    struct stat mine {}, out {};
    return ::fstat(fd, &mine) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && mine.st_dev == out.st_dev &&
           mine.st_ino == out.st_ino;
}

int openDirectly(const std::string& target)
{
    // Not waiting for a FIFO's reader here: with none, the open fails at once.
    const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw std::system_error(errno, std::generic_category());
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

OutputFile::OutputFile(const std::string& target) : target_(target)
{
    if (target == "-") {
        out_ = stdout;
        standardOutput_ = true;
        return;
    }
    try {
        int fd = -1;
        if (wayToWrite(target, replaced_) == Way::Direct) {
            fd = openDirectly(target);
            standardOutput_ = sameFileAsStandardOutput(fd);
        } else {
            std::string pattern = replaced_.string() + ".partXXXXXX";
            fd = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (fd < 0) throw std::system_error(errno, std::generic_category());
            temporary_ = pattern;
            // The replacement keeps the mode of the file it replaces.
            struct stat old {};
            if (::stat(replaced_.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
            else ::fchmod(fd, 0666 & ~[] { const mode_t m = ::umask(0); ::umask(m); return m; }());
        }
        out_ = ::fdopen(fd, "wb");
        if (!out_) {
            ::close(fd);
            throw std::system_error(errno, std::generic_category());
        }
    } catch (const std::exception& e) {
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
        fail(e.what());
    }
}

OutputFile::~OutputFile()
{
    if (out_ && out_ != stdout) std::fclose(out_);
    if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
}

void OutputFile::write(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out_); }

void OutputFile::commit()
{
    const bool written = std::fflush(out_) == 0 && std::ferror(out_) == 0;
    if (!written) fail(std::strerror(errno));
    if (temporary_.empty()) {
        committed_ = true;
        return;
    }
    // On disk before it takes the old file's place.
    if (::fsync(::fileno(out_)) != 0 || std::fclose(out_) != 0) {
        out_ = nullptr;
        fail(std::strerror(errno));
    }
    out_ = nullptr;
    if (::rename(temporary_.c_str(), replaced_.c_str()) != 0) fail(std::strerror(errno));
    committed_ = true;
    const int folder = ::open(replaced_.parent_path().empty() ? "." : replaced_.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void OutputFile::fail(const std::string& why) const { throw std::runtime_error("cannot write " + target_ + ": " + why); }

}  // namespace cli
